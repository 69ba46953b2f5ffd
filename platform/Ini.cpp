/*
 * Parses INI text in memory, line by line. readIniString loads the file with readIniText and looks
 * the key up with findIniValue. readIniInt passes that string through iniIntValue. Only the first
 * matching key in the named section is returned, and names are compared without regard to ASCII
 * case through sameIniName.
 */
#include "platform/Ini.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "platform/Paths.h"

namespace platform {
namespace {

// Cap on the bytes kept from one file; reading stops once it is reached, and any surplus from the
// last block is cut.
constexpr size_t kMaxFileSize = 64u << 20;  // bytes

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view unquote(std::string_view value) {
  // Both ends must hold the same quote character, so a value opening with a double quote and
  // closing with a single one keeps both; a lone quote character (size 1) is left as it is.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> readIniText(const char* path) {
  if (!path) return std::nullopt;
  FILE* file = openFile(path, "rb");
  if (!file) return std::nullopt;
  std::string text;
  char buffer[16384];
  size_t got;
  // The size is checked only before each read, so the text can overshoot the cap by up to one
  // buffer; the resize below cuts that overshoot.
  while (text.size() < kMaxFileSize && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  std::fclose(file);
  if (text.size() > kMaxFileSize) text.resize(kMaxFileSize);
  return text;
}

std::optional<std::string> findIniValue(std::string_view text, std::string_view section, std::string_view key) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  bool inSection = false;
  while (!text.empty()) {
    size_t end = text.find_first_of("\r\n");
    std::string_view line = trim(text.substr(0, end));
    // Drops the line and one terminator; "\r\n" thus leaves an empty line, which the next pass
    // skips.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        // A header of any other section ends the current one, and a later repeat of the wanted
        // section starts the search again.
        inSection = sameIniName(trim(line.substr(1, close - 1)), section);
        continue;
      }
      // No ']': an ordinary line, read below.
    }
    if (!inSection) continue;
    size_t equals = line.find('=');
    std::string_view name = trim(line.substr(0, equals));
    if (!sameIniName(name, key)) continue;
    // A matching key without '=' gives an empty string, not nothing, so the caller's default is
    // not used.
    if (equals == std::string_view::npos) return std::string();
    return std::string(unquote(trim(line.substr(equals + 1))));
  }
  return std::nullopt;
}

int iniIntValue(std::string_view value, int defaultValue) {
  value = trim(value);
  bool negative = false;
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    negative = value.front() == '-';
    value.remove_prefix(1);
  }
  if (value.empty() || value.front() < '0' || value.front() > '9') return defaultValue;
  // Magnitude limit: INT_MAX, or one more for a negative number.
  const int64_t limit = static_cast<int64_t>(INT_MAX) + (negative ? 1 : 0);
  // Checking after each digit stops long before int64_t could overflow. For example, "-2147483648"
  // reaches exactly the negative limit and is kept, while "2147483648" exceeds INT_MAX and gives
  // the default.
  int64_t magnitude = 0;
  for (char c : value) {
    if (c < '0' || c > '9') break;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > limit) return defaultValue;
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

int readIniInt(const char* path, const char* section, const char* key, int defaultValue) {
  // With an empty default, a missing key and an empty value both reach iniIntValue as "", which
  // answers defaultValue.
  std::string value = readIniString(path, section, key, std::string());
  return iniIntValue(value, defaultValue);
}

std::string readIniString(const char* path, const char* section, const char* key, const std::string& defaultValue) {
  if (!section || !key) return defaultValue;
  std::optional<std::string> text = readIniText(path);
  if (!text) return defaultValue;
  std::optional<std::string> value = findIniValue(*text, section, key);
  return value ? *value : defaultValue;
}

}  // namespace platform
