/*
 * Implements the builders declared in the header. Revolution and Tube turn a profile or spine into
 * Rings and hand them to Sweep. Sweep lays out one vertex per slice on each ring (one for a pole),
 * splits the grid into triangles, sums smooth normals and then closes open ends through AddCap.
 * Sphere, Cylinder and Cone are Revolution results moved by Placed. Append offsets the indices it
 * copies so that several parts can share one Surface.
 */
#include "tools/MeshBuilder.h"

#include <array>
#include <cmath>
#include <numbers>

namespace vxtools {

double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalized(Vec3 a) {
  const double length = Length(a);
  // A zero vector comes back unchanged instead of being divided by zero, so a degenerate normal
  // stays (0, 0, 0).
  return length > 0 ? a * (1 / length) : a;
}

void Surface::Append(const Surface& other) {
  // The indices of other refer to its own vertices, so each is shifted by the current vertex
  // count: appending to an 8-vertex surface turns index 0 into 8.
  const auto base = uint32_t(positions.size());
  positions.insert(positions.end(), other.positions.begin(), other.positions.end());
  normals.insert(normals.end(), other.normals.begin(), other.normals.end());
  texCoords.insert(texCoords.end(), other.texCoords.begin(), other.texCoords.end());
  for (uint32_t index : other.triangles) triangles.push_back(base + index);
}

// ---------------------------------------------------------------- placement

Placement Placement::At(Vec3 offset, double scale) {
  Placement p;
  p.scale = scale;
  p.offset = offset;
  return p;
}

Placement Placement::RotatedX(double radians, Vec3 offset) {
  const double c = std::cos(radians), s = std::sin(radians);
  Placement p;
  p.row[1] = {0, c, -s};
  p.row[2] = {0, s, c};
  p.offset = offset;
  return p;
}

Placement Placement::RotatedZ(double radians, Vec3 offset) {
  const double c = std::cos(radians), s = std::sin(radians);
  Placement p;
  p.row[0] = {c, -s, 0};
  p.row[1] = {s, c, 0};
  p.offset = offset;
  return p;
}

Surface Placed(Surface surface, const Placement& placement) {
  const auto rotate = [&](Vec3 v) {
    return Vec3{Dot(placement.row[0], v), Dot(placement.row[1], v), Dot(placement.row[2], v)};
  };
  // Positions are rotated, scaled and then offset. Normals are only rotated, because uniform
  // scaling keeps their direction.
  for (Vec3& p : surface.positions) p = rotate(p) * placement.scale + placement.offset;
  for (Vec3& n : surface.normals) n = rotate(n);
  return surface;
}

// ---------------------------------------------------------------- swept surfaces

namespace {

// One cross section of a swept surface: a circle about `centre` in the
// plane of `n` and `b`, with n x b the direction of travel.
struct Ring {
  Vec3 centre;
  Vec3 n, b;
  double radius = 0;
  double v = 0;  // texture coordinate along the sweep
};

Vec3 RingPoint(const Ring& ring, int slice, int slices) {
  const double angle = 2 * std::numbers::pi * slice / slices;
  return ring.centre + (ring.n * std::cos(angle) + ring.b * std::sin(angle)) * ring.radius;
}

void AddCap(Surface& surface, const Ring& ring, int slices, bool atEnd, CapStyle style) {
  const Vec3 travel = Normalized(Cross(ring.n, ring.b));
  const Vec3 normal = atEnd ? travel : travel * -1.0;
  // When fan is set, centre indexes the centre vertex, and the ring vertices follow at centre + 1,
  // which the fan loop relies on.
  const auto centre = uint32_t(surface.positions.size());
  const bool fan = style == CapStyle::Fan;
  // Cap vertices are kept apart from the side's ring vertices so that they carry the flat cap
  // normal.
  if (fan) {
    surface.positions.push_back(ring.centre);
    surface.normals.push_back(normal);
    surface.texCoords.push_back({0.5, 0.5});
  }
  const uint32_t first = uint32_t(surface.positions.size());
  for (int j = 0; j < slices; ++j) {
    const double angle = 2 * std::numbers::pi * j / slices;
    surface.positions.push_back(RingPoint(ring, j, slices));
    surface.normals.push_back(normal);
    surface.texCoords.push_back({0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)});
  }
  if (fan) {
    for (int j = 0; j < slices; ++j) {
      const uint32_t here = centre + 1 + uint32_t(j);
      const uint32_t next = centre + 1 + uint32_t((j + 1) % slices);
      // The end cap faces along travel and the start cap against it, so they use opposite corner
      // orders.
      if (atEnd)
        surface.triangles.insert(surface.triangles.end(), {centre, here, next});
      else
        surface.triangles.insert(surface.triangles.end(), {centre, next, here});
    }
    return;
  }
  // Zig-zag across the ring: 0, 1, n-1, 2, n-2, ... (the mirror image, 0,
  // n-1, 1, n-2, ..., for the start cap, which faces the other way), taken
  // as a strip so that each triangle keeps the ring's winding.
  std::vector<uint32_t> order;
  // With 6 slices this gives 0, 5, 1, 4, 2, 3 (plus first); for the end cap the pair swaps turn it
  // into 0, 1, 5, 2, 4, 3.
  for (int lo = 0, hi = slices; lo < hi;) {
    order.push_back(first + uint32_t(lo++));
    if (lo < hi) order.push_back(first + uint32_t(--hi));
  }
  if (atEnd)
    for (size_t k = 1; k + 1 < order.size(); k += 2) std::swap(order[k], order[k + 1]);
  // n ordered vertices give n - 2 triangles, and odd positions reverse their corners as the strip
  // rule requires.
  for (size_t k = 0; k + 2 < order.size(); ++k) {
    if (k % 2 == 0)
      surface.triangles.insert(surface.triangles.end(), {order[k], order[k + 1], order[k + 2]});
    else
      surface.triangles.insert(surface.triangles.end(), {order[k + 2], order[k + 1], order[k]});
  }
}

Surface Sweep(const std::vector<Ring>& rings, int slices, bool capStart, bool capEnd, CapStyle caps = CapStyle::Fan) {
  Surface s;
  std::vector<uint32_t> first(rings.size());
  std::vector<bool> pole(rings.size());
  for (size_t i = 0; i < rings.size(); ++i) {
    first[i] = uint32_t(s.positions.size());
    // A ring of radius 0 is a pole and gets a single vertex, which at returns for every slice.
    pole[i] = rings[i].radius == 0;
    for (int j = 0; j < (pole[i] ? 1 : slices); ++j) {
      s.positions.push_back(RingPoint(rings[i], j, slices));
      s.texCoords.push_back({double(j) / slices, rings[i].v});
    }
  }
  const auto at = [&](size_t ring, int slice) { return first[ring] + (pole[ring] ? 0u : uint32_t(slice % slices)); };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int j = 0; j < slices; ++j) {
      // If ring i + 1 is a pole, c equals d and only (b, c, a) is kept. If ring i is a pole, a
      // equals b and only (d, a, c) is kept, so no triangle without area is made.
      const uint32_t a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
      if (c != d) s.triangles.insert(s.triangles.end(), {d, a, c});
      if (a != b) s.triangles.insert(s.triangles.end(), {b, c, a});
    }
  }
  // Smooth normals: area-weighted face normals summed at each vertex.
  s.normals.assign(s.positions.size(), Vec3{});
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    const uint32_t i0 = s.triangles[t], i1 = s.triangles[t + 1], i2 = s.triangles[t + 2];
    // The cross product's length is twice the triangle's area, so adding unnormalised face normals
    // weights each face by its area.
    const Vec3 face = Cross(s.positions[i1] - s.positions[i0], s.positions[i2] - s.positions[i0]);
    for (uint32_t i : {i0, i1, i2}) s.normals[i] = s.normals[i] + face;
  }
  for (Vec3& n : s.normals) n = Normalized(n);
  // Caps come after the normals are summed, so their flat normals stay out of the average. A pole
  // end is already closed and gets no cap.
  if (capStart && !pole.front()) AddCap(s, rings.front(), slices, false, caps);
  if (capEnd && !pole.back()) AddCap(s, rings.back(), slices, true, caps);
  return s;
}

}  // namespace

Surface Revolution(const std::vector<ProfileRun>& profile, int slices, CapStyle caps) {
  Surface result;
  for (size_t k = 0; k < profile.size(); ++k) {
    std::vector<Ring> rings;
    for (const ProfilePoint& p : profile[k])
      rings.push_back({{0, p.y, 0}, {1, 0, 0}, {0, 0, -1}, p.r, p.y});
    // Only the first run gets a start cap and only the last an end cap. Runs are swept separately,
    // so their shared rings form a crease.
    result.Append(Sweep(rings, slices, k == 0, k + 1 == profile.size(), caps));
  }
  return result;
}

Surface Tube(const TubeSpine& spine, int rings, int slices) {
  std::vector<Ring> sections(size_t(rings) + 1);
  Vec3 n;
  for (int i = 0; i <= rings; ++i) {
    const double u = double(i) / rings;
    const double du = 0.5 / rings;
    // Travel is a central difference half a ring spacing each way, clamped to [0, 1]. With 10
    // rings, u = 0.3 samples the centre at 0.25 and 0.35.
    const Vec3 travel = Normalized(spine.centre(std::min(1.0, u + du)) - spine.centre(std::max(0.0, u - du)));
    if (i == 0) {
      // Any direction across the first section.
      const Vec3 helper = std::abs(travel.y) < 0.9 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
      n = Normalized(Cross(helper, travel));
    } else {
      // Dropping n's component along the new travel keeps it across the section while turning it
      // as little as possible from the last one.
      n = Normalized(n - travel * Dot(travel, n));  // carried along without twist
    }
    // b = travel x n makes n x b point along travel, the direction Sweep and AddCap expect.
    sections[size_t(i)] = {spine.centre(u), n, Cross(travel, n), spine.radius(u), u};
  }
  return Sweep(sections, slices, true, true);
}

// ---------------------------------------------------------------- solids

Surface Box(Vec3 centre, Vec3 h) {
  Surface s;
  // Each face: outward normal n and in-plane axes u, v with u x v = n;
  // corners (-u-v), (+u-v), (+u+v), (-u+v) run counter-clockwise seen
  // from outside.
  const std::array<std::array<Vec3, 3>, 6> faces{{
      {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
      {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
      {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
      {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
      {{{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
  }};
  // Multiplies an axis componentwise by the half sizes. Each face is centred at n pushed out by
  // +1, and the corners add plus or minus u and v.
  const auto scaled = [&](Vec3 axis, double sign) { return Vec3{axis.x * h.x, axis.y * h.y, axis.z * h.z} * sign; };
  for (const auto& [n, u, v] : faces) {
    const auto base = uint32_t(s.positions.size());
    const std::array<std::array<double, 2>, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const auto& [cu, cv] : corners) {
      s.positions.push_back(centre + scaled(n, 1) + scaled(u, cu) + scaled(v, cv));
      s.normals.push_back(n);
      s.texCoords.push_back({(cu + 1) / 2, (cv + 1) / 2});
    }
    // Corners 0, 1, 2 and 0, 2, 3 both keep the counter-clockwise order seen from outside.
    s.triangles.insert(s.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  return s;
}

Surface Sphere(Vec3 centre, double radius, int slices, int stacks) {
  ProfileRun run;
  for (int i = 0; i <= stacks; ++i) {
    // angle runs from -pi/2 at i = 0 up to pi/2 at i = stacks. Pole radii are set to exactly 0
    // because cos there is not exactly 0 in doubles, and Sweep finds poles by radius == 0.
    const double angle = std::numbers::pi * (double(i) / stacks - 0.5);
    const bool atPole = i == 0 || i == stacks;
    run.push_back({atPole ? 0.0 : radius * std::cos(angle), radius * std::sin(angle)});
  }
  return Placed(Revolution({run}, slices), Placement::At(centre));
}

Surface Cylinder(Vec3 base, double radius, double height, int slices, CapStyle caps) {
  // Both profile points lie off the axis, so each end gets a flat cap.
  return Placed(Revolution({{{radius, 0}, {radius, height}}}, slices, caps), Placement::At(base));
}

Surface Cone(Vec3 base, double radius, double height, int slices) {
  // The apex (0, height) lies on the axis and becomes a pole, so only the base is capped.
  return Placed(Revolution({{{radius, 0}, {0, height}}}, slices), Placement::At(base));
}

// ---------------------------------------------------------------- strips

std::vector<uint32_t> ToTriangleStrip(const Surface& surface) {
  std::vector<uint32_t> strip;
  const auto& t = surface.triangles;
  for (size_t i = 0; i < t.size(); i += 3) {
    const std::array<std::array<uint32_t, 3>, 3> rotations{
        {{t[i], t[i + 1], t[i + 2]}, {t[i + 1], t[i + 2], t[i]}, {t[i + 2], t[i], t[i + 1]}}};
    if (strip.size() >= 2) {
      // The next strip triangle is (x, y, z) at an even position and
      // (z, y, x) at an odd one; continue when a rotation matches.
      const uint32_t x = strip[strip.size() - 2], y = strip.back();
      // The next triangle would start at index size - 2, and the parity of that index decides
      // which corner order it must match.
      const bool even = (strip.size() - 2) % 2 == 0;
      bool continued = false;
      // Trying all three rotations lets a triangle continue the strip whichever corner it was
      // listed from; rotating never reverses its winding.
      for (const auto& r : rotations) {
        if (even && r[0] == x && r[1] == y) {
          strip.push_back(r[2]);
          continued = true;
        } else if (!even && r[2] == x && r[1] == y) {
          strip.push_back(r[0]);
          continued = true;
        }
        if (continued) break;
      }
      if (continued) continue;
      // Join: repeat the last index, and once more when needed so that the
      // triangle starts at an even position, then repeat its first index.
      strip.push_back(y);
      // With strip a, b, c and next triangle d, e, f: pushing c gives 4 entries, so c goes in
      // again for 5, then d makes 6, and d, e, f starts at even index 6. The join triangles each
      // repeat an index and have no area.
      if (strip.size() % 2 == 0) strip.push_back(y);
      strip.push_back(t[i]);
    }
    strip.insert(strip.end(), {t[i], t[i + 1], t[i + 2]});
  }
  return strip;
}

}  // namespace vxtools
