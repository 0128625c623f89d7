// Opening a web address in the desktop's browser. The address goes to the
// desktop's opener as one argument, without a shell; a failure (no opener,
// no browser) is not reported.
#pragma once

#include <string>

namespace vx {

void OpenWebAddress(const std::string& address) noexcept;

}  // namespace vx
