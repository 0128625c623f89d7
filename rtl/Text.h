// Text helpers of the run-time layer.
#pragma once

#include <string>
#include <string_view>

namespace vx {

// ASCII-only case-insensitive comparison, as class names are compared.
bool SameText(std::string_view a, std::string_view b) noexcept;

// The system's 8-bit case conversions: ASCII letters only, other bytes kept.
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

// Converts a wide (UTF-16) text into the system's 8-bit code page.
// The system's 8-bit code page is UTF-8: every valid wide text converts
// without loss; an unpaired surrogate becomes '?'.
std::string WideToNarrow(std::u16string_view wide);

// Longest stretch of a text from outside input that a message quotes.
inline constexpr size_t kQuotedTextLimit = 64;

// A text taken from outside input, made fit to be shown in a message:
// printable ASCII stays as it is (a backslash is doubled), every other byte
// becomes \xHH, and a text longer than kQuotedTextLimit bytes is cut there
// and followed by "... (N bytes)".
std::string PrintableText(std::string_view text);

}  // namespace vx
