// Loading libraries and symbols by name, as the GL binding does.

#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

namespace {

// Loads the system GL library by its versioned name. A symbol that is not there must give null and
// leave a non-empty error text, so lastLibraryError covers failed lookups as well as failed loads.
TEST(DynamicLibrary, FindsASymbolOfTheGLLibrary) {
  platform::LibraryHandle libGL = platform::loadLibrary("libGL.so.1");
  ASSERT_NE(libGL, nullptr) << platform::lastLibraryError();
  EXPECT_NE(platform::librarySymbol(libGL, "glClear"), nullptr);
  EXPECT_EQ(platform::librarySymbol(libGL, "glNoSuchFunctionAnywhere"), nullptr);
  EXPECT_FALSE(platform::lastLibraryError().empty());
  platform::freeLibrary(libGL);
}

TEST(DynamicLibrary, MissingLibraryIsNullWithAReason) {
  // The reason reported must name the library that was asked for; the test checks for its stem.
  EXPECT_EQ(platform::loadLibrary("libkrv_no_such_library.so.9"), nullptr);
  EXPECT_NE(platform::lastLibraryError().find("libkrv_no_such_library"), std::string::npos);
}

// Each call must refuse a null argument; for freeLibrary(nullptr), returning at all is the check.
TEST(DynamicLibrary, NullArgumentsAreRefused) {
  EXPECT_EQ(platform::loadLibrary(nullptr), nullptr);
  EXPECT_EQ(platform::librarySymbol(nullptr, "glClear"), nullptr);
  platform::freeLibrary(nullptr);
}

}  // namespace
