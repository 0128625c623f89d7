// The teapot: body, lid and knob are surfaces of revolution, spout and
// handle are tubes swept along curves. One mesh object, one face group per
// part. About 2.7 units across, y up, centred near the origin; no colours.
#include <cmath>
#include <numbers>

#include "tools/Models.h"

namespace vxtools {

namespace {

// A cubic Bezier curve in the profile half-plane.
ProfileRun BezierProfile(ProfilePoint p0, ProfilePoint p1, ProfilePoint p2, ProfilePoint p3, int points) {
  ProfileRun run;
  for (int i = 0; i < points; ++i) {
    const double t = double(i) / (points - 1), u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    run.push_back({a * p0.r + b * p1.r + c * p2.r + d * p3.r, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return run;
}

Vec3 Bezier(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, double t) {
  const double u = 1 - t;
  return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

constexpr int kSlices = 40;
// Built with its bottom at y = 0; brought to about 2.7 units across and
// centred on the origin.
const Placement kCentring = Placement::At({-0.085, -0.69, 0}, 0.85);

Surface Body() {
  // From the rim of the flat bottom, bulging out, to the opening under the
  // lid; both ends capped.
  return Revolution({BezierProfile({0.70, 0.00}, {1.22, 0.14}, {1.16, 0.95}, {0.62, 1.05}, 24)}, kSlices);
}

Surface Lid() {
  // A short upright rim, then a dome up to the axis.
  return Revolution({{{0.66, 1.00}, {0.66, 1.10}},
                     BezierProfile({0.66, 1.10}, {0.56, 1.27}, {0.26, 1.39}, {0.00, 1.41}, 12)},
                    kSlices);
}

Surface Knob() {
  ProfileRun run;
  constexpr int kPoints = 16;
  for (int i = 0; i < kPoints; ++i) {
    const double angle = std::numbers::pi * (double(i) / (kPoints - 1) - 0.5);
    const bool atPole = i == 0 || i == kPoints - 1;
    run.push_back({atPole ? 0.0 : 0.15 * std::cos(angle), 1.50 + 0.13 * std::sin(angle)});
  }
  return Revolution({run}, kSlices);
}

Surface Spout() {
  // Starts inside the body, rises and narrows, with a slight flare at the tip.
  TubeSpine spine{
      [](double u) { return Bezier({0.70, 0.35, 0}, {1.38, 0.38, 0}, {1.28, 0.88, 0}, {1.66, 1.12, 0}, u); },
      [](double u) {
        const double flare = u > 0.85 ? (u - 0.85) / 0.15 : 0;
        return 0.22 * (1 - u) + 0.065 * u + 0.03 * flare * flare;
      }};
  return Tube(spine, 32, 20);
}

Surface Handle() {
  // Leaves the body near the top, loops out and enters it again lower down.
  TubeSpine spine{
      [](double u) { return Bezier({-0.84, 0.90, 0}, {-1.62, 1.02, 0}, {-1.64, 0.22, 0}, {-0.88, 0.30, 0}, u); },
      [](double) { return 0.08; }};
  return Tube(spine, 40, 14);
}

}  // namespace

std::vector<MeshObjectPlan> TeapotModel() {
  MeshObjectPlan teapot{"Teapot", ObjectMode::FaceGroups, {}, {}};
  teapot.AddGroup(Placed(Body(), kCentring), GroupKind::VertexIndex, GroupMode::Triangles, "Body");
  teapot.AddGroup(Placed(Lid(), kCentring), GroupKind::VertexIndex, GroupMode::Triangles, "Lid");
  teapot.AddGroup(Placed(Knob(), kCentring), GroupKind::VertexIndex, GroupMode::Triangles, "Knob");
  teapot.AddGroup(Placed(Spout(), kCentring), GroupKind::VertexIndex, GroupMode::Triangles, "Spout");
  teapot.AddGroup(Placed(Handle(), kCentring), GroupKind::VertexIndex, GroupMode::Triangles, "Handle");
  return {teapot};
}

}  // namespace vxtools
