#include "persistence/persistent_file.h"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/Log.h"

namespace {

// The bzip2 settings of the scene files.
constexpr int kBlockSize = 9;     // x 100 kB, the largest block
constexpr int kVerbosity = 0;     // silent
constexpr int kWorkFactor = 30;   // the library's default
constexpr int kSmallMemory = 0;   // normal memory use when decompressing
// One bzip2 call moves at most this much (its lengths are ints).
constexpr size_t kMaxCall = size_t(INT_MAX);  // bytes
// The buffer between the records and bzip2. Each bzip2 call costs about as
// much as decompressing a few dozen bytes, and the records move a few bytes
// at a time; at this size the calls cost nothing measurable.
constexpr size_t kBufferBytes = size_t(64) << 10;  // bytes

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

persistent_file::persistent_file(FILE* file, int mode, bool compress)
    : file_(file), writing_(mode == kWriting), compress_(compress) {
  if (!file_) {
    failed_ = true;
    return;
  }
  if (!compress_) return;
  int err = BZ_OK;
  bz_ = writing_ ? BZ2_bzWriteOpen(&err, file_, kBlockSize, kVerbosity, kWorkFactor)
                 : BZ2_bzReadOpen(&err, file_, kVerbosity, kSmallMemory, nullptr, 0);
  if (err != BZ_OK) {
    noteBzipError(err, "opening");
    bz_ = nullptr;  // the library has freed what it allocated
    failed_ = true;
    return;
  }
  buffer_.resize(kBufferBytes);
}

persistent_file::~persistent_file() { close(); }

persistent::exception persistent_file::readFailure() const {
  return firstBzError_ == BZ_DATA_ERROR || firstBzError_ == BZ_DATA_ERROR_MAGIC ? persistent::corrupt
                                                                                : persistent::truncated;
}

void persistent_file::noteBzipError(int bzError, const char* during) {
  if (!errorLogged_) firstBzError_ = bzError;
  if (!errorLogged_)
    krv::log("persistent_file: %s (%d) while %s", bzipErrorText(bzError), bzError, during);
  errorLogged_ = true;
}

bool persistent_file::bzipWrite(const char* data, size_t bytes) {
  for (size_t left = bytes; left > 0;) {
    const size_t n = std::min(left, kMaxCall);
    int err = BZ_OK;
    BZ2_bzWrite(&err, bz_, const_cast<char*>(data), int(n));
    if (err != BZ_OK) {
      noteBzipError(err, "writing");
      failed_ = true;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

bool persistent_file::flushWriteBuffer() {
  if (bufferEnd_ == 0) return true;
  const size_t bytes = bufferEnd_;
  bufferEnd_ = 0;
  return bzipWrite(buffer_.data(), bytes);
}

size_t persistent_file::write(const void* data, size_t size, size_t count) {
  if (!writing_ || !file_ || failed_ || size == 0 || count > SIZE_MAX / size) return 0;
  if (!compress_) return std::fwrite(data, size, count, file_);
  const char* p = static_cast<const char*>(data);
  const size_t bytes = size * count;
  if (bytes > buffer_.size() - bufferEnd_) {
    // The bytes held go first; a run as large as the buffer then goes
    // straight to bzip2.
    if (!flushWriteBuffer()) return 0;
    if (bytes >= buffer_.size()) return bzipWrite(p, bytes) ? count : 0;
  }
  if (bytes > 0) std::memcpy(buffer_.data() + bufferEnd_, p, bytes);
  bufferEnd_ += bytes;
  return count;
}

bool persistent_file::bzipRead(char* data, size_t bytes, size_t& got) {
  got = 0;
  while (got < bytes) {
    const size_t n = std::min(bytes - got, kMaxCall);
    int err = BZ_OK;
    const int read = BZ2_bzRead(&err, bz_, data + got, int(n));
    if (err == BZ_OK || err == BZ_STREAM_END) got += size_t(std::max(read, 0));
    if (err == BZ_STREAM_END) {
      // The last bytes of the stream came with this call. The reader cannot
      // be called again.
      streamEnded_ = true;
      return true;
    }
    if (err != BZ_OK) {
      noteBzipError(err, "reading");
      failed_ = true;
      return false;
    }
  }
  return true;
}

size_t persistent_file::read(void* data, size_t size, size_t count) {
  if (writing_ || !file_ || size == 0 || count > SIZE_MAX / size) return 0;
  if (!compress_) return std::fread(data, size, count, file_);
  if (failed_) return 0;
  char* p = static_cast<char*>(data);
  const size_t wanted = size * count;
  // What bzip2 delivered before comes first.
  size_t total = std::min(wanted, bufferEnd_ - bufferStart_);
  if (total > 0) std::memcpy(p, buffer_.data() + bufferStart_, total);
  bufferStart_ += total;
  // A short count is a success only when the stream ended with all asked for.
  while (total < wanted && !streamEnded_) {
    size_t got = 0;
    if (wanted - total >= buffer_.size()) {
      // A run as large as the buffer goes straight to the caller.
      if (!bzipRead(p + total, wanted - total, got)) return 0;
      total += got;
      continue;
    }
    if (!bzipRead(buffer_.data(), buffer_.size(), got)) return 0;
    const size_t take = std::min(got, wanted - total);
    if (take > 0) std::memcpy(p + total, buffer_.data(), take);
    total += take;
    bufferStart_ = take;
    bufferEnd_ = got;
  }
  return total / size;
}

void persistent_file::expectEnd() {
  if (writing_ || !file_ || failed_) throw readFailure();
  if (!compress_) {
    if (std::fgetc(file_) != EOF) {
      krv::log("persistent_file: data after the root record");
      throw persistent::corrupt;
    }
    return;
  }
  if (bufferStart_ < bufferEnd_) {
    krv::log("persistent_file: data after the root record");
    throw persistent::corrupt;
  }
  if (streamEnded_) return;  // the end marker and both CRCs have been checked
  char extra;
  int err = BZ_OK;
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

bool persistent_file::close() {
  bool ok = !failed_ && !writeFailed();
  if (bz_) {
    int err = BZ_OK;
    if (writing_) {
      if (!flushWriteBuffer()) ok = false;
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
