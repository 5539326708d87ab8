// Placeholder for the windowed run until the window layer lands: says so and points at --headless.
#include <cstdio>

#include "platform/App.h"

namespace cs {
int RunWindow(const AppOptions&) {
    std::fprintf(stderr, "cakeshop: the window is not available in this build; run with --headless --script FILE\n");
    return 1;
}
}  // namespace cs
