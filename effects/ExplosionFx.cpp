#include "effects/ExplosionFx.h"

#include <numbers>
#include <string>

#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLEntryPoints.h"
#include "platform/GLStateCache.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "rtl/LargeBlocks.h"
#include "rtl/Random.h"

namespace vx {

VX_DEFINE_CLASS(TGLBExplosionFX, TGLObjectPreEffect)

namespace {

// Largest turn of a face's own direction, and of a face per step, in degrees.
constexpr double kMaxDirectionTurn = 45;
constexpr double kMaxSpinPerStep = 3;

// A random angle in [0, maxDegrees) degrees, in radians. The product is
// formed in double and rounded once.
float RandomRadians(double maxDegrees) { return float(RandomFloat() * maxDegrees * (std::numbers::pi / 180)); }

bool IsNullVector(const TVector& v) noexcept { return v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0; }

// The unit vector perpendicular to the face p1 p2 p3 that points against
// the right-hand normal of that corner order, turned by less than 45
// degrees about a random coordinate axis. Null for a degenerate face.
TAffineVector RandomFaceDirection(const TAffineVector& p1, const TAffineVector& p2, const TAffineVector& p3) {
  const TAffineVector a = VectorNormalize(VectorSubtract(p2, p1));
  const TAffineVector b = VectorNormalize(VectorSubtract(p2, p3));
  const TAffineVector n = VectorCrossProduct(a, b);
  const int axis = RandomInt(3);
  const float angle = RandomRadians(kMaxDirectionTurn);
  return VectorNormalize(RotateVectorAboutAxis(n, axis, angle));
}

TAffineVector FaceCentre(const TAffineVector& p1, const TAffineVector& p2, const TAffineVector& p3) noexcept {
  return {float((double(p2.x) + p1.x + p3.x) / 3.0),  //
          float((double(p2.y) + p1.y + p3.y) / 3.0),  //
          float((double(p2.z) + p1.z + p3.z) / 3.0)};
}

// The turn of one step: about x first, then y, then z (row vectors). Its
// translation row is (0, 0, 0), so the upper-left 3x3 part is all of it.
//
// It is the product RotationMatrixX(x) * RotationMatrixY(y) *
// RotationMatrixZ(z) of two 4x4 matrix products (MatrixMultiply4) with the
// terms that are zero in every rotation left out. Each entry of a product
// is a double sum that starts at +0 and adds the exact products of float
// entries in order, rounded to float once. For finite spins, adding a zero
// term changes no such sum (a sum that starts at +0 is never -0), so the
// shorter sums give the same bits, and a capture a fraction of the time.
TAffineMatrix FaceTurn(const TAffineVector& spin) noexcept {
  float sx, cx, sy, cy, sz, cz;
  SinCos(spin.x, sx, cx);
  SinCos(spin.y, sy, cy);
  SinCos(spin.z, sz, cz);
  const auto product = [](float a, float b) { return double(a) * double(b); };
  // X * Y, rows 0 to 2 (their fourth entries are 0).
  const float xy[3][3] = {
      {float(0.0 + cy), 0.0f, float(0.0 + double(-sy))},
      {float(0.0 + product(sx, sy)), float(0.0 + cx), float(0.0 + product(sx, cy))},
      {float(0.0 + product(cx, sy)), float(0.0 + double(-sx)), float(0.0 + product(cx, cy))},
  };
  // (X * Y) * Z.
  TAffineMatrix turn;
  for (int i = 0; i < 3; ++i)
    turn[i] = {float((0.0 + product(xy[i][0], cz)) + product(xy[i][1], -sz)),
               float((0.0 + product(xy[i][0], sz)) + product(xy[i][1], cz)),  //
               float(0.0 + double(xy[i][2]))};
  return turn;
}

// (x, y, z, 1) * M for a turn M, as the 4x4 point transform computes it:
// the zero translation is added too, which makes a -0 sum +0.
TAffineVector TurnPoint(const TAffineVector& v, const TAffineMatrix& n) noexcept {
  const double x = v.x, y = v.y, z = v.z;
  return {float(x * n[0].x + y * n[1].x + z * n[2].x + 0.0),  //
          float(x * n[0].y + y * n[1].y + z * n[2].y + 0.0),  //
          float(x * n[0].z + y * n[1].z + z * n[2].z + 0.0)};
}

}  // namespace

TGLBExplosionFX::TGLBExplosionFX(TXCollection* owner)
    : TGLObjectPreEffect(owner),
      triangleVertices_(std::make_unique<TAffineVectorList>()),
      direction_(this, {0, 0, 0, 0}, TGLCoordinatesStyle::Point) {}

TGLBExplosionFX::~TGLBExplosionFX() = default;

void TGLBExplosionFX::SetDirection(TGLCoordinates3& value) {
  value.NormalizeAndNotify();
  direction_.CopyFrom(&value);
}

void TGLBExplosionFX::ResetState() {
  exploding_ = false;
  stepCounter_ = 0;
  triangleVertices_->Clear();
  faceSpins_.Clear();
  faceDirections_.Clear();
  faceCentres_.Clear();
  faceTurns_ = {};
  faceCount_ = 0;
}

void TGLBExplosionFX::CaptureTriangles() {
  TGLBaseSceneObject* owner = OwnerSceneObject();
  if (!owner || !owner->Is<TGLBaseMesh>()) {
    exploding_ = false;
    return;
  }
  TMeshObjectList& meshObjects = static_cast<TGLBaseMesh*>(owner)->MeshObjects();
  // The face count covers only faces that every per-face list holds: it is
  // set once they are all filled, so a capture cut short by an error leaves
  // nothing for the step to read past.
  faceCount_ = 0;
  triangleVertices_ = meshObjects.ExtractTriangles();
  const int32_t faces = triangleVertices_->Count() / 3;
  // The per-face lists describe this capture's faces only, also when the
  // effect still held faces of an earlier one.
  const auto allocate = [faces](TAffineVectorList& list) {
    list.ResetCount();
    list.SetCapacity(faces);
    return list.AppendUnwrittenItems(faces);
  };
  TAffineVector* directions = allocate(faceDirections_);
  TAffineVector* centres = allocate(faceCentres_);
  TAffineVector* spins = allocate(faceSpins_);
  faceTurns_.clear();
  faceTurns_.reserve(size_t(faces));
  AdviseLargeBlock(faceTurns_.data(), faceTurns_.capacity() * sizeof(TAffineMatrix));
  // Nothing below raises: every item of the per-face lists is written
  // before the face count says they hold anything.
  const bool ownDirections = IsNullVector(direction_.AsVector());
  const TAffineVector commonDirection = direction_.AsAffineVector();
  const TAffineVector* corners = triangleVertices_->List();
  for (int32_t i = 0; i < faces; ++i) {
    const TAffineVector& p1 = corners[3 * i];
    const TAffineVector& p2 = corners[3 * i + 1];
    const TAffineVector& p3 = corners[3 * i + 2];
    // The draws of one face, in order: its direction's turn (when faces
    // fly their own ways), then its spin about x, y and z.
    directions[i] = ownDirections ? RandomFaceDirection(p1, p2, p3) : commonDirection;
    centres[i] = FaceCentre(p1, p2, p3);
    const float x = RandomRadians(kMaxSpinPerStep);
    const float y = RandomRadians(kMaxSpinPerStep);
    const float z = RandomRadians(kMaxSpinPerStep);
    spins[i] = {x, y, z};
    faceTurns_.push_back(FaceTurn(spins[i]));
  }
  faceCount_ = faces;
  meshObjects.Clear();
  owner->NotifyStructureChange();
}

void TGLBExplosionFX::RenderHook(TRenderContextInfo& rci) {
  if (!exploding_) return;
  if (triangleVertices_->Count() == 0) {
    CaptureTriangles();
    if (!exploding_) return;
  }
  rci.StateCache->DisableCap(GL_CULL_FACE);
  StepAndDrawFaces();
  rci.StateCache->EnableCap(GL_CULL_FACE);
  if (maxSteps_ != 0) CountStep();
}

// Every face turned about its centre, moved by its direction times Speed,
// stored back and drawn with its direction as the normal. Allocates nothing.
void TGLBExplosionFX::StepAndDrawFaces() {
  const TGLEntryPoints& gl = CurrentGLEntryPoints();
  const auto normal3f = gl.glNormal3f;
  const auto vertex3f = gl.glVertex3f;
  TAffineVector* corners = triangleVertices_->List();
  const TAffineMatrix* turns = faceTurns_.data();
  const TAffineVector* directions = faceDirections_.List();
  TAffineVector* centres = faceCentres_.List();
  const float speed = speed_;

  gl.glBegin(GL_TRIANGLES);
  for (int32_t i = 0; i < faceCount_; ++i) {
    TAffineVector* face = corners + 3 * i;
    const TAffineMatrix& turn = turns[i];
    const TAffineVector centre = centres[i];
    const TAffineVector direction = directions[i];
    normal3f(direction.x, direction.y, direction.z);
    const TAffineVector move = VectorScale(direction, speed);
    for (int k = 0; k < 3; ++k)
      face[k] = VectorAdd(VectorAdd(TurnPoint(VectorSubtract(face[k], centre), turn), centre), move);
    centres[i] = VectorAdd(centre, move);
    for (int k = 0; k < 3; ++k) vertex3f(face[k].x, face[k].y, face[k].z);
  }
  gl.glEnd();
}

void TGLBExplosionFX::CountStep() noexcept {
  // Counted on past MaxSteps when switched on again; wraps like a 32-bit
  // register rather than overflowing.
  stepCounter_ = int32_t(uint32_t(stepCounter_) + 1u);
  if (stepCounter_ == maxSteps_) exploding_ = false;
}

TGLBExplosionFX& ExplosionEffectAt(const TXCollection& effects, int32_t index) {
  TXCollectionItem* item = effects.Item(index);
  if (!item->Is<TGLBExplosionFX>())
    throw EInvalidCast("Effect " + std::to_string(index) + " is a " + item->ClassName() + ", not a " +
                       TGLBExplosionFX::StaticClass().name);
  return static_cast<TGLBExplosionFX&>(*item);
}

void InitializeExplosionFx() { RegisterCollectionItemClass(CollectionItemClassOf<TGLBExplosionFX>()); }

void FinalizeExplosionFx() noexcept { UnregisterCollectionItemClass(CollectionItemClassOf<TGLBExplosionFX>()); }

}  // namespace vx
