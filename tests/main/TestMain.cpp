// The main of every test program. In a sanitizer build it runs the leak
// check itself once the tests are over, while every library the tests loaded
// (Mesa's drivers among them) is still mapped: at process exit their
// finalizers may already have unmapped them, and a leak inside one would be
// reported without a module name that the third-party suppressions can match.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define KRV_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define KRV_LEAK_CHECK 1
#endif
#endif

#if defined(KRV_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  const int result = RUN_ALL_TESTS();
#if defined(KRV_LEAK_CHECK)
  // Exits with LeakSanitizer's exit code when something leaked; the check at
  // process exit is then skipped.
  __lsan_do_leak_check();
#endif
  return result;
}
