/*
 * Small path helpers that treat both '\\' and '/' as separators; only openFile converts the name
 * to '/' before calling fopen.
 */
#include "platform/Paths.h"

#include <algorithm>

namespace platform {

bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view fileNamePart(std::string_view path) {
  size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string replaceExtension(std::string_view path, std::string_view extension) {
  std::string_view name = fileNamePart(path);
  size_t nameStart = path.size() - name.size();
  size_t dot = name.rfind('.');
  // For example, "a.b\c" has no dot in its file name "c", so ".png" is appended. "dir\x.jpg" is
  // cut at the dot of "x.jpg" and becomes "dir\x.png".
  std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : nameStart + dot));
  result.append(extension);
  return result;
}

std::string nativePath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

FILE* openFile(std::string_view path, const char* mode) {
  if (!mode) return nullptr;
  std::string native = nativePath(path);
  return std::fopen(native.c_str(), mode);  // c_str() stops at an embedded NUL
}

}  // namespace platform
