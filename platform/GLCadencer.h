// The cadencer: the clock that drives frames. Each tick advances its time
// and raises its progress event, whose handler asks for a repaint.
//
// The cadencer does not run on its own: a driver (the viewer's timer or its
// idle handler, or a test) calls Progress() for every tick, choosing how to
// tick by Mode(): ASAP ticks come as fast as frames can be shown,
// ApplicationIdle ticks only when the application's event queue is empty.
// The clock is injectable, so a tick can be driven and measured without a
// window.
//
// An exception raised during a tick switches the cadencer off (Enabled
// false); the exception is handed to the exception handler, or passes on to
// the driver when none is set.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>

#include "rtl/Classes.h"

namespace vx {

enum class TGLCadencerMode : uint8_t {
  ASAP,             // ticked as fast as possible
  ApplicationIdle,  // ticked from the application's idle event
};

class TGLCadencer : public TObject {
  VX_CLASS(TGLCadencer)
public:
  // Time step since the last tick and the new time, both in seconds.
  using TProgressEvent = std::function<void(TGLCadencer& sender, double deltaTime, double newTime)>;
  using TExceptionHandler = std::function<void(TGLCadencer& sender, std::exception_ptr error)>;
  // Seconds on a steady clock.
  using TClock = std::function<double()>;

  TGLCadencer();

  bool Enabled() const noexcept { return enabled_; }
  // Switching on starts the next time step afresh, so a pause does not
  // show as one long step.
  void SetEnabled(bool enabled);

  TGLCadencerMode Mode() const noexcept { return mode_; }
  void SetMode(TGLCadencerMode mode) noexcept { mode_ = mode; }

  void SetOnProgress(TProgressEvent handler) { onProgress_ = std::move(handler); }
  void SetOnException(TExceptionHandler handler) { onException_ = std::move(handler); }
  void SetClock(TClock clock);

  // Time since the first tick, advanced by every tick.
  double CurrentTime() const noexcept { return currentTime_; }

  // One tick: does nothing while switched off, or when called again from
  // inside a tick (a handler that runs a modal loop).
  void Progress();

private:
  bool enabled_ = true;
  TGLCadencerMode mode_ = TGLCadencerMode::ASAP;
  TProgressEvent onProgress_;
  TExceptionHandler onException_;
  TClock clock_;
  bool started_ = false;
  bool progressing_ = false;
  double lastClock_ = 0;
  double currentTime_ = 0;
};

}  // namespace vx
