/*
 * Runs a repeating FLTK timeout that ticks the cadencer inside Application().Dispatch. In
 * ApplicationIdle mode it skips ticks while events wait. The destructor removes the timeout.
 */
#include "gui/CadencerTicker.h"

#include <FL/Fl.H>

#include "gui/Application.h"
#include "platform/GLCadencer.h"

namespace vx {

TCadencerTicker::TCadencerTicker(TGLCadencer& cadencer) : cadencer_(cadencer) {
  Fl::add_timeout(kTickSeconds, OnTimer, this);
}

TCadencerTicker::~TCadencerTicker() { Fl::remove_timeout(OnTimer, this); }

void TCadencerTicker::OnTimer(void* data) {
  // The timeout is re-armed first. repeat_timeout counts from when this call was due, so the pace
  // does not drift.
  Fl::repeat_timeout(kTickSeconds, OnTimer, data);
  static_cast<TCadencerTicker*>(data)->Tick();
}

void TCadencerTicker::Tick() {
  switch (cadencer_.Mode()) {
    case TGLCadencerMode::ASAP:
      break;
    case TGLCadencerMode::ApplicationIdle:
      if (Fl::ready()) return;  // events are waiting: not idle
      break;
  }
  Application().Dispatch([this] { cadencer_.Progress(); });
}

}  // namespace vx
