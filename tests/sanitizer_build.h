// VELK_TEST_ASAN is defined in an AddressSanitizer build, where freed memory stays resident and
// memory figures mean nothing.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VELK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_TEST_ASAN 1
#endif
#endif
