#pragma once
// The size of the drawing surface, process-wide. The entry sets it when it
// creates the device; the frame loop uses it for the viewport and the picture
// brushes to turn a picture's pixel size into screen units.

inline constexpr int kDefaultRenderWidth = 800;   // pixels
inline constexpr int kDefaultRenderHeight = 600;  // pixels

inline int renderWidth = kDefaultRenderWidth;    // pixels
inline int renderHeight = kDefaultRenderHeight;  // pixels
