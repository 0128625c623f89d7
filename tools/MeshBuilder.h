// Building closed surfaces for the model files.
//
// A Surface is an indexed triangle mesh of one closed part. Every builder
// here winds its triangles counter-clockwise seen from outside, so the
// right-hand normal of the corner order points out, and gives each vertex
// a normal that points out as well:
//  - swept surfaces (revolutions, tubes) are grids of rings; a grid quad
//    (a, b, c, d), with a and b on one ring and d and c on the next, is cut
//    into (d, a, c) and (b, c, a), which also chain into triangle strips;
//  - ring order and the direction of travel are chosen so that the ring's
//    tangent crossed with the direction of travel is the outward radial;
//  - vertex normals of a swept surface average the normals of the faces
//    around the vertex, so creases come from separate sweeps whose rings
//    coincide.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vxtools {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double f) { return {a.x * f, a.y * f, a.z * f}; }
double Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
double Length(Vec3 a);
Vec3 Normalized(Vec3 a);

struct TexCoord {
  double s = 0, t = 0;
};

struct Surface {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<TexCoord> texCoords;
  std::vector<uint32_t> triangles;  // three indices per triangle

  int32_t VertexCount() const { return int32_t(positions.size()); }
  int32_t TriangleCount() const { return int32_t(triangles.size() / 3); }
  // Appends another surface's vertices and triangles.
  void Append(const Surface& other);
};

// A placement: rotation (rows of a 3x3 matrix applied as M * v), uniform
// scaling, then translation. Normals are only rotated.
struct Placement {
  Vec3 row[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double scale = 1;
  Vec3 offset;

  static Placement At(Vec3 offset, double scale = 1);
  // Rotation by `radians` about the x or z axis (right-handed), then offset.
  static Placement RotatedX(double radians, Vec3 offset);
  static Placement RotatedZ(double radians, Vec3 offset);
};
Surface Placed(Surface surface, const Placement& placement);

// A point on a profile curve of a surface of revolution about the y axis.
struct ProfilePoint {
  double r = 0, y = 0;
};

// How the flat end of a swept surface is closed: a fan of triangles around
// a centre vertex, or a zig-zag across the ring without a centre, whose
// triangles, in order, form one triangle strip (for parts drawn as strips).
enum class CapStyle { Fan, Strip };

// One smooth run of a profile. Consecutive runs meet in a crease (the last
// point of one run equals the first point of the next).
using ProfileRun = std::vector<ProfilePoint>;

// A surface of revolution about the y axis. The profile runs from the
// bottom to the top with the solid on the side of the axis (outward is to
// the left of the direction of travel in the (r, y) half-plane). A first or
// last point off the axis gets a flat cap; a point on the axis becomes a
// pole.
Surface Revolution(const std::vector<ProfileRun>& profile, int slices, CapStyle caps = CapStyle::Fan);

// The centre line of a tube at parameter u in [0, 1] and its radius there.
struct TubeSpine {
  std::function<Vec3(double u)> centre;
  std::function<double(double u)> radius;
};
// A tube along the spine, capped at both ends; the cross sections follow a
// frame transported along the curve without twist.
Surface Tube(const TubeSpine& spine, int rings, int slices);

Surface Box(Vec3 centre, Vec3 halfSize);
Surface Sphere(Vec3 centre, double radius, int slices, int stacks);
// An upright cylinder standing on `base`, capped.
Surface Cylinder(Vec3 base, double radius, double height, int slices, CapStyle caps = CapStyle::Fan);
// An upright cone standing on `base` with its apex `height` above it.
Surface Cone(Vec3 base, double radius, double height, int slices);

// The triangles of a surface as one triangle strip of vertex indices: strip
// triangle k is (v[k], v[k+1], v[k+2]) for even k and (v[k+2], v[k+1], v[k])
// for odd k. Triangles that do not continue the strip are joined by
// repeated indices (triangles without area): a surface whose triangles
// come in runs that chain (a swept side, a strip cap) needs one join per run.
std::vector<uint32_t> ToTriangleStrip(const Surface& surface);

}  // namespace vxtools
