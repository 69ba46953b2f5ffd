#pragma once
// The file store of the scene files: the whole byte stream of a file goes
// through bzip2's buffered file interface (or plain stdio without
// compression).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "persistence/persistent.h"

typedef void BZFILE;

class persistent_file : public persistent_store {
 public:
  // Mode value that opens the file for writing; any other value reads.
  static constexpr int kWriting = 1;

  // Takes ownership of `file` (may be null: every transfer then fails).
  // With `compress` it opens a bzip2 writer (block size 9, verbosity 0, work
  // factor 30) or reader (verbosity 0, normal memory use) on it.
  persistent_file(FILE* file, int mode, bool compress);
  // Closes the bzip2 writer (flushing it) or reader, then the file.
  ~persistent_file() override;
  persistent_file(const persistent_file&) = delete;
  persistent_file& operator=(const persistent_file&) = delete;

  size_t write(const void* data, size_t size, size_t count) override;
  size_t read(void* data, size_t size, size_t count) override;
  // `corrupt` once the bzip2 reader has met data that is not a valid stream
  // (no bzip2 signature, a CRC mismatch), else `truncated`.
  persistent::exception readFailure() const override;

  // After the root record: checks that the file ends there. The bzip2
  // reader verifies a block's CRC and the stream's only once it has been
  // asked past their data, so without this a cut or damaged file could give
  // a complete-looking record. Throws `truncated` when the stream stops
  // before its end marker and `corrupt` on a CRC mismatch or data after the
  // record.
  void expectEnd();

  // Closes now and tells whether everything written reached the file (always
  // true when reading). Safe to call once; the destructor does it otherwise.
  bool close();

  bool writing() const { return writing_; }
  bool compressed() const { return compress_; }

 private:
  void noteBzipError(int bzError, const char* during);
  // Hands `bytes` to the bzip2 writer; false (and failed_) on an error.
  bool bzipWrite(const char* data, size_t bytes);
  // Writes out what the write buffer holds; false (and failed_) on an error.
  bool flushWriteBuffer();
  // Reads up to `bytes` from the bzip2 reader, fewer only where the stream
  // ends; false (and failed_) on an error.
  bool bzipRead(char* data, size_t bytes, size_t& got);

  FILE* file_;          // owned
  BZFILE* bz_ = nullptr;  // owned: the bzip2 writer or reader, null without compression
  bool writing_;
  bool compress_;
  bool streamEnded_ = false;  // the bzip2 reader has delivered its last byte
  bool failed_ = false;       // a transfer or the opening failed
  bool errorLogged_ = false;  // the first bzip2 error has been logged
  int firstBzError_ = 0;      // BZ_OK until a bzip2 call fails
  // The records arrive and leave a few bytes at a time (a count, a float, a
  // string's characters): with compression they pass through this buffer,
  // so that bzip2 is called once per buffer rather than once per field.
  // Writing: bytes not yet handed to bzip2. Reading: bytes bzip2 has
  // delivered and the reader has not taken yet.
  std::vector<char> buffer_;
  size_t bufferStart_ = 0;  // bytes: the first byte not yet taken (reading)
  size_t bufferEnd_ = 0;    // bytes: the end of the bytes held
};

// Reads the root record of the file at `path` ("rb", bzip2 unless
// `compress` is false) and checks that the file ends with it. Null when the
// file cannot be opened; throws a persistent::exception when it cannot be
// read.
std::unique_ptr<persistent> readRecordFile(const std::string& path, bool compress = true);
// Writes `object` as the root record of a new file at `path`. False (and a
// log line) when the file could not be created or written completely.
bool writeRecordFile(const std::string& path, const persistent& object, bool compress = true);
