#include "platform/App.h"
namespace cs {
int RunHeadless(const AppOptions&) { return 2; }
}  // namespace cs
