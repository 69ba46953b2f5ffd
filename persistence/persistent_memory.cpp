#include "persistence/persistent_memory.h"

#include <cstring>

size_t persistent_memory::write(const void* data, size_t size, size_t count) {
  if (reading_ || size == 0 || count > SIZE_MAX / size) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  written_.insert(written_.end(), p, p + size * count);
  return count;
}

size_t persistent_memory::read(void* data, size_t size, size_t count) {
  if (!reading_ || size == 0) return 0;
  // Whole elements only; a short read leaves the rest of the stream as it is.
  const size_t n = std::min(count, (size_ - position_) / size);
  if (n > 0) std::memcpy(data, data_ + position_, n * size);
  position_ += n * size;
  return n;
}
