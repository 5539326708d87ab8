// Whether this test binary was built with AddressSanitizer: the game runs about fifteen times
// slower there, so long runs (the kill soak, the exploring bot) are cut to fit CI.
#pragma once

namespace cs::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace cs::testing
