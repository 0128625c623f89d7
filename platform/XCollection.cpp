/*
 * Keeps a process-wide registry of item classes by name and a collection that owns its items
 * through raw pointers. An item constructed with an owner adds itself to that owner's list and
 * removes itself in its destructor, so deleting an item is all that Delete and Clear do. A stored
 * collection is a marker, a version, a count and, for each item, its class name followed by the
 * item's own data. Reading looks each class up in the registry, checks that it may belong here and
 * creates the item against this collection; CopyFrom reuses the same format through a memory
 * stream.
 */
#include "platform/XCollection.h"

#include <algorithm>
#include <memory>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace vx {

VX_DEFINE_CLASS(TXCollection, TPersistent)
VX_DEFINE_CLASS(TXCollectionItem, TGLInterfacedPersistent)

// ---------------------------------------------------------------- registry

namespace {
// A function-local static is built on first use, so registration from other files' static
// initialisers does not depend on initialisation order.
std::vector<const TXCollectionItemClass*>& ItemClasses() {
  static std::vector<const TXCollectionItemClass*> classes;
  return classes;
}

// Smallest stored item: its class name, version and name, each at least two bytes.
constexpr int64_t kMinStoredItemBytes = 6;
}  // namespace

void RegisterCollectionItemClass(const TXCollectionItemClass* cls) {
  // Names are the key: a second class with an already registered name is ignored.
  if (!FindCollectionItemClass(cls->Name())) ItemClasses().push_back(cls);
}

void UnregisterCollectionItemClass(const TXCollectionItemClass* cls) noexcept {
  // Removes every entry sharing cls's name, not only cls itself.
  std::erase_if(ItemClasses(), [cls](const TXCollectionItemClass* c) { return c->Name() == cls->Name(); });
}

const TXCollectionItemClass* FindCollectionItemClass(std::string_view name) noexcept {
  for (const TXCollectionItemClass* c : ItemClasses())
    if (c->Name() == name) return c;
  return nullptr;
}

// ---------------------------------------------------------------- collection

TXCollectionItem* TXCollection::Item(int32_t index) const {
  if (index < 0 || index >= Count())
    RaiseListIndexOutOfBounds(index);
  return items_[size_t(index)];
}

int32_t TXCollection::IndexOf(const TXCollectionItem* item) const noexcept {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int32_t(it - items_.begin());
}

// The destructor erases the item from items_, so every later item shifts down one index.
void TXCollection::Delete(int32_t index) { delete Item(index); }

// Each delete shrinks items_ through the item's destructor, and that is what ends the loop.
void TXCollection::Clear() {
  while (!items_.empty()) delete items_.back();
}

const TClass& TXCollection::ItemsClass() const noexcept { return TXCollectionItem::StaticClass(); }

void TXCollection::WriteToFiler(TValueWriter& writer) const {
  writer.WriteInteger(kXCollectionMarker);
  writer.WriteInteger(kXCollectionVersion);
  writer.WriteInteger(Count());
  for (const TXCollectionItem* item : items_) {
    writer.WriteString(item->ClassType().Name());
    item->WriteToFiler(writer);
  }
}

void TXCollection::ReadFromFiler(TValueReader& reader) {
  if (reader.ReadInteger() != kXCollectionMarker) throw EReadError("Invalid stored collection: marker missing");
  const int32_t version = reader.ReadInteger();
  if (version != kXCollectionVersion)
    throw EReadError(ClassName() + " : unknown archive version " + std::to_string(version));
  const int32_t count = reader.ReadInteger();
  reader.CheckCount(count, kMinStoredItemBytes);
  // Clear comes after the marker and version checks, so a stream that fails them leaves the
  // current items in place.
  Clear();
  for (int32_t i = 0; i < count; ++i) {
    const std::string className = reader.ReadString();
    const TXCollectionItemClass* cls = FindCollectionItemClass(className);
    if (!cls) throw EClassNotFound("Unknown collection item class \"" + PrintableText(className) + "\"");
    if (!cls->meta->InheritsFrom(ItemsClass()))
      throw EReadError("Class " + PrintableText(className) + " cannot be an item of " + ClassName());
    // If reading the item throws, the unique_ptr deletes it, while items read before it remain in
    // the collection.
    std::unique_ptr<TXCollectionItem> item(cls->create(*this));
    item->ReadFromFiler(reader);
    item.release();  // read completely: the collection keeps it
  }
}

void TXCollection::CopyFrom(const TPersistent* source) {
  if (!source || &source->ClassType() != &ClassType()) {
    TPersistent::CopyFrom(source);
    return;
  }
  if (source == this) return;
  TMemoryStream stream;
  TValueWriter writer(stream);
  static_cast<const TXCollection*>(source)->WriteToFiler(writer);
  // Rewinding lets the reader start at the marker that was just written.
  stream.SetPosition(0);
  TValueReader reader(stream);
  ReadFromFiler(reader);
}

// ---------------------------------------------------------------- item

TXCollectionItem::TXCollectionItem(TXCollection* owner) : owner_(owner) {
  // An item made without an owner is listed in no collection.
  if (owner_) owner_->items_.push_back(this);
}

TXCollectionItem::~TXCollectionItem() {
  if (owner_) std::erase(owner_->items_, this);
}

void TXCollectionItem::WriteToFiler(TValueWriter& writer) const {
  writer.WriteInteger(0);
  writer.WriteString(name_);
}

void TXCollectionItem::ReadFromFiler(TValueReader& reader) {
  ReadPartVersion(reader, 0);
  name_ = reader.ReadString();
}

void TXCollectionItem::ReadPartVersion(TValueReader& reader, int32_t expected) const {
  const int32_t version = reader.ReadInteger();
  if (version != expected) throw EReadError(ClassName() + " : unknown archive version " + std::to_string(version));
}

}  // namespace vx
