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

}  // namespace vx
