#pragma once
// A small reader of LWO2 files written for the tests, independent of the
// writer: it walks the IFF chunks, checks every length against the data
// around it, and collects what the structural checks need.

#include <cstdint>
#include <string>
#include <vector>

namespace contenttest {

struct WalkedPolygon {
  std::vector<uint32_t> points;
  int surface = -1;  // tag index from PTAG, -1 when none
};

struct WalkedSubChunk {
  std::string id;
  std::vector<WalkedSubChunk> children;  // for BLOK, IMAP and TMAP
};

struct WalkedSurface {
  std::string name;
  std::vector<WalkedSubChunk> subChunks;
};

struct WalkedObject {
  std::vector<std::string> chunkOrder;  // top-level chunk identifiers in file order
  std::vector<std::string> tags;
  std::vector<float> points;            // x, y, z per point
  std::vector<WalkedPolygon> polygons;
  std::vector<WalkedSurface> surfaces;
  std::vector<std::string> vmaps;       // "TXUV:name", "RGBA:name", ...
  std::vector<std::string> clips;       // still-image file names
  size_t pointCount() const { return points.size() / 3; }
};

// Walks the bytes; on any inconsistency returns false with a message.
bool walkLwo(const std::vector<uint8_t>& bytes, WalkedObject& out, std::string& error);

}  // namespace contenttest
