#pragma once
// Path helpers for names written the system's way ("demo\\loading.jpg"):
// both '\\' and '/' separate directories. Names stay byte for byte as given
// wherever they are keys; only opening a file maps '\\' to '/'. Any bytes are
// accepted.

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

bool isPathSeparator(char c);

// The file-name part: what follows the last separator (the whole path when
// there is none; empty when the path ends with a separator). A view into `path`.
std::string_view fileNamePart(std::string_view path);

// The path with the extension of its file-name part replaced by `extension`
// (given with its dot, ".png"). The extension starts at the last '.' of the
// file-name part, even at its first byte (".profile" is all extension); a
// file name without a '.' gets `extension` appended. Dots in directory names
// are never an extension.
std::string replaceExtension(std::string_view path, std::string_view extension);

// The path with every '\\' turned into '/', for the file system.
std::string nativePath(std::string_view path);

// fopen of the native path of `path`; null when it does not open. A NUL
// byte inside `path` ends the name, as it would for the system.
FILE* openFile(std::string_view path, const char* mode);

}  // namespace platform
