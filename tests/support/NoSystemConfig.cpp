// The game binaries the tests start read no administrator's file of the machine they run on: an
// installed /etc/cakeshop/config.json saying adverts off would change what the scripts see. A test
// that wants one names it with --system-config, which wins over the variable.
#include <cstdlib>

namespace {
const bool kNoSystemConfig = ::setenv("CAKESHOP_SYSTEM_CONFIG", "/nonexistent/cakeshop-tests/config.json", 1) == 0;
}  // namespace
