/*
 * Provides ASCII-only case folding and comparison, UTF-16 to UTF-8 conversion, and the escaping
 * that makes outside text fit to quote in a message. The anonymous helpers serve the public
 * functions: the two case mappers back SameText, LowerCase and UpperCase, and AppendUtf8 is the
 * encoder behind WideToNarrow.
 */
#include "rtl/Text.h"

#include <cstdint>

namespace vx {

namespace {
constexpr char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
constexpr char AsciiUpper(char c) noexcept { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Picks 1 to 4 bytes by the code point's range. For example, 0xE9 takes the two-byte branch: 0xC0
// | (0xE9 >> 6) gives 0xC3, then 0x80 | 0x29 gives 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}
}  // namespace

// Case mapping keeps lengths, so texts of different sizes can never match, and the size test
// decides them at once.
bool SameText(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string WideToNarrow(std::u16string_view wide) {
  std::string out;
  // Each UTF-16 unit yields at least one byte, so this is a lower bound; a valid pair grows from 2
  // units to 4 bytes.
  out.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const char16_t u = wide[i];
    // A high surrogate followed by a low one forms one code point. For example, 0xD83D 0xDE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i consumes the low unit.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(wide[i + 1]) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out += '?';
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string PrintableText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string_view shown = text.substr(0, kQuotedTextLimit);
  std::string out;
  out.reserve(shown.size() + 16);
  for (const char c : shown) {
    const auto byte = uint8_t(c);
    // Doubling the backslash keeps an input that already contains "\x41" distinct from an escaped
    // byte.
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      // Each non-printable byte becomes two uppercase hex digits; for example, byte 0x0A becomes
      // "\x0A".
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace vx
