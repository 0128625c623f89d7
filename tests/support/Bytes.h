// Helpers for tests that compare archive bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace vxtest {

// Each int is cut to its low byte, so Bytes({0x41, 256}) gives "A" followed by a zero byte.
inline std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(uint8_t(v));
  return s;
}

// Upper-case hex pairs separated by single spaces, e.g. bytes 0x0A, 0xFF give "0A FF"; empty input
// gives "".
inline std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (unsigned char c : bytes) {
    if (!s.empty()) s += ' ';
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

}  // namespace vxtest
