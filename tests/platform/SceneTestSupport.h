// Helpers shared by the scene graph tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "platform/GLMaterial.h"
#include "platform/VectorTypes.h"

namespace vxtest {

// Compares all four components against an absolute tolerance. The test is written as a negated <=,
// so a NaN component also fails.
inline ::testing::AssertionResult VectorNear(const vx::TVector& actual, const vx::TVector& expected,
                                             float tolerance = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
      return ::testing::AssertionFailure()
             << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ") is not ("
             << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult MatrixNear(const vx::TMatrix& actual, const vx::TMatrix& expected,
                                             float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    if (auto row = VectorNear(actual[r], expected[r], tolerance); !row) return row << " in row " << r;
  return ::testing::AssertionSuccess();
}

// A material shader that asks for one more pass, once per application.
class TTwoPassShader : public vx::TGLShader {
public:
  // Apply re-arms the extra pass, so each application of the material gives exactly one more pass.
  void Apply(vx::TRenderContextInfo&, vx::TGLMaterial&) override { secondPassDone_ = false; }
  // The first UnApply after Apply returns true to ask for a second pass; the next returns false to
  // end.
  bool UnApply(vx::TRenderContextInfo&, vx::TGLMaterial&) override {
    if (secondPassDone_) return false;
    secondPassDone_ = true;
    return true;
  }

private:
  bool secondPassDone_ = false;
};

}  // namespace vxtest
