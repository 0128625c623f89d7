// The process-wide pseudo-random generator: a 32-bit Mersenne Twister
// (MT19937, standard parameters and tempering), initialised from seed 0 on
// the first draw. Nothing in the program seeds it, so every run draws the
// same sequence. All code that draws random numbers shares this generator.
#pragma once

#include <cstdint>

namespace vx {

// The next 32-bit output.
uint32_t RandomUInt32();
// A value in [0, n) for n > 0: the high 32 bits of (next output) * n.
int32_t RandomInt(int32_t n);
// A value in [0, 1): the next output times 2^-32 (exact in double).
double RandomFloat();
// Puts the generator back to its state before the first draw (for tests).
void RandomRestart();

}  // namespace vx
