// String resources: texts identified by a number, looked up at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// Records (or replaces) the text of a string resource.
void RegisterResString(int32_t id, std::string_view text);
// The text of a string resource; empty when none is recorded under the id.
std::string LoadResString(int32_t id);

}  // namespace vx
