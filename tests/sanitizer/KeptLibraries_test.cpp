// A library loaded and unloaded by a test stays mapped until the leak check,
// so that what it leaked is reported under its own name.

#include <link.h>

#include <gtest/gtest.h>

#include <cstring>

#include "platform/DynamicLibrary.h"

namespace {

constexpr const char* kLibraryName = "libkrv_leaking_test_library.so";

struct Search {
  const char* name;
  bool found;
};

bool isMapped(const char* name) {
  Search search{name, false};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* search = static_cast<Search*>(data);
        if (info->dlpi_name && std::strstr(info->dlpi_name, search->name)) search->found = true;
        return 0;
      },
      &search);
  return search.found;
}

TEST(UnloadedLibrary, StaysMappedForTheLeakCheck) {
  platform::LibraryHandle library = platform::loadLibrary(KRV_LEAKING_LIBRARY);
  ASSERT_NE(library, nullptr) << platform::lastLibraryError();
  using Leak = void (*)();
  auto leak = reinterpret_cast<Leak>(platform::librarySymbol(library, "krvLeakFromTheLibrary"));
  ASSERT_NE(leak, nullptr) << platform::lastLibraryError();
  leak();
  platform::freeLibrary(library);
  EXPECT_TRUE(isMapped(kLibraryName)) << kLibraryName << " was unmapped: its leak has no module name";
}

}  // namespace
