/*
 * Reads an in-memory byte buffer through a cursor bounded by a movable limit; seeks, limit changes
 * and strings that would cross it fail with the corrupted-length message. The copying constructor
 * adds a NUL after the data.
 */
#include "lightwave/InputStream.h"

#include <bit>
#include <cstring>

#include "lightwave/Failure.h"

namespace LW {

namespace {
constexpr const char* kCorruptedLength = "Corrupted IFF length.";
}  // namespace

Id4Text id4Text(uint32_t id) {
  Id4Text out{};
  for (int i = 0; i < 4; ++i) {
    // Bytes are taken from the most significant first, so the tag's first character comes from
    // bits 24 to 31; non-printable bytes show as '?'.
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

void InputStream::corrupted() { fail("%s", kCorruptedLength); }

void InputStream::seek(size_t position) {
  if (position > limit()) fail("%s", kCorruptedLength);
  read_ = start_ + position;
}

void InputStream::setLimit(size_t position) {
  // A limit may neither pass the buffer end nor fall behind the cursor, so the read position stays
  // inside it.
  if (position > size_ || position < this->position()) fail("%s", kCorruptedLength);
  limit_ = start_ + position;
}

float InputStream::readF4() { return std::bit_cast<float>(readU4()); }

std::string InputStream::readS0() {
  const size_t room = size_t(limit_ - read_);
  const void* nul = std::memchr(read_, 0, room);
  if (nul == nullptr) fail("%s", kCorruptedLength);
  const size_t length = size_t(static_cast<const uint8_t*>(nul) - read_);
  std::string text(reinterpret_cast<const char*>(read_), length);
  // The field is even: an even text length leaves one pad byte after the NUL.
  size_t field = length + 1;
  // Example: "ab" takes 4 bytes (a, b, NUL, pad) and "abc" also takes 4 (a, b, c, NUL).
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
