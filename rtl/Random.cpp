#include "rtl/Random.h"

namespace vx {

namespace {

// MT19937 on 32-bit words. The state is regenerated 624 words at a time in
// three plain loops without carried dependences, which the compiler turns
// into vector code; a draw is then a load and the tempering.
class MersenneTwister {
public:
  explicit MersenneTwister(uint32_t seed) noexcept { Seed(seed); }

  void Seed(uint32_t seed) noexcept {
    state_[0] = seed;
    for (uint32_t i = 1; i < kWords; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + i;
    next_ = kWords;
  }

  uint32_t Next() noexcept {
    if (next_ >= kWords) Regenerate();
    uint32_t y = state_[next_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
  }

private:
  static constexpr uint32_t kWords = 624, kShift = 397;

  static uint32_t Twist(uint32_t word, uint32_t nextWord, uint32_t far) noexcept {
    const uint32_t y = (word & 0x80000000u) | (nextWord & 0x7fffffffu);
    return far ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
  }

  void Regenerate() noexcept {
    uint32_t i = 0;
    for (; i < kWords - kShift; ++i) state_[i] = Twist(state_[i], state_[i + 1], state_[i + kShift]);
    for (; i < kWords - 1; ++i) state_[i] = Twist(state_[i], state_[i + 1], state_[i + kShift - kWords]);
    state_[kWords - 1] = Twist(state_[kWords - 1], state_[0], state_[kShift - 1]);
    next_ = 0;
  }

  uint32_t state_[kWords];
  uint32_t next_;
};

MersenneTwister& Generator() noexcept {
  static MersenneTwister generator(0u);
  return generator;
}

}  // namespace

uint32_t RandomUInt32() { return Generator().Next(); }

int32_t RandomInt(int32_t n) { return int32_t((uint64_t(RandomUInt32()) * uint64_t(uint32_t(n))) >> 32); }

double RandomFloat() { return double(RandomUInt32()) * 0x1p-32; }

void RandomRestart() { Generator().Seed(0u); }

}  // namespace vx
