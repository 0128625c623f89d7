/*
 * Advances a running time from an injectable steady clock on each Progress call and hands the step
 * to the progress handler. Re-entry is blocked, and a handler exception switches the cadencer off.
 */
#include "platform/GLCadencer.h"

#include <chrono>

namespace vx {

VX_DEFINE_CLASS(TGLCadencer, TObject)

namespace {
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TGLCadencer::TGLCadencer() : clock_(SteadySeconds) {}

void TGLCadencer::SetEnabled(bool enabled) {
  // Only an off-to-on switch clears started_, so the first tick after a pause has a step of 0.
  if (enabled && !enabled_) started_ = false;
  enabled_ = enabled;
}

void TGLCadencer::SetClock(TClock clock) {
  clock_ = clock ? std::move(clock) : TClock(SteadySeconds);
  started_ = false;
}

void TGLCadencer::Progress() {
  if (!enabled_ || progressing_) return;
  progressing_ = true;
  // The guard clears progressing_ on every way out, including a rethrown exception.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{progressing_};

  const double now = clock_();
  // The first tick after a start or a clock change gives a step of 0.
  const double deltaTime = started_ ? now - lastClock_ : 0.0;
  started_ = true;
  lastClock_ = now;
  currentTime_ += deltaTime;
  try {
    if (onProgress_) onProgress_(*this, deltaTime, currentTime_);
  } catch (...) {
    // The cadencer is switched off before the handler runs or the exception passes on to the
    // driver.
    enabled_ = false;
    if (!onException_) throw;
    onException_(*this, std::current_exception());
  }
}

}  // namespace vx
