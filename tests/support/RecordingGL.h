#pragma once
// Puts recording functions into chosen slots of the GL entry-point table and
// keeps the sequence of calls they receive; the slots get their previous
// functions back when the recorder goes away. One recorder at a time.
//
//   RecordingGL gl({"glBindTexture", "glActiveTextureARB"});
//   cache.bindTexture(0, 5);
//   EXPECT_EQ(gl.calls(), (std::vector<GLCall>{{"glBindTexture", {GL_TEXTURE_2D, 5}}}));

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// One recorded call. Every argument is kept as a double: enumerants,
// integers and floats exactly, pointers by their address.
struct GLCall {
  std::string name;
  std::vector<double> args;

  bool operator==(const GLCall& other) const = default;
};

std::ostream& operator<<(std::ostream& out, const GLCall& call);

class RecordingGL {
 public:
  // Records the named entry points. With `forward`, each recorder then calls
  // the function that was in its slot before (when there was one); without,
  // it returns zero or null.
  explicit RecordingGL(std::initializer_list<std::string_view> names, bool forward = false);
  ~RecordingGL();
  RecordingGL(const RecordingGL&) = delete;
  RecordingGL& operator=(const RecordingGL&) = delete;

  const std::vector<GLCall>& calls() const;
  // The recorded calls of one entry point, in order.
  std::vector<GLCall> callsTo(std::string_view name) const;
  size_t count(std::string_view name) const;
  void clear();
};
