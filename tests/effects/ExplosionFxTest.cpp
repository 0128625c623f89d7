/*
 * Checks TGLBExplosionFX against an expected capture that is computed independently.
 * ReferenceRandom and the vector helpers recompute each face's direction, centre and spin from
 * MT19937 seeded with 0, and StepOf reproduces one frame of turning and moving. The fixture owns a
 * mesh that records its structure changes and holds the effect in its effects collection. It
 * drives frames by calling RenderHook with a recording GL context. Every test depends on
 * RandomRestart in SetUp and TearDown: the comparisons of RandomUInt32 against the reference only
 * hold when the shared sequence starts where the reference does.
 */
#include "effects/ExplosionFx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "effects/EffectsUnits.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/SceneGraph.h"
#include "platform/VectorGeometry.h"
#include "rtl/Exceptions.h"
#include "rtl/Random.h"
#include "tests/mesh/MeshFixtures.h"
#include "tests/platform/StoredCollections.h"
#include "tests/support/Bytes.h"
#include "tests/support/GLRecorder.h"

namespace {

using namespace vx;
using Lines = std::vector<std::string>;

// ------------------------------------------------------------------ reference
//
// The capture as defined, computed here on its own: MT19937 from seed 0,
// RandomInt(n) = high 32 bits of d * n, RandomFloat = d * 2^-32, and the
// face formulas with every vector result rounded to 32-bit floats (sums and
// products of several terms formed in double).

class ReferenceRandom {
public:
  // The high 32 bits of draw × n lie in [0, n). For example, a draw of 0x80000000 with n = 3 gives
  // (0x80000000 × 3) >> 32 = 1.
  int32_t Int(int32_t n) { return int32_t((uint64_t(mt_()) * uint64_t(n)) >> 32); }
  // Maps a 32-bit draw into [0, 1); a draw of 0x80000000 gives 0.5.
  double Float() { return double(mt_()) * 0x1p-32; }
  uint32_t Next() { return uint32_t(mt_()); }

private:
  // Seeded with 0; a fresh ReferenceRandom therefore replays the sequence from its start, which is
  // why each test builds a new one.
  std::mt19937 mt_{0u};
};

// The product is formed in double and rounded to float once. For example, 0.5 with 45 degrees
// gives 22.5 degrees, about 0.3927 rad.
float Radians(double randomFloat, double maxDegrees) {
  return float(randomFloat * maxDegrees * (std::numbers::pi / 180));
}

TAffineVector Minus(const TAffineVector& a, const TAffineVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A zero vector is returned unchanged, so a degenerate face keeps a null normal instead of
// dividing by zero. The squared length is rounded to float before the square root, matching the
// 32-bit rounding rule above.
TAffineVector Unit(const TAffineVector& v) {
  const float squares = float(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
  if (squares == 0) return v;
  const float k = float(1 / std::sqrt(double(squares)));
  return {v.x * k, v.y * k, v.z * k};
}

TAffineVector Cross(const TAffineVector& a, const TAffineVector& b) {
  return {float(double(a.y) * b.z - double(a.z) * b.y), float(double(a.z) * b.x - double(a.x) * b.z),
          float(double(a.x) * b.y - double(a.y) * b.x)};
}

// Axis 0 turns about x and axis 1 about y; any other value turns about z. Cos and sin are rounded
// to float before use, and the component on the axis is kept as it is.
TAffineVector Turned(const TAffineVector& v, int axis, float angle) {
  const double c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
  const double x = v.x, y = v.y, z = v.z;
  switch (axis) {
    case 0: return {v.x, float(c * y + s * z), float(c * z - s * y)};
    case 1: return {float(c * x - s * z), v.y, float(s * x + c * z)};
    default: return {float(c * x + s * y), float(c * y - s * x), v.z};
  }
}

struct Face {
  TAffineVector corners[3];
};

struct ExpectedFace {
  TAffineVector direction, centre, spin;
};

// Draws in a fixed order. Without a common direction it draws the axis (Int(3)), then the turn
// angle, then three spins, five draws in all; with a common direction it draws only the three
// spins. For kFaces[0], unit(p2-p1) = (1,0,0) and unit(p2-p3) = (0.707,-0.707,0), so the normal is
// (0,0,-0.707), pointing along -z before it is turned and made unit.
ExpectedFace CaptureOf(const Face& f, ReferenceRandom& random, const TAffineVector* commonDirection = nullptr) {
  const TAffineVector &p1 = f.corners[0], &p2 = f.corners[1], &p3 = f.corners[2];
  ExpectedFace e;
  if (commonDirection) {
    e.direction = *commonDirection;
  } else {
    const TAffineVector n = Cross(Unit(Minus(p2, p1)), Unit(Minus(p2, p3)));
    const int axis = random.Int(3);
    const float angle = Radians(random.Float(), 45);
    e.direction = Unit(Turned(n, axis, angle));
  }
  // The corners are summed in double in the order p2, p1, p3 and rounded once, which fixes the
  // exact float that ExpectSameVector compares.
  for (int k = 0; k < 3; ++k) e.centre[k] = float((double(p2[k]) + p1[k] + p3[k]) / 3.0);
  // Each spin angle lies between 0 and 3 degrees, in radians.
  const float x = Radians(random.Float(), 3);
  const float y = Radians(random.Float(), 3);
  const float z = Radians(random.Float(), 3);
  e.spin = {x, y, z};
  return e;
}

// One step of a face: turned about its centre (x, then y, then z), then
// moved by direction * speed.
Face StepOf(const Face& f, const ExpectedFace& e, float speed) {
  const TMatrix m = MatrixMultiply4(MatrixMultiply4(RotationMatrixX(e.spin.x), RotationMatrixY(e.spin.y)),
                                    RotationMatrixZ(e.spin.z));
  const TAffineVector move = VectorScale(e.direction, speed);
  Face r;
  for (int k = 0; k < 3; ++k)
    r.corners[k] = VectorAdd(VectorAdd(TransformPoint3(VectorSubtract(f.corners[k], e.centre), m), e.centre), move);
  return r;
}

// -------------------------------------------------------------------- fixture

// A mesh that remembers how many mesh objects it held at each structure
// change.
class TObservedMesh : public TGLBaseMesh {
public:
  // One entry per NotifyStructureChange. {0} means the owner was already empty when it was told.
  std::vector<int32_t> objectsAtStructureChange;
  void NotifyStructureChange() override {
    objectsAtStructureChange.push_back(MeshObjects().Count());
    // The base handling still runs, so the mesh behaves as an ordinary one apart from the
    // recording.
    TGLBaseMesh::NotifyStructureChange();
  }
};

// Three faces from three mesh objects; an invisible object in between
// gives none.
const std::vector<Face> kFaces = {
    {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    {{{0.3f, -1.2f, 2.5f}, {1.7f, 0.4f, -0.9f}, {-2.2f, 1.1f, 0.6f}}},
    {{{5, 5, 5}, {6, 5.5f, 4}, {4.5f, 7, 5.25f}}},
};

class ExplosionFx : public ::testing::Test {
protected:
  // The effect is created with the mesh's effects collection as its owner, so the mesh is the
  // effect's owner scene object.
  void SetUp() override {
    RandomRestart();
    rci.StateCache = &gl.StateCache();
    fx = new TGLBExplosionFX(&mesh.Effects());
  }
  void TearDown() override { RandomRestart(); }

  // Each face becomes one vertex triple in Triangles mode; an invisible object is still added and
  // later cleared by the capture.
  void AddObject(const std::vector<Face>& faces, bool visible = true) {
    auto* object = new TMeshObject(&mesh.MeshObjects());
    object->SetMode(MeshObjectMode::Triangles);
    object->SetVisible(visible);
    for (const Face& f : faces) object->Vertices().AddTriple(f.corners[0], f.corners[1], f.corners[2]);
  }
  void AddKnownMesh() {
    AddObject({kFaces[0], kFaces[1]});
    // The invisible object sits between the two visible ones, so the captured faces are still
    // kFaces[0], kFaces[1] and kFaces[2] in that order.
    AddObject({{{{9, 9, 9}, {8, 9, 9}, {9, 8, 9}}}}, false);
    AddObject({kFaces[2]});
  }
  // Calls the effect's render hook directly, without the mesh drawing itself afterwards.
  void Frame() { fx->RenderHook(rci); }

  // Reads the flat vertex list three corners per face, in capture order.
  std::vector<Face> FacesOf(const TGLBExplosionFX& effect) const {
    std::vector<Face> faces(size_t(effect.FaceCount()));
    for (size_t i = 0; i < faces.size(); ++i)
      for (int k = 0; k < 3; ++k) faces[i].corners[k] = effect.TriangleVertices().Get(int32_t(3 * i) + k);
    return faces;
  }

  vxtest::TRecordingGLContext gl;
  TRenderContextInfo rci{};
  TObservedMesh mesh;
  TGLBExplosionFX* fx = nullptr;  // owned by mesh's effects
};

// Exact equality holds because the reference applies the same float roundings.
void ExpectSameVector(const TAffineVector& actual, const TAffineVector& expected, const std::string& what) {
  EXPECT_EQ(actual.x, expected.x) << what;
  EXPECT_EQ(actual.y, expected.y) << what;
  EXPECT_EQ(actual.z, expected.z) << what;
}

// The count ASSERTs stop the test before Get could index past a shorter list.
void ExpectFacesCaptured(const TGLBExplosionFX& fx, const std::vector<ExpectedFace>& expected) {
  ASSERT_EQ(fx.FaceCount(), int32_t(expected.size()));
  ASSERT_EQ(fx.FaceDirections().Count(), fx.FaceCount());
  ASSERT_EQ(fx.FaceCentres().Count(), fx.FaceCount());
  ASSERT_EQ(fx.FaceSpins().Count(), fx.FaceCount());
  for (int32_t i = 0; i < fx.FaceCount(); ++i) {
    const std::string face = "face " + std::to_string(i);
    ExpectSameVector(fx.FaceDirections().Get(i), expected[size_t(i)].direction, face + " direction");
    ExpectSameVector(fx.FaceCentres().Get(i), expected[size_t(i)].centre, face + " centre");
    ExpectSameVector(fx.FaceSpins().Get(i), expected[size_t(i)].spin, face + " spin");
  }
}

// ------------------------------------------------------------------- capture

TEST_F(ExplosionFx, StartsIdleWithNothingSet) {
  EXPECT_FALSE(fx->Exploding());
  EXPECT_EQ(fx->Speed(), 0.0f);
  EXPECT_EQ(fx->MaxSteps(), 0);
  EXPECT_EQ(fx->StepCounter(), 0);
  EXPECT_EQ(fx->FaceCount(), 0);
  EXPECT_EQ(fx->Direction().AsVector(), (TVector{0, 0, 0, 0}));
  EXPECT_EQ(fx->KindName(), "ExplosionFx");
  EXPECT_EQ(fx->KindDescription(), "Explosion FX");
  EXPECT_EQ(mesh.Effects().Count(), 1);
}

TEST_F(ExplosionFx, CaptureGivesEachFaceItsDirectionCentreAndSpinsFromTheSharedGenerator) {
  AddKnownMesh();
  fx->CaptureTriangles();

  ReferenceRandom random;
  std::vector<ExpectedFace> expected;
  for (const Face& f : kFaces) expected.push_back(CaptureOf(f, random));
  ExpectFacesCaptured(*fx, expected);
  EXPECT_EQ(fx->TriangleVertices().Count(), 9);
  // Five draws per face, no more: the shared sequence goes on from there.
  EXPECT_EQ(RandomUInt32(), random.Next());
  // The owner was emptied, then told.
  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
  // One notification, given after all three objects were removed.
  EXPECT_EQ(mesh.objectsAtStructureChange, std::vector<int32_t>{0});
}

// The normal of kFaces[0] points along -z, and it is turned by less than 45 degrees. Its z must
// therefore stay below -cos 45 degrees, about -0.707.
TEST_F(ExplosionFx, ARandomDirectionPointsAgainstTheRightHandNormalTurnedByLessThan45Degrees) {
  AddObject({kFaces[0]});  // counter-clockwise seen from +z
  fx->CaptureTriangles();
  const TAffineVector d = fx->FaceDirections().Get(0);
  EXPECT_NEAR(VectorNorm(d), 1.0f, 1e-6f);
  EXPECT_LT(d.z, -std::cos(std::numbers::pi / 4));
}

TEST_F(ExplosionFx, SetDirectionNormalisesTheGivenObjectToo) {
  // Given as a point with w 1. SetDirection writes the normalised direction, with w 0, back into
  // this object as well as the effect's own.
  TGLCoordinates3 given(nullptr, {0, 0, 2, 1}, TGLCoordinatesStyle::Point);
  fx->SetDirection(given);
  EXPECT_EQ(given.AsVector(), (TVector{0, 0, 1, 0}));
  EXPECT_EQ(fx->Direction().AsVector(), (TVector{0, 0, 1, 0}));
}

// Any Direction but (0, 0, 0, 0) is every face's direction, and the capture
// draws only the three spins per face. Set as a whole vector, a null
// direction gets w 1 (a point) and so leaves every face without one.
TEST_F(ExplosionFx, ACommonDirectionDrawsOnlyTheSpins) {
  struct Case {
    const char* name;
    TVector set;
    bool throughSetDirection;
    TAffineVector common;
  };
  // Only the first case yields a non-null common direction, (0,0,1). The other two leave x, y and
  // z at zero with a nonzero w, so every face gets (0,0,0) and the capture still draws only the
  // spins.
  for (const Case& c : {Case{"SetDirection (0, 0, 2)", {0, 0, 2, 1}, true, {0, 0, 1}},
                        Case{"Direction().SetAsVector (0, 0, 0, 0)", {0, 0, 0, 0}, false, {0, 0, 0}},
                        Case{"Direction().SetW (2)", {0, 0, 0, 2}, false, {0, 0, 0}}}) {
    SCOPED_TRACE(c.name);
    RandomRestart();
    // A fresh effect for each case, so one case's direction cannot carry into the next.
    delete fx;
    fx = new TGLBExplosionFX(&mesh.Effects());
    // The mesh is refilled each time because the previous capture emptied it.
    AddKnownMesh();
    if (c.throughSetDirection) {
      TGLCoordinates3 given(nullptr, c.set, TGLCoordinatesStyle::Point);
      fx->SetDirection(given);
    } else if (c.set.w == 0) {
      fx->Direction().SetAsVector(c.set);
      // Setting an all-zero vector as a whole gives w 1.
      EXPECT_EQ(fx->Direction().W(), 1.0f);
    } else {
      fx->Direction().SetW(c.set.w);
    }
    fx->CaptureTriangles();
    ReferenceRandom random;
    std::vector<ExpectedFace> expected;
    for (const Face& f : kFaces) expected.push_back(CaptureOf(f, random, &c.common));
    ExpectFacesCaptured(*fx, expected);
    EXPECT_EQ(RandomUInt32(), random.Next());
  }
}

// Each of these faces has a zero cross product, so its direction stays (0,0,0). Its centre
// therefore stays put even at speed 1.
TEST_F(ExplosionFx, ADegenerateFaceHasANullDirectionAndTurnsInPlace) {
  const std::vector<Face> degenerate = {
      {{{1, 2, 3}, {1, 2, 3}, {4, 0, 1}}},     // two equal corners
      {{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},     // corners on one line
      {{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}},     // a point
  };
  AddObject(degenerate);
  fx->SetSpeed(1);
  fx->SetExploding(true);
  Frame();

  ReferenceRandom random;
  for (int32_t i = 0; i < 3; ++i) {
    // Run only to consume five draws per face, as the effect does, so each later face's expected
    // values line up.
    const ExpectedFace e = CaptureOf(degenerate[size_t(i)], random);
    ExpectSameVector(fx->FaceDirections().Get(i), {0, 0, 0}, "direction");
    ExpectSameVector(fx->FaceCentres().Get(i), e.centre, "centre after a step");
  }
  // Still five draws per face.
  EXPECT_EQ(RandomUInt32(), random.Next());
}

// A second capture replaces the per-face lists instead of appending to them.
TEST_F(ExplosionFx, ADirectCaptureOnAnEffectHoldingFacesKeepsThePerFaceListsAligned) {
  AddKnownMesh();
  fx->CaptureTriangles();
  ASSERT_EQ(fx->FaceCount(), 3);

  AddObject({kFaces[2]});  // the owner holds a mesh again: one face
  fx->CaptureTriangles();
  EXPECT_EQ(fx->FaceCount(), 1);
  EXPECT_EQ(fx->FaceDirections().Count(), 1);
  EXPECT_EQ(fx->FaceCentres().Count(), 1);
  EXPECT_EQ(fx->FaceSpins().Count(), 1);
  // The centre uses no draws, so a throwaway generator is enough.
  ReferenceRandom unused;
  ExpectSameVector(fx->FaceCentres().Get(0), CaptureOf(kFaces[2], unused).centre, "centre of the new face");
}

// --------------------------------------------------------------------- frames

TEST_F(ExplosionFx, TheCaptureFrameEmptiesTheOwnerAndDrawsTheFacesOneStepOn) {
  AddKnownMesh();
  fx->SetSpeed(0.5f);
  fx->SetExploding(true);
  Frame();

  EXPECT_EQ(mesh.MeshObjects().Count(), 0);
  EXPECT_EQ(mesh.objectsAtStructureChange, std::vector<int32_t>{0});
  ReferenceRandom random;
  for (size_t i = 0; i < kFaces.size(); ++i) {
    const ExpectedFace e = CaptureOf(kFaces[i], random);
    const Face moved = StepOf(kFaces[i], e, 0.5f);
    for (int k = 0; k < 3; ++k)
      ExpectSameVector(fx->TriangleVertices().Get(int32_t(3 * i) + k), moved.corners[k], "corner after one step");
    // After one frame each centre has moved by direction × speed, here × 0.5.
    ExpectSameVector(fx->FaceCentres().Get(int32_t(i)), VectorAdd(e.centre, VectorScale(e.direction, 0.5f)),
                     "centre after one step");
  }
  EXPECT_TRUE(fx->Exploding());
  // With MaxSteps 0 the counter stays at 0.
  EXPECT_EQ(fx->StepCounter(), 0) << "no step limit, no counting";
}

TEST_F(ExplosionFx, EveryFrameTurnsEachFaceOnceMoreAboutItsMovedCentre) {
  AddObject({kFaces[1]});
  fx->SetSpeed(2);
  fx->SetExploding(true);
  Frame();
  ReferenceRandom random;
  ExpectedFace e = CaptureOf(kFaces[1], random);
  Face expected = StepOf(kFaces[1], e, 2);
  // Frames 2 to 4 advance the centre before each step because every frame turns about the
  // already-moved centre; with the first frame that makes four steps.
  for (int frame = 2; frame <= 4; ++frame) {
    e.centre = VectorAdd(e.centre, VectorScale(e.direction, 2));
    expected = StepOf(expected, e, 2);
    Frame();
  }
  const Face actual = FacesOf(*fx)[0];
  for (int k = 0; k < 3; ++k) ExpectSameVector(actual.corners[k], expected.corners[k], "corner after four steps");
  // Only the first frame captured, so the shared generator has moved only by that capture's draws.
  EXPECT_EQ(RandomUInt32(), random.Next()) << "the capture ran once";
}

// The default speed is 0, so ten frames only turn each face. Every corner keeps its distance from
// the unmoved centre, within a relative tolerance of 1e-4.
TEST_F(ExplosionFx, SpeedZeroTurnsTheFacesInPlace) {
  AddKnownMesh();
  fx->SetExploding(true);
  for (int i = 0; i < 10; ++i) Frame();
  ReferenceRandom random;
  const std::vector<Face> faces = FacesOf(*fx);
  for (size_t i = 0; i < kFaces.size(); ++i) {
    const ExpectedFace e = CaptureOf(kFaces[i], random);
    ExpectSameVector(fx->FaceCentres().Get(int32_t(i)), e.centre, "centre");
    for (int k = 0; k < 3; ++k) {
      const float before = VectorNorm(VectorSubtract(kFaces[i].corners[k], e.centre));
      const float after = VectorNorm(VectorSubtract(faces[i].corners[k], e.centre));
      EXPECT_NEAR(after, before, 1e-4f * (1 + before)) << "face " << i << " corner " << k;
      EXPECT_NE(faces[i].corners[k], kFaces[i].corners[k]) << "face " << i << " corner " << k << " turned";
    }
  }
}

// The counter rises once per frame; Exploding turns false at the frame where it reaches 5.
TEST_F(ExplosionFx, MaxSteps5DrawsFiveStepsThenStopsAndLaterCountsPastTheLimit) {
  AddKnownMesh();
  fx->SetMaxSteps(5);
  fx->SetSpeed(1);
  fx->SetExploding(true);
  for (int step = 1; step <= 5; ++step) {
    gl.Clear();
    Frame();
    EXPECT_EQ(gl.Recorder().Count("glBegin"), 1) << "step " << step;
    EXPECT_EQ(fx->StepCounter(), step);
    EXPECT_EQ(fx->Exploding(), step < 5) << "step " << step;
  }
  const std::vector<Face> stopped = FacesOf(*fx);
  gl.Clear();
  Frame();
  // With Exploding false the frame sends no GL calls at all.
  EXPECT_TRUE(gl.Lines().empty());
  EXPECT_EQ(fx->StepCounter(), 5);

  // Switched on again: the faces fly on without a new capture, and the
  // counter passes the limit, so it never stops again.
  fx->SetExploding(true);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(fx->Exploding());
  EXPECT_EQ(fx->StepCounter(), 8);
  EXPECT_NE(FacesOf(*fx)[0].corners[0], stopped[0].corners[0]);
  // No second capture: the faces already held are reused.
  EXPECT_EQ(mesh.objectsAtStructureChange.size(), 1u);
}

TEST_F(ExplosionFx, ResetStateWhileFlyingDropsTheFacesAndLeavesTheOwnerAlone) {
  AddKnownMesh();
  fx->SetMaxSteps(10);
  fx->SetExploding(true);
  Frame();
  Frame();
  fx->ResetState();

  EXPECT_FALSE(fx->Exploding());
  EXPECT_EQ(fx->StepCounter(), 0);
  EXPECT_EQ(fx->FaceCount(), 0);
  for (const TAffineVectorList* list :
       {&fx->TriangleVertices(), &fx->FaceSpins(), &fx->FaceDirections(), &fx->FaceCentres()}) {
    EXPECT_EQ(list->Count(), 0);
    // Capacity 0 shows that the lists' storage was released, not just their items cleared.
    EXPECT_EQ(list->Capacity(), 0);
  }
  EXPECT_EQ(fx->MaxSteps(), 10) << "the properties stay";
  gl.Clear();
  Frame();
  EXPECT_TRUE(gl.Lines().empty());
  // ResetState does not give the captured triangles back to the mesh.
  EXPECT_EQ(mesh.MeshObjects().Count(), 0) << "restoring the mesh is the caller's business";
  EXPECT_EQ(mesh.objectsAtStructureChange.size(), 1u);
}

TEST_F(ExplosionFx, SwitchingOnOrOffOnlyStoresTheFlag) {
  AddKnownMesh();
  fx->SetExploding(true);
  // SetExploding(true) alone captures nothing; the capture waits for a frame.
  EXPECT_EQ(mesh.MeshObjects().Count(), 3) << "no capture before the next frame";
  fx->SetExploding(false);
  Frame();
  EXPECT_EQ(mesh.MeshObjects().Count(), 3);
  EXPECT_TRUE(gl.Lines().empty());
}

// With only an invisible object there are no faces. Every frame therefore captures again, which
// shows as {0, 0}, still draws an empty triangle list and still counts toward MaxSteps 2.
TEST_F(ExplosionFx, AMeshWithoutTrianglesIsCapturedAgainEveryFrameAndStillCountsSteps) {
  AddObject({kFaces[0]}, false);
  fx->SetMaxSteps(2);
  fx->SetExploding(true);
  Frame();
  EXPECT_EQ(mesh.MeshObjects().Count(), 0) << "invisible objects are cleared too";
  EXPECT_EQ(fx->FaceCount(), 0);
  // A fresh context has culling off already: the cache sends no glDisable.
  EXPECT_EQ(gl.Lines(), (Lines{"glBegin(GL_TRIANGLES)", "glEnd()", "glEnable(GL_CULL_FACE)"}));
  Frame();
  EXPECT_EQ(mesh.objectsAtStructureChange, (std::vector<int32_t>{0, 0}));
  EXPECT_FALSE(fx->Exploding());
  EXPECT_EQ(fx->StepCounter(), 2);
}

// Both an owner that is not a mesh and a collection with no scene object switch the effect off at
// the first frame, before any drawing or any draw from the generator.
TEST_F(ExplosionFx, AnOwnerThatIsNoMeshSwitchesTheEffectOffAtTheFirstFrame) {
  TGLSceneObject notAMesh;
  auto* other = new TGLBExplosionFX(&notAMesh.Effects());
  TXCollection ownerless;
  auto* orphan = new TGLBExplosionFX(&ownerless);
  for (TGLBExplosionFX* effect : {other, orphan}) {
    effect->SetExploding(true);
    effect->RenderHook(rci);
    EXPECT_FALSE(effect->Exploding());
    EXPECT_EQ(effect->FaceCount(), 0);
  }
  EXPECT_TRUE(gl.Lines().empty());
  // The shared generator's next value is still the first value from seed 0.
  EXPECT_EQ(RandomUInt32(), ReferenceRandom().Next()) << "nothing was drawn from the generator";
}

// ------------------------------------------------------------------ GL calls

// What one frame sends: culling off (unless the cache knows it is off),
// one triangle list with the normal and three corners per face, culling on.
TEST_F(ExplosionFx, AFrameDrawsEveryFaceInOneTriangleListWithCullingOffWhileDrawing) {
  struct Case {
    const char* name;
    bool cullingKnownOff;
    Lines begin;
  };
  for (const Case& c : {Case{"culling on before", false, {"glDisable(GL_CULL_FACE)", "glBegin(GL_TRIANGLES)"}},
                        Case{"culling off before", true, {"glBegin(GL_TRIANGLES)"}}}) {
    SCOPED_TRACE(c.name);
    fx->ResetState();
    mesh.MeshObjects().Clear();
    AddObject({kFaces[0], kFaces[1]});
    fx->SetSpeed(1);
    fx->SetExploding(true);
    // Primes the state cache, which decides whether the effect's glDisable is sent or skipped.
    gl.StateCache().SetCapEnabled(GL_CULL_FACE, !c.cullingKnownOff);
    gl.Clear();
    Frame();

    Lines expected = c.begin;
    for (int face = 0; face < 2; ++face)
      for (const char* call : {"glNormal3f", "glVertex3f", "glVertex3f", "glVertex3f"}) expected.push_back(call);
    expected.insert(expected.end(), {"glEnd()", "glEnable(GL_CULL_FACE)"});
    const std::vector<vxtest::TGLCall>& calls = gl.Recorder().Calls();
    ASSERT_EQ(calls.size(), expected.size());
    const size_t first = c.begin.size();
    for (size_t i = 0; i < calls.size(); ++i) {
      // The eight per-face calls (two faces × four) are compared by name only, since their text
      // carries float arguments; the other calls are compared by full text.
      const bool perFace = i >= first && i < first + 8;
      EXPECT_EQ(perFace ? calls[i].name : calls[i].text, expected[i]) << "call " << i;
    }
    // The normal is the face's direction, the corners are the stored ones.
    for (int face = 0; face < 2; ++face) {
      // Walks one normal followed by three vertices for each face.
      const vxtest::TGLCall* call = &calls[first + size_t(4 * face)];
      const TAffineVector d = fx->FaceDirections().Get(face);
      EXPECT_EQ(call->args[0].real, d.x);
      EXPECT_EQ(call->args[1].real, d.y);
      EXPECT_EQ(call->args[2].real, d.z);
      for (int k = 0; k < 3; ++k) {
        const TAffineVector p = fx->TriangleVertices().Get(3 * face + k);
        ++call;
        EXPECT_EQ(call->args[0].real, p.x);
        EXPECT_EQ(call->args[1].real, p.y);
        EXPECT_EQ(call->args[2].real, p.z);
      }
    }
  }
}

// ------------------------------------------------------------ stored form

const std::string kStoredViewerEffects =
    vxtest::Bytes({0x04, 0x58, 0x43, 0x4F, 0x4C, 0x02, 0x01, 0x02, 0x01, 0x06, 0x0F}) + "TGLBExplosionFX" +
    vxtest::Bytes({0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00});

TEST_F(ExplosionFx, TheStoredCollectionHoldsTheClassNameAndTheBasePartsOnly) {
  fx->SetSpeed(1.5f);
  fx->SetMaxSteps(7);
  // Speed, MaxSteps and Direction are set but absent from the expected bytes, so none of them is
  // stored.
  fx->Direction().SetZ(1);
  // 11 leading bytes, the 15-character class name and 8 trailing bytes make 34.
  ASSERT_EQ(kStoredViewerEffects.size(), 34u);
  EXPECT_EQ(vxtest::Hex(vxtest::StoreCollection(mesh.Effects())), vxtest::Hex(kStoredViewerEffects));
}

TEST_F(ExplosionFx, AStoredCollectionRecreatesTheEffectWithItsDefaults) {
  TObservedMesh other;
  vxtest::LoadCollection(other.Effects(), kStoredViewerEffects);
  TGLBExplosionFX& loaded = ExplosionEffectAt(other.Effects(), 0);
  EXPECT_EQ(loaded.OwnerSceneObject(), &other);
  EXPECT_EQ(loaded.Speed(), 0.0f);
  EXPECT_EQ(loaded.MaxSteps(), 0);
  EXPECT_EQ(loaded.Direction().AsVector(), (TVector{0, 0, 0, 0}));
  EXPECT_FALSE(loaded.Exploding());
  // Storing the loaded effect reproduces the same bytes.
  EXPECT_EQ(vxtest::StoreCollection(other.Effects()), kStoredViewerEffects);
}

TEST_F(ExplosionFx, WithoutTheUnitStartUpTheStoredEffectIsNotFound) {
  // Without the unit start-up the class name is not found; InitializeEffectsUnits restores it,
  // which later tests also rely on.
  FinalizeEffectsUnits();
  TGLSceneObject other;
  EXPECT_THROW(vxtest::LoadCollection(other.Effects(), kStoredViewerEffects), EClassNotFound);
  InitializeEffectsUnits();
  vxtest::LoadCollection(other.Effects(), kStoredViewerEffects);
  EXPECT_EQ(other.Effects().Count(), 1);
}

// ------------------------------------------------------------ checked access

TEST_F(ExplosionFx, TheCheckedAccessorRefusesAnItemOfAnotherClass) {
  EXPECT_EQ(&ExplosionEffectAt(mesh.Effects(), 0), fx);
  // Index 1 is past the only effect and gives EListError; an item of another class gives
  // EInvalidCast with the message below.
  EXPECT_THROW(ExplosionEffectAt(mesh.Effects(), 1), EListError);

  TGLSceneObject other;
  new TGLObjectPreEffect(&other.Effects());
  try {
    ExplosionEffectAt(other.Effects(), 0);
    ADD_FAILURE() << "no exception";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Effect 0 is a TGLObjectPreEffect, not a TGLBExplosionFX");
  }
}

}  // namespace
