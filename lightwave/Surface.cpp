#include "lightwave/Surface.h"

namespace LW {

Surface::~Surface() = default;

}  // namespace LW
