// Fuzz target of the object stream reader: any bytes as a root record of
// the test classes, read from memory.
//
// Beyond "no crash, no leak, no undefined behaviour", whatever reads
// successfully must be writable and read back: the writer and the reader
// must agree on every stream the reader accepts.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "persistence/persistent_memory.h"
#include "tests/persistence/PersistentTestClasses.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "persistent_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<persistent> root;
  {
    persistent_memory store(data, size);
    try {
      root.reset(readRecord(store));
    } catch (persistent::exception) {
      if (persist_test::liveObjects != 0) fail("a failed read left objects behind");
      return 0;
    }
  }
  persistent_memory out;
  writeRecord(*root, out);
  if (out.writeFailed()) fail("what was read cannot be written");
  root.reset();
  if (persist_test::liveObjects != 0) fail("deleting what was read left objects behind");

  persistent_memory again(out.bytes());
  try {
    root.reset(readRecord(again));
  } catch (persistent::exception) {
    fail("what was written cannot be read back");
  }
  if (again.remaining() != 0) fail("the written record is longer than what is read back");
  persistent_memory twice;
  writeRecord(*root, twice);
  // Quantised columns may move by a step when written again; sizes may not.
  if (twice.bytes().size() != out.bytes().size()) fail("writing again changes the record's size");
  root.reset();
  if (persist_test::liveObjects != 0) fail("objects leaked");
  return 0;
}
