// write_icon: writes the program's icon, the one drawn into every window,
// as a PNG picture for the desktop's menus.
//
// Usage: write_icon OUT.png
// Exit status: 0 on success, 1 when the picture cannot be written, 2 on a
// bad command line.

#include <FreeImage.h>

#include <cstdio>

#include "platform/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_icon OUT.png\n", stderr);
    return 2;
  }
  constexpr int kSide = platform::kAppIconSize;
  FIBITMAP* bitmap = FreeImage_Allocate(kSide, kSide, 32);
  if (!bitmap) {
    std::fputs("write_icon: no memory for the picture\n", stderr);
    return 1;
  }
  const uint8_t* pixels = platform::appIconPixels();
  for (int y = 0; y < kSide; ++y) {
    // FreeImage's rows run from the bottom, its pixels in its own byte order.
    BYTE* row = FreeImage_GetScanLine(bitmap, kSide - 1 - y);
    const uint8_t* in = pixels + static_cast<size_t>(y) * kSide * 4;
    for (int x = 0; x < kSide; ++x) {
      row[x * 4 + FI_RGBA_RED] = in[x * 4];
      row[x * 4 + FI_RGBA_GREEN] = in[x * 4 + 1];
      row[x * 4 + FI_RGBA_BLUE] = in[x * 4 + 2];
      row[x * 4 + FI_RGBA_ALPHA] = in[x * 4 + 3];
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, argv[1], PNG_Z_BEST_COMPRESSION) != 0;
  FreeImage_Unload(bitmap);
  if (!saved) {
    std::fprintf(stderr, "write_icon: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
