// The 3D platform's log. Messages go to standard error unless a sink is
// set (tests set one to record them).
#pragma once

#include <functional>
#include <string>

namespace vx {

using TLogSink = std::function<void(const std::string& message)>;

// Replaces the sink; an empty sink restores standard error. Returns the
// previous sink so that a caller can put it back.
TLogSink SetPlatformLogSink(TLogSink sink);

void PlatformLog(const std::string& message);

}  // namespace vx
