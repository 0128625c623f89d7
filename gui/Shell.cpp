/*
 * Hands the address to fl_open_uri, discarding its result and error message.
 */
#include "gui/Shell.h"

#include <FL/filename.H>

namespace vx {

void OpenWebAddress(const std::string& address) noexcept {
  char message[512];
  (void)fl_open_uri(address.c_str(), message, int(sizeof message));
}

}  // namespace vx
