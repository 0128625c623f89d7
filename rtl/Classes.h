// Metaclass records, the root object class, the assignable-object class and
// the class registry.
//
// Every class that the system names at run time (class names in archives,
// "a kind of" tests, virtual creation from a class value) carries one
// TClass record: its name, its parent's record, a factory (null for
// abstract classes) and whether an archive may ask for it to be created.
// A class declares its record with VX_CLASS(Self) in its body and defines it
// with VX_DEFINE_CLASS(Self, Parent) in its source file.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace vx {

class TObject;
class TFiler;

struct TClass {
  const char* name;
  const TClass* parent;
  TObject* (*create)();        // null: the class cannot be created by value
  bool creatableFromArchive;   // an archive may name it as an item class

  std::string_view Name() const noexcept { return name; }
  // True when this class is `other` or derives from it.
  bool InheritsFrom(const TClass& other) const noexcept;
  bool CanCreate() const noexcept { return create != nullptr; }
};

// Root of every class that carries a metaclass record.
class TObject {
public:
  // Whether an archive may create objects of a class; classes of the archive
  // machinery switch it on for themselves and their descendants.
  static constexpr bool kCreatableFromArchive = false;

  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClass& StaticClass() noexcept;
  virtual const TClass& ClassType() const noexcept;

  std::string ClassName() const { return std::string(ClassType().Name()); }
  bool InheritsFrom(const TClass& cls) const noexcept { return ClassType().InheritsFrom(cls); }
  template <class T>
  bool Is() const noexcept { return InheritsFrom(T::StaticClass()); }
};

namespace detail {
template <class T>
constexpr TObject* (*FactoryFor())() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
    return nullptr;
  } else {
    return []() -> TObject* { return new T(); };
  }
}
}  // namespace detail

#define VX_CLASS(Self)                                   \
public:                                                  \
  static const ::vx::TClass& StaticClass() noexcept;     \
  const ::vx::TClass& ClassType() const noexcept override;

#define VX_DEFINE_CLASS(Self, Parent)                                                   \
  const ::vx::TClass& Self::StaticClass() noexcept {                                    \
    static const ::vx::TClass record{#Self, &Parent::StaticClass(),                     \
                                     ::vx::detail::FactoryFor<Self>(),                  \
                                     Self::kCreatableFromArchive &&                     \
                                         ::vx::detail::FactoryFor<Self>() != nullptr};  \
    return record;                                                                      \
  }                                                                                     \
  const ::vx::TClass& Self::ClassType() const noexcept { return StaticClass(); }

// The assignable-object class: CopyFrom asks the source to copy itself into
// this object through CopyTo; unless a class provides that, the copy fails
// with EConvertError "Cannot assign a <source> to a <destination>.".
class TPersistent : public TObject {
  VX_CLASS(TPersistent)
public:
  virtual void CopyFrom(const TPersistent* source);
  // Component streaming: defines the properties that are streamed by
  // procedures of their own. Nothing by default.
  virtual void DefineStreamedProperties(TFiler& filer);

protected:
  virtual void CopyTo(TPersistent& destination) const;
  [[noreturn]] void RaiseCopyError(const TPersistent* source) const;
};

// The class registry: classes recorded by name, found without regard to
// ASCII letter case.
//
// ClassRegistryAdd records the class, then its ancestors, stopping at the
// first one whose name is already recorded and after TPersistent.
void ClassRegistryAdd(const TClass& cls);
void ClassRegistryAddArray(std::initializer_list<const TClass*> classes);
// Raises EClassNotFound `Class "<name>" not found` when nothing is recorded
// (the name as a message shows a text from outside input: PrintableText).
const TClass& ClassRegistryFind(std::string_view name);
// Null when nothing is recorded under the name.
const TClass* ClassRegistryLookup(std::string_view name) noexcept;
void ClassRegistryRemove(const TClass& cls) noexcept;

}  // namespace vx
