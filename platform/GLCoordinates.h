// Coordinates objects: four 32-bit floats (x, y, z, w) owned by an object,
// which is told of every change.
//
// The style decides what a whole-vector setter does with w: a point forces
// w to 1, a vector forces w to 0, an unknown style keeps the w given (or
// the current one when only x, y and z are given). Component setters and
// copies from another coordinates object keep every value as written.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/VectorTypes.h"
#include "rtl/Classes.h"

namespace vx {

enum class TGLCoordinatesStyle : uint8_t { Unknown, Point, Vector };

class TGLCoordinates3 : public TPersistent {
  VX_CLASS(TGLCoordinates3)
public:
  using TChangeEvent = std::function<void(TGLCoordinates3& sender)>;

  // `owner` is a back-link only; `initial` is taken as it is, w included.
  TGLCoordinates3(TObject* owner, const TVector& initial, TGLCoordinatesStyle style);

  TObject* Owner() const noexcept { return owner_; }
  TGLCoordinatesStyle Style() const noexcept { return style_; }
  // Called after every change of the values (and by NotifyChange).
  void SetOnChange(TChangeEvent handler) { onChange_ = std::move(handler); }

  float X() const noexcept { return value_.x; }
  float Y() const noexcept { return value_.y; }
  float Z() const noexcept { return value_.z; }
  float W() const noexcept { return value_.w; }
  void SetX(float x);
  void SetY(float y);
  void SetZ(float z);
  void SetW(float w);

  const TVector& AsVector() const noexcept { return value_; }
  TAffineVector AsAffineVector() const noexcept { return {value_.x, value_.y, value_.z}; }
  // Whole-vector setters: w follows the style.
  void SetAsVector(const TVector& value);
  void SetAsAffineVector(const TAffineVector& value);
  void SetCoordinates(float x, float y, float z) { SetAsAffineVector({x, y, z}); }

  // x, y and z scaled to unit length (left alone when all are 0), w := 0,
  // then the owner is told.
  void NormalizeAndNotify();
  void NotifyChange();

  // Copies the four values of another coordinates object as they are.
  void CopyFrom(const TPersistent* source) override;

private:
  void Store(const TVector& value);
  float StyleW(float given) const noexcept;

  TObject* owner_;
  TVector value_;
  TGLCoordinatesStyle style_;
  TChangeEvent onChange_;
};

}  // namespace vx
