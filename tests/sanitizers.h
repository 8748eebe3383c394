// Which sanitizer the tests are built with, as GCC and clang each say it:
// VESK_TEST_ASAN and VESK_TEST_TSAN, 1 or 0.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VESK_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_TEST_ASAN 1
#endif
#endif
#ifndef VESK_TEST_ASAN
#define VESK_TEST_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define VESK_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VESK_TEST_TSAN 1
#endif
#endif
#ifndef VESK_TEST_TSAN
#define VESK_TEST_TSAN 0
#endif
