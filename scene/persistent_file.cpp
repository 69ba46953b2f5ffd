/*
 * Wraps a C stdio file as the byte store that the record reader and writer use, passing bytes
 * straight through or compressing them with bzip2. The constructor opens the bzip2 reader or
 * writer. write and read split large requests into int-sized calls. expectEnd confirms nothing
 * follows the root record, and close ends the stream and then the file. A sticky failed flag turns
 * later calls into no-ops, and the first bzip2 error is kept to decide whether a read failure
 * counts as corrupt or truncated. readRecordFile and writeRecordFile open a path and pass one root
 * record through a store.
 */
#include "scene/persistent_file.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>

#include "core/Log.h"

namespace {

// The bzip2 settings of the scene files.
constexpr int kBlockSize = 9;     // x 100 kB, the largest block
constexpr int kVerbosity = 0;     // silent
constexpr int kWorkFactor = 30;   // the library's default
constexpr int kSmallMemory = 0;   // normal memory use when decompressing
// One bzip2 call moves at most this much (its lengths are ints).
constexpr size_t kMaxCall = size_t(INT_MAX);  // bytes

// Log text for a bzip2 status; any code not listed gets the generic text.
const char* bzipErrorText(int e) {
  switch (e) {
    case BZ_DATA_ERROR_MAGIC: return "not a bzip2 stream";
    case BZ_DATA_ERROR: return "damaged bzip2 data";
    case BZ_UNEXPECTED_EOF: return "the file ends inside the bzip2 stream";
    case BZ_IO_ERROR: return "input/output error";
    case BZ_MEM_ERROR: return "out of memory";
    case BZ_PARAM_ERROR: return "bad parameter";
    case BZ_SEQUENCE_ERROR: return "call out of sequence";
    default: return "bzip2 error";
  }
}

}  // namespace

// A null file marks the store failed at once, so later reads and writes return 0 and expectEnd
// throws; an uncompressed store needs no bzip2 state.
persistent_file::persistent_file(FILE* file, int mode, bool compress)
    : file_(file), writing_(mode == kWriting), compress_(compress) {
  if (!file_) {
    failed_ = true;
    return;
  }
  if (!compress_) return;
  int err = BZ_OK;
  // The reader is given no leftover bytes (null, 0), so decompression starts at the file's current
  // position.
  bz_ = writing_ ? BZ2_bzWriteOpen(&err, file_, kBlockSize, kVerbosity, kWorkFactor)
                 : BZ2_bzReadOpen(&err, file_, kVerbosity, kSmallMemory, nullptr, 0);
  if (err != BZ_OK) {
    noteBzipError(err, "opening");
    bz_ = nullptr;  // the library has freed what it allocated
    failed_ = true;
  }
}

persistent_file::~persistent_file() { close(); }

// A bad magic number or damaged data means corrupt; any other recorded error, such as an early end
// of file, means truncated.
persistent::exception persistent_file::readFailure() const {
  return firstBzError_ == BZ_DATA_ERROR || firstBzError_ == BZ_DATA_ERROR_MAGIC ? persistent::corrupt
                                                                                : persistent::truncated;
}

// Only the first error is kept and logged, so later failures caused by it do not hide the cause
// that readFailure reports.
void persistent_file::noteBzipError(int bzError, const char* during) {
  if (!errorLogged_) firstBzError_ = bzError;
  if (!errorLogged_)
    krv::log("persistent_file: %s (%d) while %s", bzipErrorText(bzError), bzError, during);
  errorLogged_ = true;
}

size_t persistent_file::write(const void* data, size_t size, size_t count) {
  // Returns 0 items for a store opened for reading or already failed, for a zero size, or when
  // size times count would overflow size_t.
  if (!writing_ || !file_ || failed_ || size == 0 || count > SIZE_MAX / size) return 0;
  if (!compress_) return std::fwrite(data, size, count, file_);
  const char* p = static_cast<const char*>(data);
  // Example: a 5,000,000,000-byte request goes out as two calls of INT_MAX bytes and one of
  // 705,032,706 bytes.
  for (size_t left = size * count; left > 0;) {
    const size_t n = std::min(left, kMaxCall);
    int err = BZ_OK;
    BZ2_bzWrite(&err, bz_, const_cast<char*>(p), int(n));
    if (err != BZ_OK) {
      noteBzipError(err, "writing");
      // A bzip2 writer that reported an error is not used again, so the store is marked failed and
      // the call reports 0 items, not the bytes already taken.
      failed_ = true;
      return 0;
    }
    p += n;
    left -= n;
  }
  // Each chunk was taken whole or reported an error, so on success the full count is returned.
  return count;
}

size_t persistent_file::read(void* data, size_t size, size_t count) {
  if (writing_ || !file_ || size == 0 || count > SIZE_MAX / size) return 0;
  if (!compress_) return std::fread(data, size, count, file_);
  // Compressed reads return nothing once the store has failed or the stream's end has been
  // reached.
  if (failed_ || streamEnded_) return 0;
  char* p = static_cast<char*>(data);
  size_t total = 0;
  const size_t wanted = size * count;
  while (total < wanted) {
    const size_t n = std::min(wanted - total, kMaxCall);
    int err = BZ_OK;
    const int got = BZ2_bzRead(&err, bz_, p + total, int(n));
    // Bytes are counted only on OK or end-of-stream, and a negative count is treated as none.
    if (err == BZ_OK || err == BZ_STREAM_END) total += size_t(std::max(got, 0));
    if (err == BZ_STREAM_END) {
      // The last bytes of the stream came with this call: a success when
      // they were all that was asked for. The reader cannot be called again.
      streamEnded_ = true;
      break;
    }
    if (err != BZ_OK) {
      noteBzipError(err, "reading");
      failed_ = true;
      return 0;
    }
  }
  // Only whole items count: if the stream ends 5 bytes into the third 8-byte item, total is 21 and
  // 2 is returned.
  return total / size;
}

// Called after the root record has been read; a read-mode store that has already failed throws the
// kind chosen by readFailure.
void persistent_file::expectEnd() {
  if (writing_ || !file_ || failed_) throw readFailure();
  if (!compress_) {
    // Any further byte in an uncompressed file is trailing data.
    if (std::fgetc(file_) != EOF) {
      krv::log("persistent_file: data after the root record");
      throw persistent::corrupt;
    }
    return;
  }
  if (streamEnded_) return;  // the end marker and both CRCs have been checked
  char extra;
  int err = BZ_OK;
  // One more byte is asked for: end-of-stream with no byte means the stream ended exactly after
  // the record, a byte means trailing data, and any other status is a read failure.
  const int got = BZ2_bzRead(&err, bz_, &extra, 1);
  if (err == BZ_STREAM_END) streamEnded_ = true;
  if ((err == BZ_STREAM_END || err == BZ_OK) && got > 0) {
    krv::log("persistent_file: data after the root record");
    throw persistent::corrupt;
  }
  if (err == BZ_STREAM_END) return;
  noteBzipError(err, "checking the end of the stream");
  failed_ = true;
  throw readFailure();
}

// Returns false for a writer if anything failed: an earlier error, writeFailed, the bzip2 close or
// fclose. A reader always returns true. Pointers are cleared, so the destructor's second call
// touches nothing.
bool persistent_file::close() {
  bool ok = !failed_ && !writeFailed();
  if (bz_) {
    int err = BZ_OK;
    if (writing_) {
      BZ2_bzWriteClose(&err, bz_, 0, nullptr, nullptr);
      if (err != BZ_OK) {
        noteBzipError(err, "closing");
        ok = false;
        // A failed close returns before freeing the writer; abandoning it
        // (with the file's error flag cleared, or it returns early again)
        // frees it.
        std::clearerr(file_);
        BZ2_bzWriteClose(&err, bz_, 1, nullptr, nullptr);
      }
    } else {
      BZ2_bzReadClose(&err, bz_);
    }
    bz_ = nullptr;
  }
  if (file_) {
    if (std::fclose(file_) != 0) ok = false;
    file_ = nullptr;
  }
  return writing_ ? ok : true;
}

// A file that cannot be opened yields null; errors found by expectEnd are thrown to the caller.
std::unique_ptr<persistent> readRecordFile(const std::string& path, bool compress) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    krv::log("persistent_file: cannot open %s", path.c_str());
    return nullptr;
  }
  persistent_file store(f, 0, compress);
  std::unique_ptr<persistent> root(readRecord(store));
  store.expectEnd();
  return root;
}

// A persistent exception from writeRecord is logged and gives false. close is still checked,
// because the last compressed bytes and fclose can fail after every write succeeded.
bool writeRecordFile(const std::string& path, const persistent& object, bool compress) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    krv::log("persistent_file: cannot create %s", path.c_str());
    return false;
  }
  persistent_file store(f, persistent_file::kWriting, compress);
  try {
    writeRecord(object, store);
  } catch (persistent::exception e) {
    krv::log("persistent_file: %s not written (%s)", path.c_str(), persistentExceptionName(e));
    store.close();
    return false;
  }
  if (!store.close()) {
    krv::log("persistent_file: %s not written completely", path.c_str());
    return false;
  }
  return true;
}
