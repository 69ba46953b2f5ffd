#pragma once
// Turns canvases into picture files in memory through FreeImage: 24-bit
// colour JPEGs, 8-bit greyscale JPEGs and PNGs. Quantisation to 8 bits uses a
// fixed hashed dither, so smooth gradients do not band and the bytes are the
// same on every run.

#include "content/Bytes.h"
#include "content/Canvas.h"

namespace content {

// JPEG quality, FreeImage's 1..100 scale.
constexpr int kJpegQuality = 92;

// Colour JPEG of the canvas (its alpha is ignored).
Bytes encodeColourJpeg(const Canvas& canvas, int quality = kJpegQuality);
// Greyscale (8 bits per pixel) JPEG of the canvas' luminance.
Bytes encodeGreyJpeg(const Canvas& canvas, int quality = kJpegQuality);
// Greyscale (8 bits per pixel) PNG of the canvas' luminance.
Bytes encodeGreyPng(const Canvas& canvas);

// One 8-bit value of a component in [0, 1] at pixel (x, y), dithered.
uint8_t quantise(float value, int x, int y);

}  // namespace content
