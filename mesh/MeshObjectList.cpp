/*
 * Holds the mesh objects of one mesh and passes list-wide work to each item: morphing, bounds,
 * offsets, material caches, triangle extraction and name lookup. Reading or copying goes through
 * the owning-list base first. Then, only when the list has an owner mesh, skeleton items are
 * prepared into bone space. The base CopyFrom calls CopyOfItem once per source item before it lets
 * go of the old items.
 */
#include "mesh/MeshObjectList.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "mesh/SkeletonMeshObject.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"

namespace vx {

VX_DEFINE_CLASS(TMeshObjectList, TPersistentObjectList)

TMeshObjectList::~TMeshObjectList() { Clear(); }

// Material caches are dropped while the items still exist; the base Clear then detaches and frees
// each item.
void TMeshObjectList::Clear() {
  DropMaterialCache();
  TOwningObjectList::Clear();
}

void TMeshObjectList::ReadArchive(TVirtualReader& reader) {
  TOwningObjectList::ReadArchive(reader);
  PrepareBoneSpaceMeshes();
}

void TMeshObjectList::CopyFrom(const TPersistent* source) {
  TOwningObjectList::CopyFrom(source);
  if (source != this) PrepareBoneSpaceMeshes();
}

void TMeshObjectList::PrepareBoneSpaceMeshes() {
  if (!owner_) return;
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->Is<TSkeletonMeshObject>()) static_cast<TSkeletonMeshObject*>(ItemAt(i))->PrepareBoneSpaceMeshes();
}

void TMeshObjectList::MorphTo(int32_t index) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->Is<TMorphableMeshObject>()) static_cast<TMorphableMeshObject*>(ItemAt(i))->MorphTo(index);
}

void TMeshObjectList::Lerp(int32_t index1, int32_t index2, float t) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->Is<TMorphableMeshObject>())
      static_cast<TMorphableMeshObject*>(ItemAt(i))->Lerp(index1, index2, t);
}

int32_t TMeshObjectList::MorphTargetCount() const noexcept {
  // Starting at the largest int32_t lets the first morphable item set the value. For items with 4
  // and 2 targets the result is 2; with no morphable item the untouched maximum maps to 0.
  int32_t result = std::numeric_limits<int32_t>::max();
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->Is<TMorphableMeshObject>())
      result = std::min(result, static_cast<const TMorphableMeshObject*>(ItemAt(i))->MorphTargets().Count());
  return result == std::numeric_limits<int32_t>::max() ? 0 : result;
}

std::unique_ptr<TMeshObject> TMeshObjectList::CopyOfItem(const TMeshObject& item) {
  const TClass& cls = item.ClassType();
  // Class record addresses are compared, so only an exact TMeshObject takes this path; every
  // subclass goes through the archive round trip below.
  if (&cls == &TMeshObject::StaticClass()) {
    // The mesh object's own copy takes everything archived but Visible.
    auto copy = std::make_unique<TMeshObject>();
    copy->CopyFrom(&item);
    copy->SetVisible(item.Visible());
    return copy;
  }
  // Kinds of mesh objects copy through their record.
  if (!cls.CanCreate()) throw EConvertError("Cannot create a " + item.ClassName());
  std::unique_ptr<TMeshObject> copy(static_cast<TMeshObject*>(cls.create()));
  TStringStream stream;
  TBinaryWriter writer(stream);
  // Writing the item and reading it back into the new object runs that class's own read-time
  // checks and fix-ups. A failing read throws out of here, and the unique_ptr frees the copy.
  item.WriteArchive(writer);
  stream.SetPosition(0);
  TBinaryReader reader(stream);
  copy->ReadArchive(reader);
  return copy;
}

void TMeshObjectList::InvalidateRenderData() {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->InvalidateRenderData();
}

void TMeshObjectList::PrepareMaterialCache(const TGLMaterialLibrary* library) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->PrepareMaterialCache(library);
}

void TMeshObjectList::DropMaterialCache() noexcept {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (TMeshObject* item = ItemAt(i)) item->DropMaterialCache();
}

void TMeshObjectList::GetBounds(TAffineVector& min, TAffineVector& max) const {
  // The starting values of +1e30 and -1e30 let the first item's bounds replace both. A single item
  // spanning (0,-1,2) to (3,4,5) becomes the result unchanged.
  constexpr float kFar = 1e30f;
  min = {kFar, kFar, kFar};
  max = {-kFar, -kFar, -kFar};
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) {
    TAffineVector itemMin, itemMax;
    ItemAt(i)->GetBounds(itemMin, itemMax);
    for (int axis = 0; axis < 3; ++axis) {
      // The negated >= also takes the item's coordinate when either value is NaN; the upper bound
      // below changes only on a strictly larger value.
      if (!(itemMin[axis] >= min[axis])) min[axis] = itemMin[axis];
      if (itemMax[axis] > max[axis]) max[axis] = itemMax[axis];
    }
  }
}

void TMeshObjectList::OffsetBy(const TAffineVector& delta) {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i) ItemAt(i)->OffsetBy(delta);
}

std::unique_ptr<TAffineVectorList> TMeshObjectList::ExtractTriangles(TAffineVectorList* texCoords,
                                                                     TAffineVectorList* normals) const {
  auto result = std::make_unique<TAffineVectorList>();
  // One pair of temporaries serves every item; their storage is kept.
  const auto texCoordPart = texCoords ? std::make_unique<TAffineVectorList>() : nullptr;
  const auto normalPart = normals ? std::make_unique<TAffineVectorList>() : nullptr;
  const int32_t count = Count();
  // Growing the lists exactly item by item would copy them over and over.
  TListAppendRun texCoordRun(texCoords), normalRun(normals);
  std::optional<TListAppendRun> resultRun;
  for (int32_t i = 0; i < count; ++i) {
    const TMeshObject& item = *ItemAt(i);
    // Invisible items add nothing to any of the three outputs.
    if (!item.Visible()) continue;
    std::unique_ptr<TAffineVectorList> part = item.ExtractTriangles(texCoordPart.get(), normalPart.get());
    if (part) {
      // While result is still empty (no part yet, or only empty parts), the part replaces it. Only
      // a second non-empty part starts the append run on result.
      if (result->Count() == 0) {
        result = std::move(part);  // the first triangles need no second copy
      } else {
        if (!resultRun) resultRun.emplace(result.get());
        result->AppendList(part.get());
      }
    }
    if (texCoords) {
      texCoords->AppendList(texCoordPart.get());
      // Emptying the temporary keeps its storage, and the next item fills it from count 0.
      texCoordPart->SetCount(0);
    }
    if (normals) {
      normals->AppendList(normalPart.get());
      normalPart->SetCount(0);
    }
  }
  // Each run is finished only after every item has been appended.
  if (resultRun) resultRun->Done();
  texCoordRun.Done();
  normalRun.Done();
  return result;
}

TMeshObject* TMeshObjectList::FindByName(std::string_view name) const noexcept {
  const int32_t count = Count();
  for (int32_t i = 0; i < count; ++i)
    if (ItemAt(i)->Name() == name) return ItemAt(i);
  return nullptr;
}

}  // namespace vx
