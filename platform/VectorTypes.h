// The geometric value types of the 3D platform. All components are 32-bit
// floats; matrices follow the row-vector convention (a point is transformed
// as v * M, translation in the last row).
#pragma once

#include <cstdint>
#include <type_traits>

namespace vx {

struct TAffineVector {
  float x = 0, y = 0, z = 0;
  constexpr float& operator[](int i) noexcept { return i == 0 ? x : i == 1 ? y : z; }
  constexpr float operator[](int i) const noexcept { return i == 0 ? x : i == 1 ? y : z; }
  friend constexpr bool operator==(const TAffineVector&, const TAffineVector&) = default;
};

struct TVector {
  float x = 0, y = 0, z = 0, w = 0;
  constexpr float& operator[](int i) noexcept { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  constexpr float operator[](int i) const noexcept { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
  friend constexpr bool operator==(const TVector&, const TVector&) = default;
};

struct TTexPoint {
  float s = 0, t = 0;
  friend constexpr bool operator==(const TTexPoint&, const TTexPoint&) = default;
};

// Imaginary part (x, y, z), real part w last; identity (0, 0, 0, 1).
struct TQuaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend constexpr bool operator==(const TQuaternion&, const TQuaternion&) = default;
};

// 4x4 matrix, rows of vectors.
struct TMatrix {
  TVector row[4];
  constexpr TVector& operator[](int i) noexcept { return row[i]; }
  constexpr const TVector& operator[](int i) const noexcept { return row[i]; }
  friend constexpr bool operator==(const TMatrix&, const TMatrix&) = default;
};

// 3x3 matrix, rows of affine vectors.
struct TAffineMatrix {
  TAffineVector row[3];
  constexpr TAffineVector& operator[](int i) noexcept { return row[i]; }
  constexpr const TAffineVector& operator[](int i) const noexcept { return row[i]; }
  friend constexpr bool operator==(const TAffineMatrix&, const TAffineMatrix&) = default;
};

inline constexpr TMatrix IdentityHmgMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr TAffineMatrix IdentityMatrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
inline constexpr TQuaternion IdentityQuaternion{0, 0, 0, 1};

static_assert(sizeof(TAffineVector) == 12 && std::is_trivially_copyable_v<TAffineVector>);
static_assert(sizeof(TVector) == 16 && std::is_trivially_copyable_v<TVector>);
static_assert(sizeof(TTexPoint) == 8 && std::is_trivially_copyable_v<TTexPoint>);
static_assert(sizeof(TQuaternion) == 16 && std::is_trivially_copyable_v<TQuaternion>);
static_assert(sizeof(TMatrix) == 64 && std::is_trivially_copyable_v<TMatrix>);

}  // namespace vx
