/*
 * Tests how changes inside a TGLScene reach the scene's change callback, how update locks batch
 * those changes, how children are owned and found, and how a camera orbits its target and builds
 * its projection. The notice fixtures record every sender passed to the callback, so each test
 * compares the recorded list with the senders it expects. The camera fixture places a camera ten
 * units along +z from a target at the origin, so orbit results are checked against a sphere of
 * radius 10 about the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "platform/VectorGeometry.h"
#include "tests/platform/SceneTestSupport.h"

namespace vx {
namespace {

using vxtest::VectorNear;

class SceneNotices : public ::testing::Test {
protected:
  // The callback is set before the object is added, and the list is then cleared, so notices
  // caused by the setup never reach a test.
  SceneNotices() {
    scene.SetOnChange([this](TObject* sender) { senders.push_back(sender); });
    object = scene.Objects().AddNewChild<TGLSceneObject>();
    senders.clear();
  }

  TGLScene scene;
  TGLSceneObject* object;
  std::vector<TObject*> senders;
};

// Five calls give four notices: the second SetVisible(false) finds the object already hidden and
// sends nothing, while each other change names the object itself as the sender.
TEST_F(SceneNotices, EveryChangeOfAnObjectTellsTheScene) {
  object->Position().SetX(1);
  object->Scale().SetAsVector({2, 2, 2, 0});
  object->SetVisible(false);
  object->SetVisible(false);
  object->Roll(10);
  EXPECT_EQ(senders, (std::vector<TObject*>{object, object, object, object}));
}

// Locks nest by count, so after two locks one unlock still leaves a lock, and neither the
// structure change nor the later move is reported. Only the unlock that brings the count to zero
// sends a notice, with the scene rather than the object as sender. A further unlock keeps the
// count at 0 and stays silent.
TEST_F(SceneNotices, LockedUpdatesBatchIntoOneNoticeAtTheLastUnlock) {
  scene.LockUpdates();
  scene.LockUpdates();
  object->Position().SetX(1);
  object->NotifyStructureChange();
  scene.UnlockUpdates();
  object->Position().SetY(1);
  EXPECT_TRUE(senders.empty());
  scene.UnlockUpdates();
  EXPECT_EQ(senders, (std::vector<TObject*>{&scene}));
  EXPECT_EQ(scene.UpdateLockCount(), 0);
  scene.UnlockUpdates();
  EXPECT_EQ(senders.size(), 1u) << "an unlock without a lock does nothing";
}

TEST_F(SceneNotices, UnlockingToZeroNotifiesEvenWithoutAChange) {
  scene.LockUpdates();
  scene.UnlockUpdates();
  EXPECT_EQ(senders, (std::vector<TObject*>{&scene}));
}

// A listed object, one not drawn directly, reports only the first structure change. While its mark
// stays set, a second call changes nothing and sends nothing.
TEST_F(SceneNotices, AStructureChangeSetsTheMarkAndTellsTheSceneOnceForAListedObject) {
  EXPECT_FALSE(object->StructureChanged());
  object->NotifyStructureChange();
  object->NotifyStructureChange();
  EXPECT_TRUE(object->StructureChanged());
  EXPECT_EQ(senders.size(), 1u);
}

// SetDirectDraw may itself notify, so the list is cleared before counting. A directly drawn object
// reports each structure change, whether or not its mark is already set.
TEST_F(SceneNotices, AnObjectDrawnDirectlyTellsTheSceneOfEveryStructureChange) {
  object->SetDirectDraw(true);
  senders.clear();
  object->NotifyStructureChange();
  object->NotifyStructureChange();
  EXPECT_EQ(senders.size(), 2u);
}

// A subtree built outside any scene has no scene to notify. Moving it under a listed object hands
// over its ownership and gives every descendant, down to the grandchild, that object's scene.
// Later notices name the changed grandchild, not its parent.
TEST_F(SceneNotices, ChildrenJoinTheSceneOfTheirParentAndObjectsOutsideAreQuiet) {
  auto loose = std::make_unique<TGLDummyCube>();
  TGLDummyCube* grandChild = loose->AddNewChild<TGLDummyCube>();
  grandChild->Position().SetX(3);  // no scene yet: nobody to tell
  EXPECT_EQ(grandChild->Scene(), nullptr);
  object->AddChild(std::move(loose));
  EXPECT_EQ(grandChild->Scene(), &scene);
  senders.clear();
  grandChild->Position().SetX(4);
  EXPECT_EQ(senders, (std::vector<TObject*>{grandChild}));
}

// FindChild from the scene's root finds P one level below R, so the search goes past direct
// children. Indexing past the end and adding a null child both throw EListError, and after
// DeleteChild the name is no longer found.
TEST(SceneTree, ChildrenAreOwnedFoundByNameAndIndexed) {
  TGLScene scene;
  auto* r = scene.Objects().AddNewChild<TGLDummyCube>();
  r->SetName("R");
  auto* p = r->AddNewChild<TGLDummyCube>();
  p->SetName("P");
  EXPECT_EQ(scene.Objects().FindChild("P"), p);
  EXPECT_EQ(r->Children(0), p);
  EXPECT_EQ(p->Parent(), r);
  EXPECT_THROW(r->Children(1), EListError);
  EXPECT_THROW(p->AddChild(nullptr), EListError);
  r->DeleteChild(p);
  EXPECT_EQ(r->Count(), 0);
  EXPECT_EQ(scene.Objects().FindChild("P"), nullptr);
}

// ---------------------------------------------------------------- camera orbit

class CameraOrbit : public ::testing::Test {
protected:
  CameraOrbit() {
    target = scene.Objects().AddNewChild<TGLDummyCube>();
    camera = scene.Objects().AddNewChild<TGLCamera>();
    camera->Position().SetCoordinates(0, 0, 10);
    camera->SetTargetObject(target);
  }

  // Returns the angle in degrees between the camera's up vector and its position seen from the
  // origin, where the fixture's target sits. It is 90 at the start, near 0 close to the up pole
  // and near 180 close to the opposite pole. The sum is computed in double so rounding stays far
  // below the 1e-3 tolerance.
  float PoleAngle() const {
    const TVector p = camera->AbsolutePosition();
    const TVector up = camera->Up().AsVector();
    const double cosine = (double(p.x) * up.x + double(p.y) * up.y + double(p.z) * up.z) /
                          std::sqrt(double(p.x) * p.x + double(p.y) * p.y + double(p.z) * p.z);
    return float(std::acos(cosine) * 180 / std::numbers::pi);
  }

  TGLScene scene;
  TGLDummyCube* target;
  TGLCamera* camera;
};

// A turn of 90 about the up axis carries the camera from +z to +x at distance 10, and turns its
// direction to point back at the target.
TEST_F(CameraOrbit, TurnGoesAboutTheUpAxisAndTheCameraKeepsLookingAtTheTarget) {
  camera->OrbitTarget(0, 90);
  EXPECT_TRUE(VectorNear(camera->AbsolutePosition(), {10, 0, 0, 1}, 1e-5f));
  EXPECT_TRUE(VectorNear(camera->Direction().AsVector(), {-1, 0, 0, 0}, 1e-6f));
}

// The camera starts 90 degrees from the pole, and a pitch of -80 moves it to 10 degrees. It rises
// to height 10 cos 10 while its z shrinks to 10 sin 10, keeping the radius of 10.
TEST_F(CameraOrbit, PitchMovesAwayFromTheUpPoleAndKeepsTheDistance) {
  camera->OrbitTarget(-80, 0);
  EXPECT_NEAR(PoleAngle(), 10, 1e-3);
  const float rad = 10 * std::numbers::pi_v<float> / 180;
  EXPECT_TRUE(VectorNear(camera->AbsolutePosition(), {0, 10 * std::cos(rad), 10 * std::sin(rad), 1}, 1e-4f));
}

// Pitches add to the pole angle but clamp at 1 and 179 degrees. From 90, -89 gives 1; -30 would
// give -29 and stays at 1; -1000 stays at 1. Then 500 goes to the clamp at 179, 5 stays there, and
// -1 steps back to 178. Every step keeps the distance at 10.
TEST_F(CameraOrbit, StopsShortOfEitherPole) {
  struct Step {
    float pitch;
    float expectedPoleAngle;
  };
  for (const Step step : {Step{-89, 1}, Step{-30, 1}, Step{-1000, 1}, Step{500, 179}, Step{5, 179}, Step{-1, 178}}) {
    camera->OrbitTarget(step.pitch, 0);
    EXPECT_NEAR(PoleAngle(), step.expectedPoleAngle, 1e-3) << "after a pitch of " << step.pitch;
    const TVector p = camera->AbsolutePosition();
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 10, 1e-4);
  }
}

TEST_F(CameraOrbit, UsesTheCamerasOwnUpAsThePoleAxis) {
  // The viewer's camera: looking down, with a tilted up vector.
  camera->Position().SetCoordinates(0, 5, 50);
  // The direction (0, -1, 0) and the up set next are perpendicular. A huge negative pitch then
  // clamps 1 degree from the camera's own up rather than from +y, and a later turn about that up
  // leaves the pole angle unchanged.
  camera->Direction().SetAsVector({0, -1, 0, 0});
  camera->Up().SetAsVector({0.9486833f, 0, -0.3162278f, 0});
  camera->OrbitTarget(-1000, 0);
  EXPECT_NEAR(PoleAngle(), 1, 1e-3);
  camera->OrbitTarget(0, 45);
  EXPECT_NEAR(PoleAngle(), 1, 1e-3) << "a turn keeps the angle to the pole";
}

// With no target, OrbitTarget leaves the stored position exactly as the fixture set it.
TEST_F(CameraOrbit, WithoutATargetNothingMoves) {
  camera->SetTargetObject(nullptr);
  camera->OrbitTarget(30, 30);
  EXPECT_EQ(camera->Position().AsVector(), (TVector{0, 0, 10, 1}));
}

TEST_F(CameraOrbit, ATargetThatIsDeletedIsDropped) {
  // Deleting the target object through its parent clears the camera's reference to it.
  scene.Objects().DeleteChild(target);
  EXPECT_EQ(camera->TargetObject(), nullptr);
}

TEST(CameraProjection, FocalLengthGivesTheViewportAngle) {
  TGLCamera camera;
  camera.SetFocalLength(100);
  camera.SetDepthOfView(400);
  const TMatrix m = camera.ProjectionMatrix(1105, 483);
  // The vertical angle 2 atan(483 / 200): 135.0132 degrees.
  const double angle = 2 * std::atan(1.0 / m[1].y) * 180 / std::numbers::pi;
  EXPECT_NEAR(angle, 135.013198852539, 1e-4);
  // Equal products mean the x scale is the y scale times 483 / 1105, so one unit spans the same
  // number of pixels both ways.
  EXPECT_NEAR(m[0].x * 1105, m[1].y * 483, 1e-3) << "square pixels";
  // Depth: near plane to -1, depth of view to +1.
  const auto depth = [&](float z) {
    // The eye looks along -z, so a point at distance z in front of the camera is (0, 0, -z).
    // Dividing by w gives its depth in normalized device coordinates.
    const TVector clip = TransformVector4({0, 0, -z, 1}, m);
    return clip.z / clip.w;
  };
  EXPECT_NEAR(depth(camera.NearPlane()), -1, 1e-5);
  EXPECT_NEAR(depth(400), 1, 1e-5);
}

}  // namespace
}  // namespace vx
