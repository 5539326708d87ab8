// Registration of the decoration screens' star payout; see BarWork.h.
#include "order/BarWork.h"

using cs::BarWork;
CS_REGISTER_COMPONENT(BarWork)
