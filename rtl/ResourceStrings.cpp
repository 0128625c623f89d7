/*
 * Keeps resource texts in one map created on first use; registering an id again replaces its text.
 */
#include "rtl/ResourceStrings.h"

#include <map>

namespace vx {

namespace {
std::map<int32_t, std::string>& Table() {
  static std::map<int32_t, std::string> table;
  return table;
}
}  // namespace

void RegisterResString(int32_t id, std::string_view text) { Table()[id] = std::string(text); }

std::string LoadResString(int32_t id) {
  const auto found = Table().find(id);
  // Uses find rather than operator[], so looking up an unknown id adds no entry and yields an
  // empty string.
  return found == Table().end() ? std::string() : found->second;
}

}  // namespace vx
