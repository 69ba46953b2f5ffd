/*
 * Turns an LwoObject into the bytes of an LWO2 IFF file. writeLwo first checks every index, layer
 * number and vertex-map size, then writes through IffWriter. IffWriter's begin calls leave a zero
 * length and its end calls patch the real one in. The output runs in this order: surface names as
 * TAGS, layer 0 with its points, vertex maps and polygons, each further layer, one CLIP per
 * distinct texture image, and last the SURF chunks. Clips are numbered before any surface is
 * written because texture blocks refer to them by number. The FORM length is patched at the very
 * end, once the whole size is known.
 */
#include "content/LwoWriter.h"

#include <map>
#include <stdexcept>

namespace content {

namespace {

// Indices below this are written in two bytes, the others in four with a 0xFF lead byte.
constexpr uint32_t kShortIndexLimit = 0xFF00;
// OR'd into a long index so that its top byte reads 0xFF, which marks the four-byte form.
constexpr uint32_t kLongIndexFlag = 0xFF000000u;
// The largest index that leaves the top byte free for that flag.
constexpr uint32_t kMaxIndex = 0x00FFFFFFu;
constexpr uint16_t kMaxPolygonPoints = 1023;  // the low 10 bits of a polygon's count
constexpr uint16_t kMaxSubChunk = 0xFFFF;     // bytes

// Big-endian IFF output. Each begin call writes an id and a zero length and returns the offset of
// that length; the matching end call patches the real length in. Nested chunks must be closed
// innermost first.
class IffWriter {
 public:
  IffWriter() : out_(ByteOrder::Big) {}

  // A chunk with a 32-bit length (top level) or a sub-chunk with a 16-bit one.
  size_t beginChunk(const char* id) {
    out_.id4(id);
    const size_t at = out_.size();
    out_.u32(0);
    return at;
  }
  size_t beginSubChunk(const char* id) {
    out_.id4(id);
    const size_t at = out_.size();
    out_.u16(0);
    return at;
  }
  void endChunk(size_t lengthAt) {
    // The length counts the body only, not the id or the 4-byte length field. Every field writer
    // in this class writes an even number of bytes, so an odd length means a stray odd-sized write
    // through raw().
    const size_t length = out_.size() - lengthAt - 4;
    if (length % 2 != 0) throw std::logic_error("odd chunk length");
    out_.patchU32(lengthAt, static_cast<uint32_t>(length));
  }
  void endSubChunk(size_t lengthAt) {
    const size_t length = out_.size() - lengthAt - 2;
    if (length % 2 != 0) throw std::logic_error("odd sub-chunk length");
    // A 16-bit length holds at most 65535 bytes, and an enclosing BLOK counts all of its nested
    // sub-chunks.
    if (length > kMaxSubChunk) throw std::invalid_argument("sub-chunk too long");
    out_.patchU16(lengthAt, static_cast<uint16_t>(length));
  }

  // NUL-terminated text padded to an even length.
  void s0(const std::string& text) {
    out_.bytes(text.data(), text.size());
    out_.u8(0);
    // "ab" becomes a, b, 0, 0 and "abc" becomes a, b, c, 0; the empty string becomes two zero
    // bytes.
    if (text.size() % 2 == 0) out_.u8(0);
  }
  void vx(uint32_t index) {
    if (index > kMaxIndex) throw std::invalid_argument("index too large for a VX field");
    // For example, 0x1234 is written as 12 34, and 0x12345 as FF 01 23 45.
    if (index < kShortIndexLimit)
      out_.u16(static_cast<uint16_t>(index));
    else
      out_.u32(index | kLongIndexFlag);
  }
  void vec(const Vector3& v) {
    out_.f32(v.x);
    out_.f32(v.y);
    out_.f32(v.z);
  }
  ByteWriter& raw() { return out_; }

 private:
  ByteWriter out_;
};

// Writes one SURF chunk. clips maps each image name to its CLIP number, so the clips must already
// be numbered when this is called.
void writeSurface(IffWriter& w, const LwoSurface& s, const std::map<std::string, uint32_t>& clips,
                  const LwoObject& object) {
  const size_t surf = w.beginChunk("SURF");
  w.s0(s.name);
  w.s0("");  // no parent surface

  size_t sub = w.beginSubChunk("COLR");
  w.vec(s.colour);
  w.vx(0);  // no envelope
  w.endSubChunk(sub);
  sub = w.beginSubChunk("DIFF");
  w.raw().f32(s.diffuse);
  w.vx(0);
  w.endSubChunk(sub);
  sub = w.beginSubChunk("SPEC");
  w.raw().f32(s.specular);
  w.vx(0);
  w.endSubChunk(sub);
  sub = w.beginSubChunk("SIDE");
  w.raw().u16(s.sidedness);
  w.endSubChunk(sub);

  if (!s.vertexColourMap.empty()) {
    const LwoColourMap* map = nullptr;
    // A linear search by name; if two maps share a name, the last one wins.
    for (const LwoColourMap& m : object.colourMaps)
      if (m.name == s.vertexColourMap) map = &m;
    if (!map) throw std::invalid_argument("surface names an unknown colour map: " + s.vertexColourMap);
    sub = w.beginSubChunk("VCOL");
    w.raw().f32(1.0f);  // full intensity
    w.vx(0);
    w.raw().id4(map->withAlpha ? "RGBA" : "RGB ");
    w.s0(map->name);
    w.endSubChunk(sub);
  }

  if (s.colourTexture) {
    const LwoImageMap& t = *s.colourTexture;
    // Checked before any byte of the block is written, so a throw never leaves a half-open
    // sub-chunk.
    if (t.projection == LwoProjection::UV && t.uvMap.empty())
      throw std::invalid_argument("a UV-projected texture needs a UV map name");
    // BLOK nests IMAP and TMAP, each closed before the next opens; the block's length covers
    // everything up to its own end.
    const size_t blok = w.beginSubChunk("BLOK");
    const size_t imap = w.beginSubChunk("IMAP");
    w.s0("\x80");  // ordinal: the only layer
    size_t h = w.beginSubChunk("CHAN");
    w.raw().id4("COLR");
    w.endSubChunk(h);
    h = w.beginSubChunk("ENAB");
    w.raw().u16(1);
    w.endSubChunk(h);
    h = w.beginSubChunk("OPAC");
    w.raw().u16(0);  // normal blending, as a first colour layer must have
    w.raw().f32(1.0f);
    w.vx(0);
    w.endSubChunk(h);
    w.endSubChunk(imap);

    const size_t tmap = w.beginSubChunk("TMAP");
    h = w.beginSubChunk("CNTR");
    w.vec(t.centre);
    w.vx(0);
    w.endSubChunk(h);
    h = w.beginSubChunk("SIZE");
    w.vec(t.size);
    w.vx(0);
    w.endSubChunk(h);
    h = w.beginSubChunk("ROTA");
    w.vec({0, 0, 0});
    w.vx(0);
    w.endSubChunk(h);
    h = w.beginSubChunk("CSYS");
    w.raw().u16(0);  // object coordinates
    w.endSubChunk(h);
    w.endSubChunk(tmap);

    h = w.beginSubChunk("PROJ");
    w.raw().u16(static_cast<uint16_t>(t.projection));
    w.endSubChunk(h);
    h = w.beginSubChunk("AXIS");
    w.raw().u16(static_cast<uint16_t>(t.axis));
    w.endSubChunk(h);
    h = w.beginSubChunk("IMAG");
    // clips holds every surface's texture image, because writeLwo numbers them from the same
    // surface list, so this lookup finds a match.
    w.vx(clips.at(t.image));
    w.endSubChunk(h);
    h = w.beginSubChunk("WRAP");
    w.raw().u16(1);  // repeat across
    w.raw().u16(1);  // repeat down
    w.endSubChunk(h);
    // Only the UV projection names a UV map.
    if (t.projection == LwoProjection::UV) {
      h = w.beginSubChunk("VMAP");
      w.s0(t.uvMap);
      w.endSubChunk(h);
    }
    w.endSubChunk(blok);
  }
  w.endChunk(surf);
}

// Checks each polygon's point count, point indices and surface index. The surface index doubles as
// a tag index because TAGS lists the surfaces in their order.
void checkPolygons(const std::vector<LwoPolygon>& polygons, size_t pointCount, size_t surfaceCount) {
  for (const LwoPolygon& p : polygons) {
    if (p.points.size() < 3 || p.points.size() > kMaxPolygonPoints)
      throw std::invalid_argument("polygons have 3 to 1023 points");
    for (uint32_t i : p.points)
      if (i >= pointCount) throw std::invalid_argument("polygon point index out of range");
    if (p.surface >= surfaceCount) throw std::invalid_argument("polygon surface out of range");
  }
}

// A layer's header (its points aside) and `points`.
void writeLayerStart(IffWriter& w, uint16_t number, const LwoLayer& layer, const std::vector<Vector3>& points) {
  size_t c = w.beginChunk("LAYR");
  w.raw().u16(number);
  w.raw().u16(layer.hidden ? 1 : 0);
  w.vec(layer.pivot);
  w.s0(layer.name);
  // Any negative parent writes no parent field at all.
  if (layer.parent >= 0) w.raw().u16(static_cast<uint16_t>(layer.parent));
  w.endChunk(c);
  c = w.beginChunk("PNTS");
  for (const Vector3& p : points) w.vec(p);
  w.endChunk(c);
}

// A layer's polygons and their surfaces.
void writePolygons(IffWriter& w, const std::vector<LwoPolygon>& polygons) {
  size_t c = w.beginChunk("POLS");
  w.raw().id4("FACE");
  for (const LwoPolygon& p : polygons) {
    // After checkPolygons the count fits in 10 bits, so the upper flag bits of this u16 stay zero.
    w.raw().u16(static_cast<uint16_t>(p.points.size()));
    for (uint32_t i : p.points) w.vx(i);
  }
  w.endChunk(c);
  // Surfaces are matched to their tags here; the surface chunks come after.
  c = w.beginChunk("PTAG");
  w.raw().id4("SURF");
  for (size_t i = 0; i < polygons.size(); ++i) {
    // Polygon i of this layer gets tag number polygons[i].surface.
    w.vx(static_cast<uint32_t>(i));
    w.raw().u16(polygons[i].surface);
  }
  w.endChunk(c);
}

}  // namespace

Bytes writeLwo(const LwoObject& object) {
  const size_t pointCount = object.points.size();
  // All validation runs before the first byte is written, so a throw leaves no partial output.
  checkPolygons(object.polygons, pointCount, object.surfaces.size());
  for (const LwoLayer& layer : object.moreLayers) {
    checkPolygons(layer.polygons, layer.points.size(), object.surfaces.size());
    // Layers are numbered 0 to moreLayers.size(), so a parent equal to that size is allowed.
    if (layer.parent > static_cast<int>(object.moreLayers.size())) throw std::invalid_argument("parent layer out of range");
  }
  // Layer numbers are written as i + 1 in a u16, so they must fit.
  if (object.moreLayers.size() >= 0xFFFF) throw std::invalid_argument("too many layers");
  for (const LwoUvMap& m : object.uvMaps)
    if (m.uv.size() != pointCount) throw std::invalid_argument("UV map size differs from the point count");
  for (const LwoColourMap& m : object.colourMaps)
    if (m.rgba.size() != pointCount) throw std::invalid_argument("colour map size differs from the point count");

  IffWriter w;
  // The length is left at 0 here and patched once the whole file is written.
  w.raw().id4("FORM");
  w.raw().u32(0);
  w.raw().id4("LWO2");

  size_t c = w.beginChunk("TAGS");
  for (const LwoSurface& s : object.surfaces) w.s0(s.name);
  w.endChunk(c);

  // Layer 0 uses a default LwoLayer: no name, pivot at the origin, not hidden, no parent.
  writeLayerStart(w, 0, LwoLayer{}, object.points);

  // Vertex maps come after the points they are sized by.
  for (const LwoUvMap& m : object.uvMaps) {
    c = w.beginChunk("VMAP");
    w.raw().id4("TXUV");
    w.raw().u16(2);
    w.s0(m.name);
    for (size_t i = 0; i < m.uv.size(); ++i) {
      // vx throws if a map covers more than 0xFFFFFF points.
      w.vx(static_cast<uint32_t>(i));
      w.raw().f32(m.uv[i].u);
      w.raw().f32(m.uv[i].v);
    }
    w.endChunk(c);
  }
  for (const LwoColourMap& m : object.colourMaps) {
    c = w.beginChunk("VMAP");
    w.raw().id4(m.withAlpha ? "RGBA" : "RGB ");
    w.raw().u16(m.withAlpha ? 4 : 3);
    w.s0(m.name);
    for (size_t i = 0; i < m.rgba.size(); ++i) {
      w.vx(static_cast<uint32_t>(i));
      w.raw().f32(m.rgba[i].x);
      w.raw().f32(m.rgba[i].y);
      w.raw().f32(m.rgba[i].z);
      if (m.withAlpha) w.raw().f32(m.rgba[i].w);
    }
    w.endChunk(c);
  }

  writePolygons(w, object.polygons);
  for (size_t i = 0; i < object.moreLayers.size(); ++i) {
    writeLayerStart(w, static_cast<uint16_t>(i + 1), object.moreLayers[i], object.moreLayers[i].points);
    writePolygons(w, object.moreLayers[i].polygons);
  }

  // Clips are numbered from 1 in order of first use. Textures "a", "b", "a" give clips 1 and 2,
  // and the third reuses 1.
  std::map<std::string, uint32_t> clips;
  for (const LwoSurface& s : object.surfaces)
    if (s.colourTexture && !clips.count(s.colourTexture->image)) {
      const auto index = static_cast<uint32_t>(clips.size() + 1);
      clips.emplace(s.colourTexture->image, index);
      c = w.beginChunk("CLIP");
      w.raw().u32(index);
      const size_t still = w.beginSubChunk("STIL");
      w.s0(s.colourTexture->image);
      w.endSubChunk(still);
      w.endChunk(c);
    }

  for (const LwoSurface& s : object.surfaces) writeSurface(w, s, clips, object);

  Bytes bytes = w.raw().take();
  // The FORM length excludes its own id and length field. A 1000-byte file stores 992, written
  // big-endian into bytes 4 to 7.
  const auto formLength = static_cast<uint32_t>(bytes.size() - 8);
  bytes[4] = static_cast<uint8_t>(formLength >> 24);
  bytes[5] = static_cast<uint8_t>(formLength >> 16);
  bytes[6] = static_cast<uint8_t>(formLength >> 8);
  bytes[7] = static_cast<uint8_t>(formLength);
  return bytes;
}

}  // namespace content
