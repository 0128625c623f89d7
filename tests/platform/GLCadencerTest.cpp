/*
 * Drives a TGLCadencer through a fake clock and a recording progress handler that the fixture
 * installs, so each test moves time by hand between direct Progress calls. The tests then check
 * the recorded deltas and totals, the enable state, the mode switch, the exception paths and
 * re-entry from inside a tick.
 */
#include "platform/GLCadencer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vx {
namespace {

// One recorded progress call: the step since the previous tick and the cadencer's total time when
// it was raised.
struct Tick {
  double delta;
  double time;
};

class CadencerTest : public ::testing::Test {
protected:
  CadencerTest() {
    // The clock reads the fixture's field, so time moves only when a test changes clock between
    // Progress calls.
    cadencer.SetClock([this] { return clock; });
    cadencer.SetOnProgress([this](TGLCadencer&, double delta, double time) {
      ticks.push_back({delta, time});
      // The tick is recorded before the throw, so a failing tick still shows up in ticks.
      if (throwOnTick) throw std::runtime_error("tick failed");
    });
  }

  TGLCadencer cadencer;
  // The clock starts at a nonzero reading, yet the first tick's delta is expected to be 0 and
  // later steps add up from there: 0.25 + 0.5 gives a total of 0.75, not 100.75.
  double clock = 100.0;
  bool throwOnTick = false;
  std::vector<Tick> ticks;
};

TEST_F(CadencerTest, StartsEnabledInAsapMode) {
  TGLCadencer fresh;
  EXPECT_TRUE(fresh.Enabled());
  EXPECT_EQ(fresh.Mode(), TGLCadencerMode::ASAP);
  EXPECT_EQ(fresh.CurrentTime(), 0.0);
}

TEST_F(CadencerTest, EachTickAdvancesTimeByTheClockAndRaisesProgress) {
  cadencer.Progress();
  clock += 0.25;
  cadencer.Progress();
  clock += 0.5;
  cadencer.Progress();
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_EQ(ticks[0].delta, 0.0);
  EXPECT_EQ(ticks[1].delta, 0.25);
  EXPECT_EQ(ticks[2].delta, 0.5);
  EXPECT_EQ(ticks[2].time, 0.75);
  EXPECT_EQ(cadencer.CurrentTime(), 0.75);
}

TEST_F(CadencerTest, ModeSwitchesBackAndForthAndTicksGoOnInEitherMode) {
  for (TGLCadencerMode mode : {TGLCadencerMode::ApplicationIdle, TGLCadencerMode::ASAP}) {
    cadencer.SetMode(mode);
    EXPECT_EQ(cadencer.Mode(), mode);
    cadencer.Progress();
  }
  EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(CadencerTest, SwitchedOffItIgnoresTicksAndAPauseIsNoLongStep) {
  cadencer.Progress();
  cadencer.SetEnabled(false);
  clock += 10;
  cadencer.Progress();
  EXPECT_EQ(ticks.size(), 1u);
  cadencer.SetEnabled(true);
  cadencer.Progress();
  clock += 0.125;
  cadencer.Progress();
  ASSERT_EQ(ticks.size(), 3u);
  // After re-enabling, the first tick has delta 0 rather than the 10 seconds that passed while the
  // cadencer was switched off.
  EXPECT_EQ(ticks[1].delta, 0.0);
  EXPECT_EQ(ticks[2].delta, 0.125);
}

TEST_F(CadencerTest, AnExceptionInATickSwitchesItOffAndReachesTheHandler) {
  std::string reported;
  TGLCadencer* reportedBy = nullptr;
  cadencer.SetOnException([&](TGLCadencer& sender, std::exception_ptr error) {
    reportedBy = &sender;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported = e.what();
    }
  });
  throwOnTick = true;
  // With a handler set, Progress passes the exception to it and does not let it reach the caller.
  EXPECT_NO_THROW(cadencer.Progress());
  EXPECT_FALSE(cadencer.Enabled());
  EXPECT_EQ(reported, "tick failed");
  EXPECT_EQ(reportedBy, &cadencer);
  cadencer.Progress();
  EXPECT_EQ(ticks.size(), 1u) << "no more ticks once switched off";
}

TEST_F(CadencerTest, WithoutAHandlerTheExceptionPassesToTheDriver) {
  throwOnTick = true;
  // With no handler, the exception reaches the caller, and the cadencer is still left switched
  // off.
  EXPECT_THROW(cadencer.Progress(), std::runtime_error);
  EXPECT_FALSE(cadencer.Enabled());
}

TEST_F(CadencerTest, ATickFromInsideATickIsIgnored) {
  int depth = 0, calls = 0;
  cadencer.SetOnProgress([&](TGLCadencer& sender, double, double) {
    ++calls;
    ++depth;
    // The nested Progress returns without raising progress again, so two outer calls give calls ==
    // 2 and depth is back at 0.
    sender.Progress();
    --depth;
  });
  cadencer.Progress();
  cadencer.Progress();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(depth, 0);
}

}  // namespace
}  // namespace vx
