#include "lightwave/InputStream.h"

#include <bit>
#include <cstring>

#include "lightwave/Failure.h"

namespace LW {

namespace {
constexpr const char* kCorruptedLength = "Corrupted IFF length.";
// A VX index of this first byte is 24 bits wide, in 4 bytes.
constexpr uint8_t kLongIndexMark = 0xFF;
}  // namespace

Id4Text id4Text(uint32_t id) {
  Id4Text out{};
  for (int i = 0; i < 4; ++i) {
    const char c = char((id >> (24 - 8 * i)) & 0xFF);
    out.text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  out.text[4] = '\0';
  return out;
}

InputStream::InputStream(std::unique_ptr<uint8_t[]> bytes, size_t size)
    : buffer_(std::move(bytes)), size_(size) {
  start_ = buffer_.get();
  read_ = start_;
  limit_ = start_ + size_;
}

InputStream::InputStream(const uint8_t* bytes, size_t size) : buffer_(new uint8_t[size + 1]), size_(size) {
  if (size > 0) std::memcpy(buffer_.get(), bytes, size);
  buffer_[size] = 0;
  start_ = buffer_.get();
  read_ = start_;
  limit_ = start_ + size_;
}

void InputStream::need(size_t bytes) const {
  if (bytes > size_t(limit_ - read_)) fail("%s", kCorruptedLength);
}

void InputStream::seek(size_t position) {
  if (position > limit()) fail("%s", kCorruptedLength);
  read_ = start_ + position;
}

void InputStream::setLimit(size_t position) {
  if (position > size_ || position < this->position()) fail("%s", kCorruptedLength);
  limit_ = start_ + position;
}

uint32_t InputStream::readU4() {
  need(4);
  const uint32_t v = (uint32_t(read_[0]) << 24) | (uint32_t(read_[1]) << 16) | (uint32_t(read_[2]) << 8) |
                     uint32_t(read_[3]);
  read_ += 4;
  return v;
}

uint16_t InputStream::readU2() {
  need(2);
  const uint16_t v = uint16_t((read_[0] << 8) | read_[1]);
  read_ += 2;
  return v;
}

uint8_t InputStream::readU1() {
  need(1);
  return *read_++;
}

float InputStream::readF4() { return std::bit_cast<float>(readU4()); }

uint32_t InputStream::readVX() {
  need(2);
  if (read_[0] == kLongIndexMark) {
    need(4);
    const uint32_t v = (uint32_t(read_[1]) << 16) | (uint32_t(read_[2]) << 8) | uint32_t(read_[3]);
    read_ += 4;
    return v;
  }
  return readU2();
}

std::string InputStream::readS0() {
  const size_t room = size_t(limit_ - read_);
  const void* nul = std::memchr(read_, 0, room);
  if (nul == nullptr) fail("%s", kCorruptedLength);
  const size_t length = size_t(static_cast<const uint8_t*>(nul) - read_);
  std::string text(reinterpret_cast<const char*>(read_), length);
  // The field is even: an even text length leaves one pad byte after the NUL.
  size_t field = length + 1;
  if (length % 2 == 0) field += 1;
  // A pad byte cut off by the end of the chunk is forgiven: the text is whole.
  read_ += field <= room ? field : room;
  return text;
}

void InputStream::skip(size_t bytes) {
  need(bytes);
  read_ += bytes;
}

}  // namespace LW
