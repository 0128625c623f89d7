#include "rtl/Random.h"

#include <random>

namespace vx {

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator(0u);
  return generator;
}
}  // namespace

uint32_t RandomUInt32() { return uint32_t(Generator()()); }

int32_t RandomInt(int32_t n) { return int32_t((uint64_t(RandomUInt32()) * uint64_t(uint32_t(n))) >> 32); }

double RandomFloat() { return double(RandomUInt32()) * 0x1p-32; }

void RandomRestart() { Generator().seed(0u); }

}  // namespace vx
