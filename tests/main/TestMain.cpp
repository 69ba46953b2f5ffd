// The main of every test program. In a sanitizer build it keeps every shared
// library the tests load mapped until the leak check has run, and runs that
// check itself once the tests are over.
//
// Mesa's drivers (and the X and SDL libraries) keep tables of their own that
// they never free. A test that terminates its EGL display or stops SDL video
// unloads them; a table they kept would then be reported with a stack of
// "<unknown module>" frames that no suppression naming the library can match,
// and whether there is such a table at all depends on the processor (the
// driver sizes some of its tables by the caches it finds). So every library
// closed during the tests is first marked never to be unloaded: it stays
// mapped, the tables it still points at stay reachable, and whatever it truly
// leaks is reported under its own name.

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
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>

// The test programs of the sanitizer build export this dlclose (see
// tests/CMakeLists.txt), so that the calls of every library reach it before
// the C library's. Built with KRV_TEST_MAIN_UNLOADS_LIBRARIES, it is left
// out: the program that shows what goes wrong without it.
#if !defined(KRV_TEST_MAIN_UNLOADS_LIBRARIES)
namespace {

// Marks the library never to be unloaded. Takes one more reference, never
// dropped; the library is already loaded.
void keepMapped(void* handle) {
  link_map* library = nullptr;
  if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &library) == 0 && library && library->l_name &&
      library->l_name[0] != '\0') {
    dlopen(library->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  }
}

}  // namespace

extern "C" int dlclose(void* handle) {
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
  keepMapped(handle);
  return next ? next(handle) : -1;
}
#endif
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
