/*
 * Keeps one process-wide sink in a function-local static. PlatformLog passes each message to that
 * sink, or prints it with a newline to standard error when the sink is empty.
 */
#include "platform/PlatformLog.h"

#include <cstdio>
#include <utility>

namespace vx {

namespace {
TLogSink& Sink() {
  static TLogSink sink;
  return sink;
}
}  // namespace

TLogSink SetPlatformLogSink(TLogSink sink) { return std::exchange(Sink(), std::move(sink)); }

void PlatformLog(const std::string& message) {
  if (Sink()) {
    Sink()(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

}  // namespace vx
