#pragma once
// Reading private-profile (INI) files the way the system does:
//
//   [Section]
//   Key = value
//
// - Lines end at '\n' or '\r'. Spaces and tabs around names and values are
//   dropped; a UTF-8 byte-order mark at the start of the file is skipped.
// - A section header is a line starting with '[': the name runs to the last
//   ']' on the line. A line starting with '[' without any ']' is not a
//   header; it is an ordinary line of the section it stands in.
// - Lines starting with ';' are comments. Lines before the first header
//   belong to no section and are never found.
// - Section and key names are compared without regard to ASCII case; other
//   bytes must match exactly. When a section or key appears more than once,
//   the first key in file order wins.
// - A value enclosed in matching double or single quotes loses them. A key
//   line without '=' has an empty value.
// - Any byte is data (NUL included): junk never breaks the reader, it just
//   matches nothing. Only the first 64 MiB of a file are read.
//
// Integers, as GetPrivateProfileInt reads them: optional leading spaces and
// tabs, an optional '+' or '-', then decimal digits up to the first other
// character ("60Hz" is 60). Where that gives nothing usable the default is
// the answer: a missing file, section or key, an empty value, a value without
// digits right after the sign (GetPrivateProfileInt would say 0 there), and a
// number outside the range of int (which it would wrap).

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The integer under [section] key in the file at `path` ('\\' or '/'
// separators), or `defaultValue`.
int readIniInt(const char* path, const char* section, const char* key, int defaultValue);
// The string under [section] key in the file at `path`, or `defaultValue`.
std::string readIniString(const char* path, const char* section, const char* key, const std::string& defaultValue);

// The whole file at `path` (its first 64 MiB), or nothing when it does not
// open: for a reader of several keys, which then looks them up with
// findIniValue.
std::optional<std::string> readIniText(const char* path);
// Whether two names are the same without regard to ASCII case, as section
// and key names are compared.
bool sameIniName(std::string_view a, std::string_view b);
// The same rules over text in memory. The value of the key, or nothing when
// the section or key is absent.
std::optional<std::string> findIniValue(std::string_view text, std::string_view section, std::string_view key);
// A value read as an integer, or `defaultValue` where it is unusable.
int iniIntValue(std::string_view value, int defaultValue);

}  // namespace platform
