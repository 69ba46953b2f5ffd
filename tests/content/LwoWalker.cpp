/*
 * Reads the bytes of an LWO2 file back into a WalkedObject, so tests can check a writer's output
 * without using the writer. walkLwo checks the FORM header, then slices each top-level chunk into
 * its own Cursor and hands it to readClipName for CLIP and to walkChunk for every chunk; SURF
 * bodies recurse through walkSubChunks. A Cursor reads big-endian values and throws Failure on any
 * read past its end, and walkLwo turns that into false with the message. PTAG and VMAP check their
 * indices against the polygons, tags and points already collected, so those chunks must come after
 * POLS, TAGS and PNTS.
 */
#include "LwoWalker.h"

#include <cstring>
#include <stdexcept>

namespace contenttest {

namespace {

// A type of its own, so walkLwo catches only the walker's failures and lets any other exception
// pass through.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Cursor {
 public:
  Cursor(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  const uint8_t* position() const { return p_; }
  // Every read calls this first, so a bad length inside the data becomes a Failure instead of a
  // read past the buffer.
  void need(size_t n) const {
    if (left() < n) throw Failure("read past the end of a chunk");
  }
  uint32_t u4() {
    need(4);
    // Big-endian: the bytes 00 00 01 02 give 258.
    const uint32_t v = (uint32_t{p_[0]} << 24) | (uint32_t{p_[1]} << 16) | (uint32_t{p_[2]} << 8) | p_[3];
    p_ += 4;
    return v;
  }
  uint16_t u2() {
    need(2);
    const uint16_t v = static_cast<uint16_t>((p_[0] << 8) | p_[1]);
    p_ += 2;
    return v;
  }
  float f4() {
    const uint32_t bits = u4();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  std::string id4() {
    need(4);
    std::string s(reinterpret_cast<const char*>(p_), 4);
    p_ += 4;
    return s;
  }
  uint32_t vx() {
    need(2);
    // Variable-length index: 65279 (0xFEFF) fits in two bytes, but 65280 (0xFF00) would begin with
    // 0xFF, so it and anything larger take four bytes, FF followed by the low 24 bits; 70000 is FF
    // 01 11 70.
    if (p_[0] == 0xFF) return u4() & 0x00FFFFFFu;
    return u2();
  }
  std::string s0() {
    // The search is limited to left(), so it never scans past the chunk.
    const void* nul = std::memchr(p_, 0, left());
    if (!nul) throw Failure("unterminated string");
    std::string s(reinterpret_cast<const char*>(p_), static_cast<const uint8_t*>(nul) - p_);
    p_ += s.size() + 1;
    // The string plus its NUL must have even length: "AB" takes A, B, NUL and one pad byte (4),
    // "ABC" takes 4 without a pad, and "" takes NUL plus pad (2).
    if (s.size() % 2 == 0) {  // pad to an even length
      need(1);
      ++p_;
    }
    return s;
  }
  // Returns a cursor over exactly the next n bytes and moves this one past them, so a chunk's
  // reader cannot run into the next chunk.
  Cursor take(size_t n) {
    need(n);
    Cursor c(p_, p_ + n);
    p_ += n;
    return c;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// Sub-chunks carry a two-byte length, unlike the four-byte length of top-level chunks; when nested
// is set, only BLOK, TMAP and IMAP bodies are walked further.
std::vector<WalkedSubChunk> walkSubChunks(Cursor c, bool nested) {
  std::vector<WalkedSubChunk> out;
  while (c.left() > 0) {
    WalkedSubChunk sub;
    sub.id = c.id4();
    const uint16_t length = c.u2();
    if (length % 2 != 0) throw Failure("odd sub-chunk length in " + sub.id);
    Cursor body = c.take(length);
    if (nested && (sub.id == "BLOK" || sub.id == "TMAP")) sub.children = walkSubChunks(body, true);
    if (nested && sub.id == "IMAP") {
      // An IMAP body starts with an ordinal string before its sub-chunks; it is read only to move
      // past it.
      body.s0();  // ordinal
      sub.children = walkSubChunks(body, true);
    }
    out.push_back(std::move(sub));
  }
  return out;
}

// Chunks not named here are recorded only in chunkOrder, by walkLwo.
void walkChunk(const std::string& id, Cursor c, WalkedObject& o) {
  if (id == "TAGS") {
    while (c.left() > 0) o.tags.push_back(c.s0());
  } else if (id == "PNTS") {
    // Each point is three four-byte floats.
    if (c.left() % 12 != 0) throw Failure("PNTS length is not a multiple of 12");
    while (c.left() > 0) o.points.push_back(c.f4());
  } else if (id == "POLS") {
    if (c.id4() != "FACE") throw Failure("polygons are not of type FACE");
    while (c.left() > 0) {
      // Only the low 10 bits hold the vertex count; the upper six bits are masked off.
      const uint16_t count = c.u2() & 0x03FF;
      WalkedPolygon p;
      for (uint16_t i = 0; i < count; ++i) p.points.push_back(c.vx());
      o.polygons.push_back(std::move(p));
    }
  } else if (id == "PTAG") {
    if (c.id4() != "SURF") throw Failure("PTAG is not of type SURF");
    while (c.left() > 0) {
      const uint32_t polygon = c.vx();
      const uint16_t tag = c.u2();
      if (polygon >= o.polygons.size()) throw Failure("PTAG names a polygon that does not exist");
      if (tag >= o.tags.size()) throw Failure("PTAG names a tag that does not exist");
      o.polygons[polygon].surface = tag;
    }
  } else if (id == "VMAP") {
    const std::string type = c.id4();
    const uint16_t dimension = c.u2();
    const std::string name = c.s0();
    o.vmaps.push_back(type + ":" + name);
    while (c.left() > 0) {
      // Each entry is a point index followed by dimension floats, which are read only to move past
      // them.
      if (c.vx() >= o.pointCount()) throw Failure("VMAP names a point that does not exist");
      for (uint16_t i = 0; i < dimension; ++i) c.f4();
    }
  } else if (id == "SURF") {
    WalkedSurface s;
    s.name = c.s0();
    c.s0();  // source
    s.subChunks = walkSubChunks(c, true);
    o.surfaces.push_back(std::move(s));
  }
}

// The four-byte clip index is skipped, and among the sub-chunks only the name in STIL is kept.
void readClipName(Cursor c, WalkedObject& o) {
  c.u4();
  while (c.left() > 0) {
    const std::string id = c.id4();
    const uint16_t length = c.u2();
    Cursor body = c.take(length);
    if (id == "STIL") o.clips.push_back(body.s0());
  }
}

}  // namespace

bool walkLwo(const std::vector<uint8_t>& bytes, WalkedObject& out, std::string& error) {
  try {
    Cursor file(bytes.data(), bytes.data() + bytes.size());
    if (file.id4() != "FORM") throw Failure("not an IFF FORM");
    const uint32_t formLength = file.u4();
    // The FORM length leaves out the 8 bytes of "FORM" and of the length itself, so a 100-byte
    // file carries 92.
    if (formLength + 8u != bytes.size()) throw Failure("FORM length does not match the file size");
    if (file.id4() != "LWO2") throw Failure("not an LWO2 form");
    while (file.left() > 0) {
      const std::string id = file.id4();
      const uint32_t length = file.u4();
      if (length % 2 != 0) throw Failure("odd chunk length in " + id);
      Cursor body = file.take(length);
      out.chunkOrder.push_back(id);
      // body is passed by value, so what readClipName reads does not move the cursor walkChunk
      // gets; both start at the chunk's first byte.
      if (id == "CLIP") readClipName(body, out);
      walkChunk(id, body, out);
    }
    return true;
  } catch (const Failure& f) {
    error = f.what();
    return false;
  }
}

}  // namespace contenttest
