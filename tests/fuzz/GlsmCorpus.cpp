/*
 * Builds byte strings in the mesh archive format from small encoders for tagged integers, texts,
 * flags, floats and list records, then composes them into record structs whose defaults make a
 * well-formed one-object file. SeedFiles turns variations of those records into valid starting
 * files. MalformedFiles cuts, replaces or overrides parts of the same records and pairs each
 * result with the exception class name and message fragment a load should raise; both are left
 * empty where the file is expected to load. ExceptionClassName gives a caught exception one of
 * those same class names, so the two can be compared.
 */
#include "tests/fuzz/GlsmCorpus.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>

#include "mesh/PersistentClasses.h"
#include "mesh/VectorFileFormats.h"
#include "platform/GLEntryPoints.h"
#include "rtl/Exceptions.h"

namespace vxfuzz {

namespace {

// ---------------------------------------------------------------- values

std::string Byte(int v) { return std::string(1, char(uint8_t(v))); }

// Writes the low size bytes of v, least significant first: v = 0x01020304 with size 2 gives the
// bytes 0x04 then 0x03. A negative value cast to uint32_t keeps its two's-complement bytes, so -1
// with size 1 gives 0xFF.
std::string LittleEndian(uint32_t v, int size) {
  std::string s;
  for (int i = 0; i < size; ++i) s += char(uint8_t(v >> (8 * i)));
  return s;
}

// An integer in the smallest kind that holds it, as the writer stores it.
std::string Int(int32_t v) {
  // Picks the shortest form: 100 becomes a tag and one byte, 300 another tag and the two bytes
  // 0x2C 0x01, and 70000 a third tag and four bytes. The bounds are the signed 8-bit and 16-bit
  // ranges, so -128 still fits in one byte but 128 needs two.
  if (v >= -128 && v <= 127) return Byte(2) + LittleEndian(uint32_t(v), 1);
  if (v >= -32768 && v <= 32767) return Byte(3) + LittleEndian(uint32_t(v), 2);
  return Byte(4) + LittleEndian(uint32_t(v), 4);
}

std::string Text(const std::string& s) {
  // Up to 255 bytes, the length fits in one byte after the tag; a 256-byte text switches to the
  // other tag with a four-byte little-endian length.
  if (s.size() <= 255) return Byte(6) + Byte(int(s.size())) + s;
  return Byte(12) + LittleEndian(uint32_t(s.size()), 4) + s;
}

std::string Bool(bool b) { return Byte(b ? 9 : 8); }
// One-byte markers that open and close an object list; ObjectList places every entry between them.
const std::string kListStart = Byte(1);
const std::string kListFinish = Byte(0);

// Copies each float's bits with memcpy and writes them as four little-endian bytes, so Floats({0,
// 0, 1}) is 12 bytes.
std::string Floats(std::initializer_list<float> values) {
  std::string s;
  for (float f : values) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    s += LittleEndian(bits, 4);
  }
  return s;
}

// ---------------------------------------------------------------- lists

// A list record: version, count, item size, the items, and for the vector
// lists but texture points, the vector-list version.
std::string ListRecord(int32_t count, int32_t itemSize, const std::string& items, bool vectorVersion,
                       int32_t version = 0, int32_t vectorListVersion = 0) {
  // The count and item size are written as given, not taken from items, so a caller can build a
  // header that claims more, fewer or other-sized items than actually follow. Version and count
  // are tagged integers, while the items stay raw bytes.
  std::string s = Int(version) + Int(count) + Int(itemSize) + items;
  if (vectorVersion) s += Int(vectorListVersion);
  return s;
}

// Points (i, 10 i + shift, 100 i) for i in 0 .. n - 1.
std::string AffineItems(int n, float shift = 0) {
  std::string s;
  // For n = 2 and shift 0.5 this gives the points (0, 0.5, 0) and (1, 10.5, 100), each 12 bytes,
  // so n points take 12 n bytes.
  for (int i = 0; i < n; ++i) s += Floats({float(i), 10.0f * float(i) + shift, 100.0f * float(i)});
  return s;
}
// Twelve bytes per item are the three floats of one point; the vector-list version follows the
// items.
std::string Affine(int n, float shift = 0) { return ListRecord(n, 12, AffineItems(n, shift), true); }
std::string Normals(int n) {
  std::string s;
  // Every normal is (0, 0, 1).
  for (int i = 0; i < n; ++i) s += Floats({0, 0, 1});
  return ListRecord(n, 12, s, true);
}
std::string Colors(int n) {
  std::string s;
  // Each colour is (1, 0.5, 0.25, 1), four floats or 16 bytes.
  for (int i = 0; i < n; ++i) s += Floats({1, 0.5f, 0.25f, 1});
  return ListRecord(n, 16, s, true);
}
std::string TexPoints(int n) {
  std::string s;
  // Texture points are two floats, 8 bytes each, with no vector-list version; item i is (i / 4, 1
  // - i / 4).
  for (int i = 0; i < n; ++i) s += Floats({float(i) / 4, 1 - float(i) / 4});
  return ListRecord(n, 8, s, false);
}
std::string Integers(std::initializer_list<int32_t> values) {
  std::string s;
  // Items are raw four-byte little-endian integers, not tagged ones, so Integers({0, 1, 2}) has 12
  // item bytes behind its header.
  for (int32_t v : values) s += LittleEndian(uint32_t(v), 4);
  return ListRecord(int32_t(values.size()), 4, s, false);
}
std::string ObjectList(const std::string& entries, int32_t version = 0) {
  // An object list is its version, the start marker, the entries back to back and the finish
  // marker; with no entries it takes four bytes.
  return Int(version) + kListStart + entries + kListFinish;
}

// ---------------------------------------------------------------- records

struct TBaseRecord {
  // The defaults describe a record named "part" with four vertices and four normals.
  int32_t version = 1;
  std::string name = Text("part");
  std::string vertices = Affine(4);
  std::string normals = Normals(4);
  std::string visible = Bool(true);

  std::string Bytes() const {
    // The visible flag is written only for version 1, so a version 0 record ends after its
    // normals.
    return Int(version) + name + vertices + normals + (version == 1 ? visible : std::string());
  }
};

enum class Kind { Plain, Split, Own };

// The default is a plain vertex-index group over indices 0, 1 and 2, with material m0 and version
// 0.
struct TFaceGroupRecord {
  Kind kind = Kind::Plain;
  // A non-empty class name replaces the kind's, so a record can carry one kind's body under
  // another class's name.
  std::string className;  // empty: the kind's
  int32_t version = 0;    // 1: with a lightmap index
  std::string material = Text("m0");
  int32_t lightmapIndex = 0;
  int32_t indexListVersion = 0;
  std::string vertexIndices = Integers({0, 1, 2});
  int32_t mode = 0;
  int32_t kindVersion = 0;
  std::string normalIndices = Integers({0, 1, 2});
  std::string texCoordIndices = Integers({2, 1, 0});
  std::string texCoords = Affine(3, 0.5f);

  // The common part is the class name, the group version, the material, the lightmap index (only
  // at version 1), the index-list version, the vertex indices and the mode; each kind then appends
  // its own tail.
  std::string Bytes() const {
    static const char* names[] = {"TFGVertexIndexList", "TFGVertexNormalTexIndexList", "TFGIndexTexCoordList"};
    std::string s = Text(className.empty() ? names[int(kind)] : className);
    s += Int(version) + material + (version == 1 ? Int(lightmapIndex) : std::string());
    s += Int(indexListVersion) + vertexIndices + Int(mode);
    // The split kind adds its own version and the normal and texture-coordinate index lists; the
    // own kind instead adds its version and an affine list of its texture coordinates.
    if (kind == Kind::Split) s += Int(kindVersion) + normalIndices + texCoordIndices;
    if (kind == Kind::Own) s += Int(kindVersion) + texCoords;
    return s;
  }
};

enum class ObjectKind { Plain, Morphable, Skinned };

// The defaults make a plain version 3 object with four entries in each per-vertex list, one
// default face group, mode 2 and a four-byte options block.
struct TMeshObjectRecord {
  ObjectKind kind = ObjectKind::Plain;
  std::string className;  // empty: the kind's
  TBaseRecord base;
  int32_t version = 3;
  std::string texCoords = Affine(4, 0.25f);
  std::optional<std::string> lightmap;  // default: by version
  std::string colors = Colors(4);
  std::vector<TFaceGroupRecord> groups = {TFaceGroupRecord{}};
  std::optional<std::string> groupList;  // replaces the groups
  int32_t mode = 2;
  // A tagged size of 4 followed by four raw bytes; cases that write only the size make the size
  // and the bytes disagree.
  std::string options = Int(4) + std::string("\x01\0\0\0", 4);
  std::vector<std::string> extras;
  std::optional<std::string> extraCount;
  // Two integers, written only from version 2 on, after the extra lists.
  int32_t indexA = 0, indexB = 0;
  // Morphable objects.
  int32_t morphVersion = 0;
  std::optional<std::string> targetList;  // default: two targets
  int32_t targetVertices = 4;             // of each default target
  // Skinned objects.
  int32_t skinVersion = 0;
  int32_t rows = 4, width = 2, capacity = 4;
  std::optional<std::string> weights;  // default: rows * width weights

  std::string Bytes() const {
    static const char* names[] = {"TMeshObject", "TMorphableMeshObject", "TSkeletonMeshObject"};
    std::string s = Text(className.empty() ? names[int(kind)] : className);
    s += base.Bytes() + Int(version) + texCoords;
    // An explicit lightmap list wins; otherwise versions 1 and 2 get four texture points, version
    // 3 and above get four affine points shifted by 0.75, and version 0 writes no lightmap list.
    if (lightmap)
      s += *lightmap;
    else if (version == 1 || version == 2)
      s += TexPoints(4);
    else if (version >= 3)
      s += Affine(4, 0.75f);
    s += colors;
    // groupList lets a case put any bytes where the face-group list stands; otherwise each group
    // record goes into an object list.
    if (groupList) {
      s += *groupList;
    } else {
      std::string entries;
      for (const auto& g : groups) entries += g.Bytes();
      s += ObjectList(entries);
    }
    s += Int(mode) + options;
    if (version >= 2) {
      // When extraCount is set, it replaces the count of extra lists, so the count can disagree
      // with how many lists follow.
      s += extraCount ? *extraCount : Int(int32_t(extras.size()));
      for (const auto& e : extras) s += e;
      s += Int(indexA) + Int(indexB);
    }
    // Plain objects end here; morphable objects add a morph version and a target list, and skinned
    // ones add both of those and then the bone-weight block.
    if (kind == ObjectKind::Plain) return s;
    s += Int(morphVersion);
    if (targetList) {
      s += *targetList;
    } else {
      std::string targets;
      // Each default target is a base record with its own name and targetVertices points shifted
      // by its number t, followed by a tagged version 0.
      for (int t = 0; t < 2; ++t) {
        TBaseRecord target;
        target.name = Text("target" + std::to_string(t));
        target.vertices = Affine(targetVertices, float(t));
        targets += Text("TMeshMorphTarget") + target.Bytes() + Int(0);
      }
      s += ObjectList(targets);
    }
    if (kind == ObjectKind::Morphable) return s;
    // The skin header is four tagged integers, and the weights follow as raw bytes.
    s += Int(skinVersion) + Int(rows) + Int(width) + Int(capacity);
    if (weights) {
      s += *weights;
    } else {
      // Each row holds width entries, each a four-byte bone id r % 3 + k followed by a float
      // weight: 0.75 for the first entry and 0.25 for the rest. Rows 4 and width 2 give 8 entries
      // of 8 bytes, with row 1 using ids 1 and 2. A width of zero or below writes nothing.
      for (int r = 0; r < rows && width > 0; ++r)
        for (int k = 0; k < width; ++k) s += LittleEndian(uint32_t(r % 3 + k), 4) + Floats({k == 0 ? 0.75f : 0.25f});
    }
    return s;
  }
};

// A file is an object list of the given object records.
std::string File(const std::vector<TMeshObjectRecord>& objects) {
  std::string entries;
  for (const auto& o : objects) entries += o.Bytes();
  return ObjectList(entries);
}
std::string File(const TMeshObjectRecord& object) { return File(std::vector<TMeshObjectRecord>{object}); }

// One group of the kind in every face-group mode over six vertices.
std::vector<TFaceGroupRecord> GroupsInEveryMode(Kind kind) {
  // Modes 0 to 4 each get one group over all six vertices. Odd modes use m1 and version 1, so only
  // they store a lightmap index, which is mode % 3; mode 3, for instance, gives m1, version 1 and
  // lightmap index 0.
  std::vector<TFaceGroupRecord> groups;
  for (int32_t mode = 0; mode <= 4; ++mode) {
    TFaceGroupRecord g;
    g.kind = kind;
    g.mode = mode;
    g.material = Text(mode % 2 ? "m1" : "m0");
    g.version = mode % 2;
    g.lightmapIndex = mode % 3;
    g.vertexIndices = Integers({0, 1, 2, 3, 4, 5});
    g.normalIndices = Integers({5, 4, 3, 2, 1, 0});
    g.texCoordIndices = Integers({0, 2, 4, 1, 3, 5});
    g.texCoords = Affine(6, 0.5f);
    groups.push_back(g);
  }
  return groups;
}

// Six entries in every per-vertex list, six weight rows and six-vertex targets, so groups that
// index 0 to 5 stay inside every list.
TMeshObjectRecord SixVertexObject() {
  TMeshObjectRecord o;
  o.base.vertices = Affine(6);
  o.base.normals = Normals(6);
  o.texCoords = Affine(6, 0.25f);
  o.lightmap = Affine(6, 0.75f);
  o.colors = Colors(6);
  o.rows = o.capacity = 6;
  o.targetVertices = 6;
  return o;
}

// The file with `a` replaced by `b` at its first place.
std::string Replaced(std::string file, const std::string& a, const std::string& b) {
  // Only the first match is replaced; any later equal run of bytes is left as it was.
  file.replace(file.find(a), a.size(), b);
  return file;
}

}  // namespace

// ---------------------------------------------------------------- seeds

std::vector<TCorpusFile> SeedFiles() {
  std::vector<TCorpusFile> seeds;
  const auto add = [&](const std::string& name, const std::string& bytes) { seeds.push_back({name, bytes}); };

  // The smallest file: an object list with no entries.
  add("empty-list", ObjectList(""));
  add("face-groups", File(TMeshObjectRecord{}));
  {
    TMeshObjectRecord o;
    // With no face groups, these objects are described by their mode and vertex list alone: mode 0
    // over six vertices, then mode 1 over five.
    o.mode = 0;
    o.base.vertices = Affine(6);
    o.groups.clear();
    add("mode-triangles", File(o));
    o.mode = 1;
    o.base.vertices = Affine(5);
    add("mode-triangle-strip", File(o));
  }
  const char* kindNames[] = {"vertex-index", "vertex-normal-tex-index", "index-tex-coord"};
  for (Kind kind : {Kind::Plain, Kind::Split, Kind::Own}) {
    TMeshObjectRecord o = SixVertexObject();
    // One file per face-group kind, each with a group in every mode.
    o.groups = GroupsInEveryMode(kind);
    add(std::string("groups-") + kindNames[int(kind)] + "-every-mode", File(o));
  }
  {
    TMeshObjectRecord o = SixVertexObject();
    for (Kind kind : {Kind::Plain, Kind::Split, Kind::Own})
      for (const auto& g : GroupsInEveryMode(kind)) o.groups.push_back(g);
    add("groups-all-kinds", File(o));
  }
  // Versions 0 to 3 cover each lightmap form; from version 2 on, two extra lists of four and three
  // colours are written.
  for (int32_t version = 0; version <= 3; ++version) {
    TMeshObjectRecord o;
    o.version = version;
    if (version >= 2) o.extras = {Colors(4), Colors(3)};
    add("mesh-object-version-" + std::to_string(version), File(o));
  }
  {
    TMeshObjectRecord o;
    // Version 0 leaves out the visible flag.
    o.base.version = 0;
    add("base-mesh-object-version-0", File(o));
    o = TMeshObjectRecord{};
    o.base.visible = Bool(false);
    // An invisible object followed by a visible default one in the same list.
    add("invisible-object", File(std::vector<TMeshObjectRecord>{o, TMeshObjectRecord{}}));
    o = TMeshObjectRecord{};
    // Version 1 makes the group store its lightmap index.
    o.groups[0].version = 1;
    o.groups[0].lightmapIndex = 1;
    add("face-group-version-1", File(o));
  }
  {
    TMeshObjectRecord o;
    o.kind = ObjectKind::Morphable;
    add("morphable", File(o));
    o.targetVertices = 3;  // fewer than the object's, as many as the groups index
    add("morphable-short-target", File(o));
    // This record still carries the three-vertex targets set above.
    o.kind = ObjectKind::Skinned;
    o.width = 0;  // a row per vertex, without entries
    add("skinned-rows-without-entries-short-target", File(o));
    o.kind = ObjectKind::Morphable;
    // No vertices or normals, and an empty target list.
    o.base.vertices = Affine(0);
    o.base.normals = Normals(0);
    o.targetList = ObjectList("");
    add("morphable-without-targets", File(o));
  }
  // Skinned objects with one, two and four weights per row.
  for (int32_t width : {1, 2, 4}) {
    TMeshObjectRecord o = SixVertexObject();
    o.kind = ObjectKind::Skinned;
    o.width = width;
    o.groups = GroupsInEveryMode(Kind::Split);
    add("skinned-width-" + std::to_string(width), File(o));
  }
  {
    // Plain, morphable and skinned objects in one list: the morphable one has
    // own-texture-coordinate groups in every mode, and the skinned one uses mode 0.
    TMeshObjectRecord plain, morph = SixVertexObject(), skin = SixVertexObject();
    morph.kind = ObjectKind::Morphable;
    morph.groups = GroupsInEveryMode(Kind::Own);
    skin.kind = ObjectKind::Skinned;
    skin.mode = 0;
    add("mixed-objects", File({plain, morph, skin}));
  }
  return seeds;
}

// ---------------------------------------------------------------- malformed files

std::vector<TMalformedFile> MalformedFiles() {
  std::vector<TMalformedFile> files;
  const auto add = [&](const std::string& name, const std::string& bytes, const std::string& errorClass,
                       const std::string& fragment) { files.push_back({name, bytes, errorClass, fragment}); };
  // The default, morphable and six-vertex skinned files are the bases that the truncation cases
  // cut short.
  const TMeshObjectRecord good;
  const std::string goodFile = File(good);
  TMeshObjectRecord skinned = SixVertexObject();
  skinned.kind = ObjectKind::Skinned;
  const std::string skinnedFile = File(skinned);
  TMeshObjectRecord morphable;
  morphable.kind = ObjectKind::Morphable;
  const std::string morphableFile = File(morphable);
  // Each helper starts from a fresh record, the default one or, for withSkin, the skinned one, and
  // applies one change before building the file; withGroup sets the first group's kind before its
  // change.
  const auto with = [&](const std::function<void(TMeshObjectRecord&)>& change) {
    TMeshObjectRecord o;
    change(o);
    return File(o);
  };
  const auto withGroup = [&](Kind kind, const std::function<void(TFaceGroupRecord&)>& change) {
    TMeshObjectRecord o;
    o.groups[0].kind = kind;
    change(o.groups[0]);
    return File(o);
  };
  const auto withSkin = [&](const std::function<void(TMeshObjectRecord&)>& change) {
    TMeshObjectRecord o = skinned;
    change(o);
    return File(o);
  };

  // Ends at structural boundaries.
  const std::string head = Int(0) + kListStart;
  const std::string className = Text("TMeshObject");
  add("truncated-empty-file", "", "EReadError", "Unexpected end of data at byte offset 0");
  add("truncated-after-list-version", Int(0), "EReadError", "Unexpected end of data at byte offset 2");
  add("truncated-after-list-start", head, "EReadError", "Unexpected end of data at byte offset 3");
  // The class-name record is a tag, a length byte and 11 characters, 13 bytes in all; keeping 6 of
  // them leaves 4 of the 11 characters. Adding all 13 to the 3-byte head gives the offset of 16 in
  // the next case.
  add("truncated-inside-class-name", head + className.substr(0, 6), "EReadError", "11 bytes needed, 4 left");
  add("truncated-after-class-name", head + className, "EReadError", "Unexpected end of data at byte offset 16");
  // The vertex items are four points of 12 bytes, 48 in all; cutting 20 bytes into them leaves 20.
  add("truncated-inside-vertex-items", goodFile.substr(0, goodFile.find(AffineItems(4)) + 20), "EReadError",
      "48 bytes needed, 20 left");
  add("truncated-before-visible-flag", goodFile.substr(0, goodFile.find(Normals(4)) + Normals(4).size()), "EReadError",
      "1 byte needed, 0 left");
  // Keeping 5 bytes of the class name leaves the tag, the length and 3 of its 18 characters.
  add("truncated-inside-face-group-list", goodFile.substr(0, goodFile.find(Text("TFGVertexIndexList")) + 5),
      "EReadError", "18 bytes needed");
  add("truncated-before-list-finish", goodFile.substr(0, goodFile.size() - 1), "EReadError", "1 byte needed, 0 left");
  // Dropping the last 5 bytes removes the list finish marker and 4 bytes of the weights; six rows
  // of two 8-byte entries make 96 bytes, so 92 remain.
  add("truncated-inside-bone-weights", skinnedFile.substr(0, skinnedFile.size() - 5), "EReadError",
      "96 bytes needed, 92 left");
  // Keeping 3 bytes of the second target's name leaves the tag, the length and 1 of its 7
  // characters.
  add("truncated-inside-morph-targets", morphableFile.substr(0, morphableFile.find(Text("target1")) + 3),
      "EReadError", "7 bytes needed");

  // Values of the wrong kind.
  add("wrong-kind-list-version-as-text", Text("0") + kListStart + kListFinish, "EReadError",
      "TBinaryReader, read type error");
  // The vertex list's version is followed by a text where its count belongs.
  add("wrong-kind-vertex-count-as-text", Replaced(goodFile, Affine(4), Int(0) + Text("4")), "EReadError",
      "read type error");
  add("wrong-kind-name-as-integer", Replaced(goodFile, Text("part"), Int(4)), "EReadError", "read type error");
  add("wrong-kind-visible-flag-as-integer", with([](TMeshObjectRecord& o) { o.base.visible = Int(1); }), "EReadError",
      "read type error");
  // A value of another kind where a class name stands yields the list-level error rather than a
  // read error.
  add("wrong-kind-real-where-class-expected", head + Byte(5) + std::string(10, '\0'), "Exception",
      "Broken ObjectList archive");
  add("wrong-kind-list-start-where-count-expected", Replaced(goodFile, Affine(4), Int(0) + kListStart), "EReadError",
      "read type error");
  add("wrong-kind-unknown-value-kind-7", head + Byte(7), "Exception", "Broken ObjectList archive");
  add("wrong-kind-unknown-value-kind-in-record", Replaced(goodFile, Affine(4), Byte(0x7F)), "EReadError",
      "read type error");

  // Counts and lengths: huge and negative, for each kind of list.
  const auto count = [](int32_t n, int32_t itemSize, bool vectorVersion) {
    // The items are always 24 filler bytes whatever the count claims, so only the header decides
    // the outcome.
    return ListRecord(n, itemSize, std::string(24, '\x11'), vectorVersion);
  };
  // Each place names one list in the file, its item size, whether it carries a vector-list
  // version, and how to put a list record there.
  struct TListPlace {
    const char* name;
    int32_t itemSize;
    bool vectorVersion;
    std::function<std::string(const std::string&)> file;
  };
  const TListPlace places[] = {
      {"affine-vertices", 12, true, [&](const std::string& l) { return with([&](auto& o) { o.base.vertices = l; }); }},
      {"affine-normals", 12, true, [&](const std::string& l) { return with([&](auto& o) { o.base.normals = l; }); }},
      {"affine-tex-coords", 12, true, [&](const std::string& l) { return with([&](auto& o) { o.texCoords = l; }); }},
      {"vector-colors", 16, true, [&](const std::string& l) { return with([&](auto& o) { o.colors = l; }); }},
      {"tex-point-lightmap", 8, false, [&](const std::string& l) {
         return with([&](auto& o) {
           // Version 2 makes the lightmap a texture-point list, so this place tests 8-byte items.
           o.version = 2;
           o.lightmap = l;
         });
       }},
      {"integer-vertex-indices", 4, false,
       [&](const std::string& l) { return withGroup(Kind::Plain, [&](auto& g) { g.vertexIndices = l; }); }},
      {"integer-normal-indices", 4, false,
       [&](const std::string& l) { return withGroup(Kind::Split, [&](auto& g) { g.normalIndices = l; }); }},
      {"affine-own-tex-coords", 12, true,
       [&](const std::string& l) { return withGroup(Kind::Own, [&](auto& g) { g.texCoords = l; }); }},
  };
  for (const auto& p : places) {
    // The expected byte count is computed in 64 bits: 0x7FFFFFFF times 12 is 25769803764, which
    // would not fit in 32 bits.
    add(std::string("count-huge-") + p.name, p.file(count(0x7FFFFFFF, p.itemSize, p.vectorVersion)), "EReadError",
        std::to_string(int64_t(0x7FFFFFFF) * p.itemSize) + " bytes needed");
    add(std::string("count-negative-") + p.name, p.file(count(-5, p.itemSize, p.vectorVersion)), "EReadError",
        "negative count in archive (-5)");
  }
  for (const auto& p : places) {
    if (std::string(p.name) == "affine-normals" || std::string(p.name) == "integer-normal-indices") continue;
    // A four-byte item size becomes 8, and any other grows by 4: 12 becomes 16, 16 becomes 20 and
    // 8 becomes 12.
    const int32_t wrong = p.itemSize == 4 ? 8 : p.itemSize + 4;
    add(std::string("item-size-wrong-") + p.name, p.file(count(2, wrong, p.vectorVersion)), "EReadError",
        "item size " + std::to_string(wrong) + " in archive, expected " + std::to_string(p.itemSize));
  }
  // A million items of size 0, and next two of size -12; the expected message names the item size,
  // not a byte count.
  add("item-size-zero-vertices", with([](auto& o) { o.base.vertices = ListRecord(1000000, 0, "", true); }),
      "EReadError", "item size 0 in archive, expected 12");
  add("item-size-negative-vertices", with([](auto& o) { o.base.vertices = ListRecord(2, -12, "", true); }),
      "EReadError", "item size -12 in archive, expected 12");
  add("count-huge-extra-tex-coord-lists", with([](auto& o) { o.extraCount = Int(0x7FFFFFFF); }), "EReadError",
      "bytes needed");
  add("count-negative-extra-tex-coord-lists", with([](auto& o) { o.extraCount = Int(-1); }), "EReadError",
      "negative count in archive (-1)");
  // Rows and capacity are large while no weight bytes follow.
  add("count-huge-bone-weight-rows", withSkin([](auto& o) {
        o.rows = o.capacity = 0x7FFFFFF;
        o.weights = std::string();
      }), "EReadError",
      "bytes needed");
  add("count-negative-bone-weight-rows", withSkin([](auto& o) { o.rows = -1; }), "EReadError",
      "bone weights count outside 0..capacity (rows -1");
  add("count-huge-bone-weight-row-width", withSkin([](auto& o) { o.width = 100000; }), "EReadError",
      "bone weights row too wide");
  add("count-negative-bone-weight-row-width", withSkin([](auto& o) { o.width = -2; }), "EReadError",
      "bone weights width below 0 (rows 6, width -2, capacity 6)");
  // With width 0 no entries follow, so the expected message compares the rows with the vertices
  // rather than with the bytes left.
  add("count-huge-bone-weight-rows-without-entries", withSkin([](auto& o) {
        o.width = 0;
        o.rows = o.capacity = 0x7FFFFFFF;
      }), "EReadError",
      "bone weights rows without entries beyond the vertices (rows 2147483647, width 0");
  add("count-huge-bone-weight-capacity-without-entries", withSkin([](auto& o) {
        o.width = 0;
        o.capacity = 0x7FFFFFFF;
      }), "EReadError",
      "bone weights capacity beyond what the record holds (rows 6, width 0");
  add("count-huge-bone-weight-capacity", withSkin([](auto& o) { o.capacity = 0x7FFFFFFF; }), "EReadError",
      "bone weights capacity beyond what the record holds");
  // Only the options size is written, and it lies outside the 0..4 range that the message names.
  add("count-huge-options-size", with([](auto& o) { o.options = Int(1000); }), "EReadError",
      "options size 1000 outside 0..4");
  add("count-negative-options-size", with([](auto& o) { o.options = Int(-1); }), "EReadError",
      "options size -1 outside 0..4");
  add("length-huge-long-text", Replaced(goodFile, Text("part"), Byte(12) + LittleEndian(0x7FFFFFFF, 4)), "EReadError",
      "2147483647 bytes needed");
  // Read as a signed length, 0xFFFFFFF0 is -16.
  add("length-negative-long-text", Replaced(goodFile, Text("part"), Byte(12) + LittleEndian(0xFFFFFFF0, 4)),
      "EReadError", "negative count in archive (-16)");
  // The wide-text length counts two-byte characters: 0x40000000 of them are 2147483648 bytes.
  add("length-huge-wide-text", Replaced(goodFile, Text("part"), Byte(18) + LittleEndian(0x40000000, 4)),
      "EReadError", "2147483648 bytes needed");
  add("length-huge-utf8-text", Replaced(goodFile, Text("part"), Byte(20) + LittleEndian(0x7FFFFFFF, 4)),
      "EReadError", "2147483647 bytes needed");
  add("length-huge-class-name", head + Byte(12) + LittleEndian(0x7FFFFFFF, 4) + "TMesh", "EReadError",
      "2147483647 bytes needed");
  // The class and fragment are empty because an invalid UTF-8 object name is expected to load.
  add("utf8-invalid-in-object-name", Replaced(goodFile, Text("part"), Byte(20) + LittleEndian(5, 4) + "\xC3\x28\xFF\xE2\x82"),
      "", "");
  add("utf8-invalid-in-class-name", head + Byte(20) + LittleEndian(4, 4) + "T\xFF\xC3\x28", "EClassNotFound",
      "not found");
  // Only the first 100 bytes are kept, so the header claims 0x7FFFFFFF items with almost nothing
  // behind them; 0x7FFFFFFF times 12 gives the byte count in the message.
  add("header-2pow31-items-in-100-bytes",
      [&] {
        std::string f = with([](auto& o) { o.base.vertices = ListRecord(int32_t(0x7FFFFFFF), 12, "", true); });
        return f.substr(0, 100);
      }(),
      "EReadError", "25769803764 bytes needed");
  add("header-minus-2pow31-items-in-100-bytes",
      [&] {
        // INT32_MIN as the count, again cut to 100 bytes.
        std::string f = with([](auto& o) { o.base.vertices = ListRecord(INT32_MIN, 12, "", true); });
        return f.substr(0, 100);
      }(),
      "EReadError", "negative count in archive (-2147483648)");

  // Indices outside what they index, per face-group kind.
  const Kind kinds[] = {Kind::Plain, Kind::Split, Kind::Own};
  const char* kindNames[] = {"vertex-index-list", "vertex-normal-tex-index-list", "index-tex-coord-list"};
  const char* classNames[] = {"TFGVertexIndexList", "TFGVertexNormalTexIndexList", "TFGIndexTexCoordList"};
  // The default object has four vertices, so index 4 and index -1 both fall outside for each kind;
  // the message begins with the group's class name.
  for (int k = 0; k < 3; ++k) {
    add(std::string("index-vertex-past-the-vertices-") + kindNames[k],
        withGroup(kinds[k], [](auto& g) { g.vertexIndices = Integers({0, 1, 4}); }), "EReadError",
        std::string(classNames[k]) + ": vertex index 4 outside the 4 vertices");
    add(std::string("index-vertex-negative-") + kindNames[k],
        withGroup(kinds[k], [](auto& g) { g.vertexIndices = Integers({0, -1, 2}); }), "EReadError",
        std::string(classNames[k]) + ": vertex index -1 outside the 4 vertices");
  }
  // Mode 1 with three indices in range and a last one of 0x7FFFFFFF.
  add("index-vertex-huge-in-a-strip", withGroup(Kind::Plain, [](auto& g) {
        g.mode = 1;
        g.vertexIndices = Integers({0, 1, 2, 0x7FFFFFFF});
      }),
      "EReadError", "vertex index 2147483647 outside the 4 vertices");
  // Normal and texture indices are read only where the lists reach.
  add("index-normal-past-the-normals-vertex-normal-tex-index-list",
      withGroup(Kind::Split, [](auto& g) { g.normalIndices = Integers({0, 9, 2}); }), "", "");
  add("index-normal-negative-vertex-normal-tex-index-list",
      withGroup(Kind::Split, [](auto& g) { g.normalIndices = Integers({0, INT32_MIN, 2}); }), "", "");
  add("index-tex-coord-past-the-tex-coords-vertex-normal-tex-index-list",
      withGroup(Kind::Split, [](auto& g) { g.texCoordIndices = Integers({0, 1, 1000000}); }), "", "");
  // The lightmap library is the viewer's, not the file's: a group whose
  // lightmap the library lacks is drawn without the library's lightmaps.
  add("index-lightmap-past-the-library", withGroup(Kind::Plain, [](auto& g) {
        g.version = 1;
        g.lightmapIndex = 0x7FFFFFFF;
      }),
      "", "");
  // The bone ids -7 i wrap to large unsigned values for every i above 0; the file is still
  // expected to load.
  add("index-skin-bone-ids-outside-the-skeleton", withSkin([](auto& o) {
        o.weights = std::string();
        for (int i = 0; i < o.rows * o.width; ++i) o.weights->append(LittleEndian(uint32_t(-7 * i), 4) + Floats({0.5f}));
      }),
      "", "");

  // Lists whose lengths disagree: left out where they fall short.
  add("lengths-normal-indices-shorter-than-vertex-indices",
      withGroup(Kind::Split, [](auto& g) { g.normalIndices = Integers({0}); }), "", "");
  add("lengths-tex-coord-indices-longer-than-vertex-indices",
      withGroup(Kind::Split, [](auto& g) { g.texCoordIndices = Integers({0, 1, 2, 3, 0, 1}); }), "", "");
  add("lengths-own-tex-coords-shorter-than-indices", withGroup(Kind::Own, [](auto& g) { g.texCoords = Affine(1); }),
      "", "");
  add("lengths-normals-and-colours-shorter-than-vertices", with([](auto& o) {
        o.base.normals = Normals(1);
        o.colors = Colors(2);
        o.texCoords = Affine(0);
      }),
      "", "");
  // The first target has a vertices and the default four normals; the second has b vertices and no
  // normals.
  const auto withTargets = [&](int32_t a, int32_t b) {
    TMeshObjectRecord o = morphable;
    TBaseRecord first, second;
    first.vertices = Affine(a);
    second.vertices = Affine(b);
    second.normals = Normals(0);
    o.targetList = ObjectList(Text("TMeshMorphTarget") + first.Bytes() + Int(0) + Text("TMeshMorphTarget") +
                              second.Bytes() + Int(0));
    return File(o);
  };
  add("lengths-morph-target-with-other-vertex-count", withTargets(3, 9), "", "");
  // The default group indexes 0 to 2, so a first target with only two vertices puts index 2
  // outside; the message is prefixed with the object class and the target number.
  add("index-vertex-past-a-morph-target", withTargets(2, 9), "EReadError",
      "TMorphableMeshObject: morph target 0: TFGVertexIndexList: vertex index 2 outside the 2 vertices");
  // Forty weight rows against six vertices.
  add("lengths-bone-weight-rows-beyond-the-vertices", withSkin([](auto& o) { o.rows = o.capacity = 40; }), "", "");
  add("lengths-triangle-mode-with-4-vertices", with([](auto& o) {
        o.mode = 0;
        o.groups.clear();
      }),
      "", "");
  // Unknown mesh-object and face-group modes are both expected to load.
  add("mode-unknown-mesh-object-mode", with([](auto& o) { o.mode = 200; }), "", "");
  add("mode-unknown-face-group-mode", withGroup(Kind::Split, [](auto& g) { g.mode = 77; }), "", "");

  // Classes that do not belong where they stand.
  add("class-unknown", head + Text("TNoSuchMesh"), "EClassNotFound", "Class \"TNoSuchMesh\" not found");
  // TFaceGroup gets the plain group's body but is expected to be refused as a class that an
  // archive cannot create.
  add("class-unarchivable-plain-face-group", withGroup(Kind::Plain, [](auto& g) { g.className = "TFaceGroup"; }),
      "Exception", "class TFaceGroup cannot be created from an archive");
  add("class-list-where-mesh-object-expected", head + Text("TAffineVectorList") + Affine(2) + kListFinish, "Exception",
      "class TAffineVectorList where a kind of TMeshObject was expected");
  add("class-mesh-object-where-face-group-expected",
      with([](auto& o) { o.groupList = ObjectList(Text("TMeshObject")); }), "Exception",
      "class TMeshObject where a kind of TFaceGroup was expected");
  add("class-face-group-where-mesh-object-expected", head + Text("TFGVertexIndexList"), "Exception",
      "class TFGVertexIndexList where a kind of TMeshObject was expected");
  add("class-morph-target-where-mesh-object-expected", head + Text("TMeshMorphTarget"), "Exception",
      "class TMeshMorphTarget where a kind of TMeshObject was expected");
  add("class-mesh-object-where-morph-target-expected", [&] {
        TMeshObjectRecord o = morphable;
        o.targetList = ObjectList(Text("TMeshObject"));
        return File(o);
      }(), "Exception", "class TMeshObject where a kind of TMeshMorphTarget was expected");
  add("class-scene-object-where-mesh-object-expected", head + Text("TGLFreeForm"), "Exception",
      "class TGLFreeForm where a kind of TMeshObject was expected");
  add("class-effect-where-mesh-object-expected", head + Text("TGLBExplosionFX"), "EClassNotFound",
      "Class \"TGLBExplosionFX\" not found");
  // A tagged integer where a class name stands refers to a class already read; with none read yet,
  // index 0 is out of bounds.
  add("class-table-index-past-the-table", head + Int(0), "EListError", "List index (0) out of bounds");
  add("class-table-index-past-the-table-after-one-class", [&] {
        std::string entries = good.Bytes();
        // After one full object, its class at index 0 is the only one known. Index 1, followed by
        // the object's bytes without their 13-byte class name (className.size()), therefore fails.
        return ObjectList(entries + Int(1) + entries.substr(className.size()));
      }(), "EListError", "List index (1) out of bounds");
  add("class-table-index-negative", head + Int(-1), "EListError", "List index (-1) out of bounds");
  add("class-null-entry-with-a-reference", head + Bool(true) + Int(0x1234), "Exception", "Broken ObjectList archive");

  // Nesting.
  add("nesting-list-starts", head + std::string(100000, '\x01'), "Exception", "Broken ObjectList archive");
  // Start markers where the base record's version is expected.
  add("nesting-lists-where-a-version-stands", Int(0) + kListStart + className + std::string(1000, '\x01'),
      "EReadError", "read type error");

  // Archive versions each record does not know.
  add("version-object-list-1", ObjectList("", 1), "EFilerException", "unknown archive version 1");
  // Each case from here on writes a version number the record does not accept; the message names
  // the record wherever the reader adds that name.
  add("version-base-list-1", with([](auto& o) { o.base.vertices = ListRecord(1, 12, AffineItems(1), true, 1); }),
      "EFilerException", "unknown archive version 1");
  add("version-vector-list-1", with([](auto& o) { o.base.vertices = ListRecord(1, 12, AffineItems(1), true, 0, 1); }),
      "EFilerException", "unknown archive version 1");
  add("version-base-mesh-object-2", with([](auto& o) { o.base.version = 2; }), "EFilerException", "unknown archive version 2");
  add("version-mesh-object-4", with([](auto& o) { o.version = 4; }), "EFilerException", "TMeshObject : unknown archive version 4");
  add("version-mesh-object-negative", with([](auto& o) { o.version = -1; }), "EFilerException",
      "TMeshObject : unknown archive version -1");
  add("version-face-group-2", withGroup(Kind::Plain, [](auto& g) { g.version = 2; }), "EFilerException",
      "unknown archive version 2");
  add("version-vertex-index-list-1", withGroup(Kind::Plain, [](auto& g) { g.indexListVersion = 1; }), "EFilerException",
      "TFGVertexIndexList : unknown archive version 1");
  add("version-vertex-normal-tex-index-list-1", withGroup(Kind::Split, [](auto& g) { g.kindVersion = 1; }), "EFilerException",
      "TFGVertexNormalTexIndexList : unknown archive version 1");
  add("version-index-tex-coord-list-1", withGroup(Kind::Own, [](auto& g) { g.kindVersion = 1; }), "EFilerException",
      "TFGIndexTexCoordList : unknown archive version 1");
  add("version-morphable-mesh-object-1", [&] {
        TMeshObjectRecord o = morphable;
        o.morphVersion = 1;
        return File(o);
      }(), "EFilerException", "TMorphableMeshObject : unknown archive version 1");
  add("version-morph-target-1", [&] {
        TMeshObjectRecord o = morphable;
        o.targetList = ObjectList(Text("TMeshMorphTarget") + TBaseRecord{}.Bytes() + Int(1));
        return File(o);
      }(), "EFilerException", "TMeshMorphTarget : unknown archive version 1");
  add("version-skeleton-mesh-object-1", withSkin([](auto& o) { o.skinVersion = 1; }), "EFilerException",
      "TSkeletonMeshObject : unknown archive version 1");
  return files;
}

// The first matching class in the listed order wins, so a class derived from another listed one is
// named only if it comes before that one. Any other library exception maps to "Exception", and
// anything else to "std::exception".
std::string ExceptionClassName(const std::exception& e) {
  using namespace vx;
  if (dynamic_cast<const EClassNotFound*>(&e)) return "EClassNotFound";
  if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
  if (dynamic_cast<const EWriteError*>(&e)) return "EWriteError";
  if (dynamic_cast<const EFilerError*>(&e)) return "EFilerError";
  if (dynamic_cast<const EFOpenError*>(&e)) return "EFOpenError";
  if (dynamic_cast<const EFCreateError*>(&e)) return "EFCreateError";
  if (dynamic_cast<const EStreamError*>(&e)) return "EStreamError";
  if (dynamic_cast<const EListError*>(&e)) return "EListError";
  if (dynamic_cast<const EInvalidCast*>(&e)) return "EInvalidCast";
  if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
  if (dynamic_cast<const EAbstractError*>(&e)) return "EAbstractError";
  if (dynamic_cast<const EOpenGLError*>(&e)) return "EOpenGLError";
  if (dynamic_cast<const EFilerException*>(&e)) return "EFilerException";
  if (dynamic_cast<const EInvalidFileSignature*>(&e)) return "EInvalidFileSignature";
  if (dynamic_cast<const EInvalidVectorFile*>(&e)) return "EInvalidVectorFile";
  if (dynamic_cast<const Exception*>(&e)) return "Exception";
  return "std::exception";
}

}  // namespace vxfuzz
