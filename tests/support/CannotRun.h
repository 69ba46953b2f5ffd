#pragma once
// What a test does when this machine cannot give it what it needs. ctest
// counts a skipped test as passed, so a test that lacks what every machine
// running the tests must have (a headless GL surface, the device on it, a
// virtual X server, the built content) fails, naming what is missing:
//
//   if (const std::string why = openHeadlessDevice(...); !why.empty()) KRV_CANNOT_RUN(why);
//
// The one allowed absence is the folder of third-party samples beside the
// project: without it the tests that read them skip (./test.sh lists them in
// one line); with it, a sample it lacks is a failure:
//
//   if (!fs::exists(sample)) KRV_SKIP_WITHOUT_FIXTURES(sample);
//
// Both return from the calling function: in SetUp, the test body then does
// not run.

#include <gtest/gtest.h>

#include <filesystem>

#define KRV_CANNOT_RUN(why) GTEST_FAIL() << "cannot run here: " << (why)

// Test programs get KRV_FIXTURES_DIR from krv_test (tests/CMakeLists.txt).
#define KRV_SKIP_WITHOUT_FIXTURES(what)                                                                   \
  if (!std::filesystem::is_directory(KRV_FIXTURES_DIR))                                                   \
    GTEST_SKIP() << "the third-party fixtures are absent (" KRV_FIXTURES_DIR "): " << (what);             \
  else                                                                                                    \
    GTEST_FAIL() << "the third-party fixtures folder " KRV_FIXTURES_DIR " is there, but not " << (what)
