/*
 * Builds the shared inputs of the drawing tests: colour and extra-coordinate lists whose values
 * follow the index, index groups appended to a mesh's face groups, the names of recorded calls in
 * order, and a shader that asks for a set number of extra passes.
 */
#include "tests/mesh/DrawFixtures.h"

#include "rtl/Exceptions.h"

namespace vxtest {

using namespace vx;

void FillColors(TVectorList& list, int n) {
  list.Clear();
  // With n = 3 the colours are (0, 1, 0.5, 1), (0.1, 0.9, 0.5, 1) and (0.2, 0.8, 0.5, 1).
  for (int i = 0; i < n; ++i) list.Add(TVector{float(i) / 10, 1 - float(i) / 10, 0.5f, 1});
}

void FillExtra(TVectorList& list, int n) {
  list.Clear();
  for (int i = 0; i < n; ++i) list.Add(TVector{float(i), -float(i), 0, 1});
}

TFGVertexIndexList& AddIndexGroup(TMeshObject& mesh, std::initializer_list<int32_t> indices, FaceGroupMode mode) {
  auto* group = new TFGVertexIndexList(&mesh.FaceGroups());
  Fill(group->VertexIndices(), indices);
  group->SetMode(mode);
  return *group;
}

std::vector<std::string> CallNames(const TGLRecorder& recorder) {
  std::vector<std::string> names;
  for (const TGLCall& call : recorder.Calls()) names.push_back(call.name);
  return names;
}

void TPassShader::Apply(TRenderContextInfo&, TGLMaterial&) {
  if (raiseOnApply_) throw Exception("shader failed");
  ++applications_;
  // Each Apply resets the pass counter, so UnApply then returns true extraPasses_ times before it
  // returns false.
  passesLeft_ = extraPasses_;
}

bool TPassShader::UnApply(TRenderContextInfo&, TGLMaterial&) {
  if (passesLeft_ == 0) return false;
  --passesLeft_;
  return true;
}

}  // namespace vxtest
