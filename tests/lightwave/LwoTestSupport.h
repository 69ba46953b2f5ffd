#pragma once
// Helpers of the LightWave reader tests: a byte builder for small IFF files
// written by hand, a log sink that keeps what the reader says, temporary
// files, and an independent counter of what a LightWave object file holds.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "lightwave/ImportContext.h"
#include "lightwave/ObjectData.h"
#include "lightwave/ObjectReader.h"

namespace lwtest {

// Big-endian bytes, built field by field.
struct Bytes {
  std::vector<uint8_t> data;

  Bytes& id(const char* four);
  Bytes& u4(uint32_t v);
  Bytes& u2(uint16_t v);
  Bytes& u1(uint8_t v);
  Bytes& f4(float v);
  Bytes& vx(uint32_t index);
  Bytes& s0(const std::string& text);
  Bytes& f3(float x, float y, float z) { return f4(x).f4(y).f4(z); }
  Bytes& add(const Bytes& more);
  size_t size() const { return data.size(); }
};

// A chunk (U4 length) or sub-chunk (U2 length) around `body`.
Bytes chunk(const char* id, const Bytes& body);
Bytes sub(const char* id, const Bytes& body);
// A FORM of `type` around the chunks, its length exact.
Bytes form(const char* type, std::initializer_list<Bytes> chunks);

// Common chunks.
Bytes tags(std::initializer_list<std::string> names);
Bytes points(std::initializer_list<float> xyz);
// A FACE polygon chunk; each polygon is its point index list.
Bytes faces(const std::vector<std::vector<uint32_t>>& polygons);
// A surface assignment chunk: (polygon, tag) pairs.
Bytes surfaceTags(const std::vector<std::pair<uint32_t, uint16_t>>& pairs);
Bytes layer();

// Keeps every log line (formatted) while alive, and puts the previous
// sink back afterwards.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  const std::string& text() const;
  bool contains(const std::string& fragment) const { return text().find(fragment) != std::string::npos; }
  // The text of the last "Error !! " line, without the prefix; "" when none.
  std::string lastError() const;
  void clear();

 private:
  std::unique_ptr<krv::Logger> previous_;  // owned while the capture lives
};

// Writes the bytes to a file in the tests' temporary folder; returns its path.
std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readAll(const std::string& path);

// What a read of bytes gave: the form type, or the error text.
struct Outcome {
  bool failed = false;
  std::string error;  // the "Error !! " message when failed
  LW::FormType type = LW::FormType::kOther;
  LW::ObjectData object;
  std::unique_ptr<krv::RobustMesh> mesh;  // owned; built for LWO2 reads
};
Outcome readBytes(const std::vector<uint8_t>& bytes, LW::ImportContext& context,
                  const std::string& name = "test.lwo");
Outcome readBytes(const std::vector<uint8_t>& bytes, const std::string& name = "test.lwo");

// An independent count of an LWO2 file: points, FACE polygons with their
// vertex counts, layers. False with a reason when the file is not a
// well-formed IFF form.
struct Counted {
  std::string formType;
  size_t points = 0;
  int layers = 0;
  std::vector<std::vector<uint32_t>> faces;  // point indices per FACE polygon
};
bool countObject(const std::vector<uint8_t>& bytes, Counted& out, std::string& why);

// The errors the reader may raise on a file.
bool isReaderError(const std::string& message);

}  // namespace lwtest
