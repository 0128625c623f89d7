// A set of the flags of an enumeration whose values are single bits, held
// in the enumeration's underlying integer.
#pragma once

#include <initializer_list>
#include <type_traits>

namespace vx {

template <class Flag>
class TFlagSet {
public:
  using Bits = std::underlying_type_t<Flag>;

  constexpr TFlagSet() noexcept = default;
  constexpr TFlagSet(std::initializer_list<Flag> flags) noexcept {
    for (Flag flag : flags) bits_ |= Bits(flag);
  }
  static constexpr TFlagSet FromBits(Bits bits) noexcept {
    TFlagSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr bool Contains(Flag flag) const noexcept { return (bits_ & Bits(flag)) != 0; }
  constexpr bool Empty() const noexcept { return bits_ == 0; }
  constexpr Bits AsBits() const noexcept { return bits_; }
  constexpr TFlagSet With(Flag flag) const noexcept { return FromBits(Bits(bits_ | Bits(flag))); }
  friend constexpr bool operator==(TFlagSet, TFlagSet) noexcept = default;

private:
  Bits bits_ = 0;
};

}  // namespace vx
