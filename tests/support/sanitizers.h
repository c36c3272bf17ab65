#pragma once
// Whether this test program was built with AddressSanitizer. Its allocator keeps freed blocks in
// a quarantine of its own and never hands them to glibc, so a test that gives memory back to the
// system measures nothing of the station's code there.

namespace support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Whether it was built with ThreadSanitizer, whose shadow memory multiplies what a process holds:
// its resident memory tells nothing of the station's own there.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace support
