/*
 * Implements the metaclass records, the copy protocol of assignable objects and the class
 * registry. The registry is one function-local vector that lookups scan in insertion order,
 * matching names without regard to ASCII case. Adding a class walks its parent chain, so its
 * ancestors become findable by name as well.
 */
#include "rtl/Classes.h"

#include <vector>

#include "rtl/Exceptions.h"
#include "rtl/Text.h"

namespace vx {

// Walks the parent chain starting at this record, so a class counts as inheriting from itself.
bool TClass::InheritsFrom(const TClass& other) const noexcept {
  for (const TClass* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

const TClass& TObject::StaticClass() noexcept {
  static const TClass record{"TObject", nullptr, nullptr, false};
  return record;
}
const TClass& TObject::ClassType() const noexcept { return StaticClass(); }

VX_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::CopyFrom(const TPersistent* source) {
  // CopyFrom hands the work to the source's CopyTo, so a class accepts copies when the source's
  // class overrides CopyTo; the base CopyTo raises the conversion error.
  if (!source) RaiseCopyError(nullptr);
  source->CopyTo(*this);
}

void TPersistent::DefineStreamedProperties(TFiler&) {}

void TPersistent::CopyTo(TPersistent& destination) const { destination.RaiseCopyError(this); }

void TPersistent::RaiseCopyError(const TPersistent* source) const {
  // A null source is named "Nil" in the message.
  const std::string sourceName = source ? source->ClassName() : std::string("Nil");
  throw EConvertError("Cannot assign a " + sourceName + " to a " + ClassName() + ".");
}

namespace {
std::vector<const TClass*>& Registry() {
  static std::vector<const TClass*> classes;
  return classes;
}
}  // namespace

const TClass* ClassRegistryLookup(std::string_view name) noexcept {
  for (const TClass* c : Registry())
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

void ClassRegistryAdd(const TClass& cls) {
  for (const TClass* c = &cls; c; c = c->parent) {
    // Stops at the first class whose name is already recorded (case-insensitively), so registering
    // a class a second time adds nothing.
    if (ClassRegistryLookup(c->Name())) return;
    Registry().push_back(c);
    // TPersistent is recorded but the walk ends there, so TObject is never recorded.
    if (c == &TPersistent::StaticClass()) return;
  }
}

void ClassRegistryAddArray(std::initializer_list<const TClass*> classes) {
  for (const TClass* c : classes) ClassRegistryAdd(*c);
}

const TClass& ClassRegistryFind(std::string_view name) {
  if (const TClass* c = ClassRegistryLookup(name)) return *c;
  throw EClassNotFound("Class \"" + PrintableText(name) + "\" not found");
}

void ClassRegistryRemove(const TClass& cls) noexcept {
  auto& classes = Registry();
  // Removes only this record; any ancestors recorded with it stay.
  std::erase(classes, &cls);
}

}  // namespace vx
