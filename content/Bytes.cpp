/*
 * Appends fixed-width integers, floats, raw bytes and padded text to a byte vector in the writer's
 * byte order, and rewrites earlier 16- and 32-bit fields in place once a length is known.
 */
#include "content/Bytes.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace content {

void ByteWriter::u16(uint16_t v) {
  if (order_ == ByteOrder::Big) {
    u8(static_cast<uint8_t>(v >> 8));
    u8(static_cast<uint8_t>(v));
  } else {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
}

void ByteWriter::u32(uint32_t v) {
  if (order_ == ByteOrder::Big) {
    // Wider values are split into halves written through u16, so the order holds at every level:
    // 0x11223344 gives bytes 11 22 33 44 big-endian and 44 33 22 11 little-endian.
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v));
  } else {
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
  }
}

// Writes the float's bit pattern as a 32-bit integer in the writer's order.
void ByteWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void ByteWriter::bytes(const void* src, size_t count) {
  const auto* p = static_cast<const uint8_t*>(src);
  data_.insert(data_.end(), p, p + count);
}

void ByteWriter::fixedText(std::string_view text, size_t width, char pad) {
  for (size_t i = 0; i < width; ++i) u8(static_cast<uint8_t>(i < text.size() ? text[i] : pad));
}

void ByteWriter::id4(std::string_view id) {
  if (id.size() != 4) throw std::logic_error("chunk identifiers have four letters");
  bytes(id.data(), 4);
}

void ByteWriter::patchU16(size_t at, uint16_t v) {
  // Checks that both bytes lie inside what is already written; patchU32 gets the same check for
  // each of its halves.
  if (at + 2 > data_.size()) throw std::logic_error("patch outside the written data");
  if (order_ == ByteOrder::Big) {
    data_[at] = static_cast<uint8_t>(v >> 8);
    data_[at + 1] = static_cast<uint8_t>(v);
  } else {
    data_[at] = static_cast<uint8_t>(v);
    data_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
}

void ByteWriter::patchU32(size_t at, uint32_t v) {
  if (order_ == ByteOrder::Big) {
    patchU16(at, static_cast<uint16_t>(v >> 16));
    patchU16(at + 2, static_cast<uint16_t>(v));
  } else {
    patchU16(at, static_cast<uint16_t>(v));
    patchU16(at + 2, static_cast<uint16_t>(v >> 16));
  }
}

}  // namespace content
