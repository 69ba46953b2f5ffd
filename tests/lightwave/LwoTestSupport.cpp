/*
 * Builds big-endian IFF bytes for hand-made LightWave files, captures the logger's output, runs
 * the object reader over a byte buffer, and counts a file's chunks without using that reader. Each
 * Bytes method appends to data and returns *this, so fields chain, and chunk, sub and form wrap a
 * finished body with its length. readBytes installs a LogCapture for the read and, when the reader
 * throws bool, keeps the last "Error !! " message as the error. Every LogCapture shares one
 * file-level string, so constructing a capture clears whatever an outer one held.
 */
#include "tests/lightwave/LwoTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace lwtest {

Bytes& Bytes::id(const char* four) {
  for (int i = 0; i < 4; ++i) data.push_back(uint8_t(four[i]));
  return *this;
}
Bytes& Bytes::u4(uint32_t v) {
  // Most significant byte first: 0x01020304 appends 01 02 03 04.
  for (int s = 24; s >= 0; s -= 8) data.push_back(uint8_t(v >> s));
  return *this;
}
Bytes& Bytes::u2(uint16_t v) {
  data.push_back(uint8_t(v >> 8));
  data.push_back(uint8_t(v));
  return *this;
}
Bytes& Bytes::u1(uint8_t v) {
  data.push_back(v);
  return *this;
}
Bytes& Bytes::f4(float v) { return u4(std::bit_cast<uint32_t>(v)); }
// An index below 0xFF00 takes two bytes; a larger one takes four with the top byte 0xFF, so
// 0x12345 appends FF 01 23 45.
Bytes& Bytes::vx(uint32_t index) {
  if (index < 0xFF00) return u2(uint16_t(index));
  return u4(0xFF000000u | index);
}
// Text, then a terminating zero, then one more zero when needed to make the length even: "ab"
// gives 4 bytes, "abc" gives 4, and "" gives 0 0.
Bytes& Bytes::s0(const std::string& text) {
  for (char c : text) data.push_back(uint8_t(c));
  data.push_back(0);
  if (text.size() % 2 == 0) data.push_back(0);
  return *this;
}
Bytes& Bytes::add(const Bytes& more) {
  data.insert(data.end(), more.data.begin(), more.data.end());
  return *this;
}

Bytes chunk(const char* id, const Bytes& body) {
  Bytes b;
  // The length counts only the body, not the id or the length field itself.
  b.id(id).u4(uint32_t(body.size())).add(body);
  return b;
}
Bytes sub(const char* id, const Bytes& body) {
  Bytes b;
  b.id(id).u2(uint16_t(body.size())).add(body);
  return b;
}
Bytes form(const char* type, std::initializer_list<Bytes> chunks) {
  Bytes body;
  // The type id goes inside the body, so the FORM length covers those 4 bytes plus every chunk.
  body.id(type);
  for (const Bytes& c : chunks) body.add(c);
  return chunk("FORM", body);
}

Bytes tags(std::initializer_list<std::string> names) {
  Bytes b;
  for (const std::string& n : names) b.s0(n);
  return chunk("TAGS", b);
}
Bytes points(std::initializer_list<float> xyz) {
  Bytes b;
  for (float v : xyz) b.f4(v);
  return chunk("PNTS", b);
}
Bytes faces(const std::vector<std::vector<uint32_t>>& polygons) {
  Bytes b;
  b.id("FACE");
  for (const auto& p : polygons) {
    b.u2(uint16_t(p.size()));
    for (uint32_t i : p) b.vx(i);
  }
  return chunk("POLS", b);
}
Bytes surfaceTags(const std::vector<std::pair<uint32_t, uint16_t>>& pairs) {
  Bytes b;
  b.id("SURF");
  for (const auto& [polygon, tag] : pairs) b.vx(polygon).u2(tag);
  return chunk("PTAG", b);
}
Bytes layer() {
  Bytes b;
  // Two zero U2 fields, three zero floats and an empty name, which s0 pads to two zero bytes.
  b.u2(0).u2(0).f3(0, 0, 0).s0("");
  return chunk("LAYR", b);
}

namespace {

std::string captured;

class CaptureLogger : public krv::Logger {
 public:
  // Formats into an 8192-byte buffer, so vsnprintf truncates a longer line, and appends it without
  // adding a separator.
  void log(const char* format, va_list args) override {
    char line[8192];
    std::vsnprintf(line, sizeof line, format, args);
    captured += line;
  }
};

}  // namespace

LogCapture::LogCapture() {
  captured.clear();
  // setLogger hands back the sink it replaced, which the destructor puts back.
  previous_ = krv::setLogger(std::make_unique<CaptureLogger>());
}
LogCapture::~LogCapture() { krv::setLogger(std::move(previous_)); }
const std::string& LogCapture::text() const { return captured; }
void LogCapture::clear() { captured.clear(); }

std::string LogCapture::lastError() const {
  const size_t at = captured.rfind("Error !! ");
  if (at == std::string::npos) return {};
  // 9 is the length of "Error !! ". The message ends at the next blank line or at the end of the
  // text.
  const size_t start = at + 9;
  const size_t end = captured.find("\n\n", start);
  return captured.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The name may contain folders, so its parent directories are created as well.
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "krv_lightwave_tests";
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

std::vector<uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A path that cannot be opened gives an empty vector.
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Outcome readBytes(const std::vector<uint8_t>& bytes, LW::ImportContext& context, const std::string& name) {
  Outcome out;
  LogCapture log;
  try {
    LW::InputStream in(bytes.data(), bytes.size());
    // Only an LWO2 read builds a mesh, so for LWOB and other forms the mesh stays null.
    out.type = LW::readObject(in, name, context, out.object);
    if (out.type == LW::FormType::kLWO2) out.mesh = LW::buildMesh(out.object, context);
  } catch (bool) {
    out.failed = true;
    out.error = log.lastError();
  }
  return out;
}

Outcome readBytes(const std::vector<uint8_t>& bytes, const std::string& name) {
  LW::ImportContext context;
  return readBytes(bytes, context, name);
}

namespace {

// A bounds-checked big-endian reader over [at, end). An overrun sets ok to false, moves at to end
// and returns 0, so loops that test at < end or ok stop.
struct Reader {
  const std::vector<uint8_t>& b;
  size_t at;
  size_t end;
  bool ok = true;
  uint32_t u(int bytes) {
    if (at + size_t(bytes) > end) {
      ok = false;
      at = end;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at++];
    return v;
  }
  uint32_t vx() {
    // A first byte of 0xFF marks the four-byte index form, whose low 24 bits are the index.
    if (at < end && b[at] == 0xFF) return u(4) & 0xFFFFFF;
    return u(2);
  }
};

std::string idAt(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + long(at), b.begin() + long(at) + 4); }

}  // namespace

bool countObject(const std::vector<uint8_t>& b, Counted& out, std::string& why) {
  if (b.size() < 12 || idAt(b, 0) != "FORM") {
    why = "no FORM header";
    return false;
  }
  Reader header{b, 4, 8};
  // The FORM length must equal the file size minus the 8 bytes of id and length.
  if (header.u(4) + 8 != b.size()) {
    why = "FORM length differs from the file";
    return false;
  }
  out.formType = idAt(b, 8);
  size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::string id = idAt(b, at);
    Reader len{b, at + 4, at + 8};
    const size_t length = len.u(4);
    const size_t body = at + 8;
    if (body + length > b.size()) {
      why = "chunk " + id + " runs past the file";
      return false;
    }
    // Each point is three 4-byte floats, so 12 bytes. The total is summed over every PNTS chunk.
    if (id == "PNTS") out.points += length / 12;
    if (id == "LAYR") ++out.layers;
    if (id == "POLS" && length >= 4 && idAt(b, body) == "FACE") {
      Reader r{b, body + 4, body + length};
      while (r.at < r.end && r.ok) {
        // Keeps the low 10 bits as the vertex count and drops the flag bits above them: 0x0403
        // counts 3.
        const uint32_t n = r.u(2) & 0x3FF;
        std::vector<uint32_t> polygon;
        for (uint32_t i = 0; i < n; ++i) polygon.push_back(r.vx());
        // A polygon cut off by the chunk's end is not kept, and it makes the whole count fail.
        if (r.ok) out.faces.push_back(std::move(polygon));
      }
      if (!r.ok) {
        why = "a polygon runs past its chunk";
        return false;
      }
    }
    at = body + length;
  }
  // A trailing fragment shorter than an 8-byte chunk header leaves at short of the file size.
  if (at != b.size()) {
    why = "bytes after the last chunk";
    return false;
  }
  return true;
}

bool isReaderError(const std::string& message) {
  static const char* const kErrors[] = {"This is not an IFF-file.",
                                        "Corrupted IFF length.",
                                        "This is not LWO file.",
                                        "Couldn't open file!!",
                                        "VMAP name is empty !!",
                                        "Unknown mapping type!!"};
  for (const char* e : kErrors)
    if (message == e) return true;
  // Besides the exact messages, any text that starts with "Unknown VMAP : '" also counts as a
  // reader error.
  return message.rfind("Unknown VMAP : '", 0) == 0;
}

}  // namespace lwtest
