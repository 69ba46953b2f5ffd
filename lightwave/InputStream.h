#pragma once
// A whole LightWave file in one heap buffer, read front to back with the
// primitive reads of the IFF object format. All multi-byte values are
// big-endian.
//
// Reads never pass the stream's limit: the end of the chunk being read, or
// of the file. A read that would is a corrupted length: it logs and throws
// like every reader error (lightwave/Failure.h), with "Corrupted IFF length.".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace LW {

// A four-letter chunk identifier as a big-endian number: id4("FORM").
constexpr uint32_t id4(const char (&text)[5]) {
  return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
         (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

// The four letters of an identifier, for messages; bytes that are not
// printable ASCII show as '?'.
struct Id4Text {
  char text[5];
};
Id4Text id4Text(uint32_t id);

class InputStream {
 public:
  InputStream() = default;
  // Takes `size` bytes; the buffer is one byte longer, with a NUL at the end.
  InputStream(std::unique_ptr<uint8_t[]> bytes, size_t size);
  // Copies the bytes.
  InputStream(const uint8_t* bytes, size_t size);

  size_t size() const { return size_; }  // bytes
  // Bytes from the start to the read pointer.
  size_t position() const { return size_t(read_ - start_); }
  // Moves the read pointer; a position past the limit is a corrupted length.
  void seek(size_t position);
  // Bytes left before the limit.
  size_t remaining() const { return size_t(limit_ - read_); }

  // The limit reads stop at, as a position. Chunk handlers narrow it to
  // their chunk and put the outer one back afterwards.
  size_t limit() const { return size_t(limit_ - start_); }
  // A limit past the current one (or the file end) is a corrupted length.
  void setLimit(size_t position);

  uint32_t readID4() { return readU4(); }
  uint32_t readU4() {
    need(4);
    const uint32_t v = (uint32_t(read_[0]) << 24) | (uint32_t(read_[1]) << 16) | (uint32_t(read_[2]) << 8) |
                       uint32_t(read_[3]);
    read_ += 4;
    return v;
  }
  uint16_t readU2() {
    need(2);
    const uint16_t v = uint16_t((read_[0] << 8) | read_[1]);
    read_ += 2;
    return v;
  }
  uint8_t readU1() {
    need(1);
    return *read_++;
  }
  float readF4();
  // An index: 0xFF first gives a 24-bit index in 4 bytes, otherwise a
  // 16-bit index in 2.
  uint32_t readVX() {
    need(2);
    if (read_[0] == 0xFF) {
      need(4);
      const uint32_t v = (uint32_t(read_[1]) << 16) | (uint32_t(read_[2]) << 8) | uint32_t(read_[3]);
      read_ += 4;
      return v;
    }
    const uint16_t v = uint16_t((read_[0] << 8) | read_[1]);
    read_ += 2;
    return v;
  }
  // A NUL-terminated text and, when its length is even, one pad byte, so
  // the field always has an even size. A text without its NUL before the
  // limit is a corrupted length.
  std::string readS0();
  // Skips `bytes` bytes.
  void skip(size_t bytes);

 private:
  // Fails unless `bytes` more bytes can be read.
  void need(size_t bytes) const {
    if (bytes > size_t(limit_ - read_)) corrupted();
  }
  [[noreturn]] static void corrupted();

  std::unique_ptr<uint8_t[]> buffer_;  // owned, size_ + 1 bytes
  size_t size_ = 0;                    // bytes
  const uint8_t* start_ = nullptr;     // not owned: buffer_'s bytes
  const uint8_t* read_ = nullptr;      // not owned: into buffer_
  const uint8_t* limit_ = nullptr;     // not owned: into buffer_
};

}  // namespace LW
