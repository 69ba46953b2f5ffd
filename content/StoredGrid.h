#pragma once
// Scene files keep positions and texture coordinates as 16-bit columns: per
// column a minimum, a maximum and each value truncated to one of 65535 steps
// between them, read back as step x q + minimum. A value that is not already
// on that grid comes back changed, so a scene read and stored again would
// differ from the file it came from. The scene objects put their numbers on
// the grid before they are written, which makes the round trip exact.

#include <functional>
#include <vector>

namespace content {

// Moves every value of a column (as the scene file will gather it) to the
// nearest value that stores and reads back unchanged, a few steps of the
// 65535 at most; the smallest value stays, the largest moves by a few units
// in the last place at most. When `acceptable` is given, only values it
// accepts are used (the smallest and largest move outwards to one). Throws
// std::runtime_error when no such grid is found (not seen in practice).
void snapToStoredGrid(std::vector<float>& column, const std::function<bool(float)>& acceptable = nullptr);

}  // namespace content
