#pragma once
// Growing byte buffers for the file formats the content generator writes:
// IFF/LWO2 is big-endian, XM is little-endian. A writer is made for one byte
// order and can patch a length field once the data after it is known.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace content {

using Bytes = std::vector<uint8_t>;

enum class ByteOrder { Big, Little };

class ByteWriter {
 public:
  explicit ByteWriter(ByteOrder order) : order_(order) {}

  void u8(uint8_t v) { data_.push_back(v); }
  void s8(int8_t v) { data_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void f32(float v);
  void bytes(const void* src, size_t count);
  void bytes(const Bytes& src) { bytes(src.data(), src.size()); }
  // Text in a fixed-width field, cut or padded with 'pad' to exactly 'width' bytes.
  void fixedText(std::string_view text, size_t width, char pad = '\0');
  // Four ASCII letters, as IFF chunk identifiers are written.
  void id4(std::string_view id);

  // Overwrites an earlier field (a length written before its data).
  void patchU16(size_t at, uint16_t v);
  void patchU32(size_t at, uint32_t v);

  size_t size() const { return data_.size(); }  // bytes
  const Bytes& data() const { return data_; }
  Bytes take() { return std::move(data_); }

 private:
  ByteOrder order_;
  Bytes data_;
};

}  // namespace content
