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
#include <string>

#define KRV_CANNOT_RUN(why) GTEST_FAIL() << "cannot run here: " << (why)

namespace krvtest {

// Skips the current test when the fixture folder is absent, fails it when
// the folder is there but lacks `what`.
inline void skipOrFailWithoutFixtures(const std::string& folder, const std::string& what) {
  if (!std::filesystem::is_directory(folder)) {
    GTEST_SKIP() << "the third-party fixtures are absent (" << folder << "): " << what;
  }
  GTEST_FAIL() << "the third-party fixtures folder " << folder << " is there, but not " << what;
}

}  // namespace krvtest

// Test programs get KRV_FIXTURES_DIR from krv_test (cmake/KrvHelpers.cmake).
#define KRV_SKIP_WITHOUT_FIXTURES(what) return krvtest::skipOrFailWithoutFixtures(KRV_FIXTURES_DIR, what)
