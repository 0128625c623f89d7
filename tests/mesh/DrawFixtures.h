// Helpers for the drawing tests of mesh objects and face groups.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "mesh/MeshObjectList.h"
#include "platform/GLMaterial.h"
#include "platform/RenderContextInfo.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/support/GLRecorder.h"

namespace vxtest {

// n colours (i / 10, 1 - i / 10, 0.5, 1) / n extra coordinates (i, -i, 0, 1).
void FillColors(vx::TVectorList& list, int n);
void FillExtra(vx::TVectorList& list, int n);

// A new vertex index list at the end of mesh's face groups.
vx::TFGVertexIndexList& AddIndexGroup(vx::TMeshObject& mesh, std::initializer_list<int32_t> indices,
                                      vx::FaceGroupMode mode = vx::FaceGroupMode::Triangles);

// The names of the recorded calls, in order.
std::vector<std::string> CallNames(const TGLRecorder& recorder);

// A material that asks for `extraPasses` more passes, or raises when applied.
class TPassShader : public vx::TGLShader {
public:
  explicit TPassShader(int extraPasses = 1, bool raiseOnApply = false)
      : extraPasses_(extraPasses), raiseOnApply_(raiseOnApply) {}
  void Apply(vx::TRenderContextInfo&, vx::TGLMaterial&) override;
  bool UnApply(vx::TRenderContextInfo&, vx::TGLMaterial&) override;
  int Applications() const noexcept { return applications_; }

private:
  int extraPasses_;
  bool raiseOnApply_;
  int applications_ = 0;
  int passesLeft_ = 0;
};

// Drawing against the recording context, with a render context record on
// its state cache.
class RecordedDraw : public ::testing::Test {
protected:
  RecordedDraw() { rci.StateCache = &fake.StateCache(); }

  std::vector<std::string> Lines() const { return fake.Lines(); }
  std::vector<std::string> Lines(std::initializer_list<std::string_view> names) const { return fake.Lines(names); }
  int Count(std::string_view name) { return fake.Recorder().Count(name); }
  void NoBufferObjects() { fake.GL().ARB_vertex_buffer_object = false; }

  TRecordingGLContext fake;
  vx::TRenderContextInfo rci{};
};

}  // namespace vxtest
