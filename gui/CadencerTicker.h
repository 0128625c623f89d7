// Drives a cadencer from the GUI loop. A timer on the GUI thread fires at
// the display's pace (capped at 60 ticks a second, so the viewer never
// spins a core on its own) and ticks the cadencer:
//   ASAP: every time the timer fires;
//   ApplicationIdle: only when no event is waiting.
// An exception during a tick is shown by the application; the cadencer
// switches itself off then, and later frames come from other repaints.
#pragma once

namespace vx {

class TGLCadencer;

class TCadencerTicker {
public:
  static constexpr double kTickSeconds = 1.0 / 60;

  explicit TCadencerTicker(TGLCadencer& cadencer);
  ~TCadencerTicker();
  TCadencerTicker(const TCadencerTicker&) = delete;
  TCadencerTicker& operator=(const TCadencerTicker&) = delete;

  // One tick as the timer gives it (tests call it to step without waiting).
  void Tick();

private:
  static void OnTimer(void* data);
  TGLCadencer& cadencer_;
};

}  // namespace vx
