// A shared library that leaks from its own code, as a GL driver does with a
// table it builds once and then forgets.

#include <cstdlib>

namespace {
void* volatile table = nullptr;
}

extern "C" void krvLeakFromTheLibrary() {
  table = std::realloc(nullptr, 9 * 128);
  table = nullptr;
}
