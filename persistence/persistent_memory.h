#pragma once
// A store over a block of memory: the writer appends to a byte vector, the
// reader reads a byte range it does not own. For tests, the fuzz target and
// anything else that has the stream in memory already.

#include <cstdint>
#include <vector>

#include "persistence/persistent.h"

class persistent_memory : public persistent_store {
 public:
  // A writing store, starting empty.
  persistent_memory() = default;
  // A reading store over `size` bytes at `data` (not owned; must outlive it).
  persistent_memory(const uint8_t* data, size_t size) : data_(data), size_(size), reading_(true) {}
  explicit persistent_memory(const std::vector<uint8_t>& bytes)
      : persistent_memory(bytes.data(), bytes.size()) {}
  // The store does not keep the bytes: a temporary would be gone before the
  // first read.
  explicit persistent_memory(std::vector<uint8_t>&&) = delete;

  size_t write(const void* data, size_t size, size_t count) override;
  size_t read(void* data, size_t size, size_t count) override;
  uint64_t remaining() const override { return reading_ ? size_ - position_ : kUnknownSize; }

  // What has been written so far.
  const std::vector<uint8_t>& bytes() const { return written_; }
  // Read position, bytes from the start.
  size_t position() const { return position_; }

 private:
  std::vector<uint8_t> written_;
  const uint8_t* data_ = nullptr;  // not owned: the caller's bytes
  size_t size_ = 0;                // bytes
  size_t position_ = 0;            // bytes
  bool reading_ = false;
};
