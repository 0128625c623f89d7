// Small archivable classes for the tests of the archive machinery.
#pragma once

#include <string>

#include "mesh/PersistentClasses.h"

namespace vxtest {

// An item with a version-1 record: an integer and a text. Counts its live
// instances so tests can tell that every item is freed exactly once.
class TTestItem : public vx::TPersistentObject {
  VX_CLASS(TTestItem)
public:
  TTestItem() { ++live; }
  explicit TTestItem(int32_t v, std::string n = {}) : value(v), name(std::move(n)) { ++live; }
  ~TTestItem() override { --live; }

  void WriteArchive(vx::TVirtualWriter& writer) const override;
  void ReadArchive(vx::TVirtualReader& reader) override;

  int32_t value = 0;
  std::string name;
  const int serial = ++created;  // tells a new object from one at a reused address
  inline static int live = 0;
  inline static int created = 0;
};

// A derived item: the base part first, then its own version 0 and a flag.
class TTestDerivedItem : public TTestItem {
  VX_CLASS(TTestDerivedItem)
public:
  void WriteArchive(vx::TVirtualWriter& writer) const override;
  void ReadArchive(vx::TVirtualReader& reader) override;
  bool flag = false;
};

// An item that owns a nested object list and frees its entries.
class TTestHolder : public vx::TPersistentObject {
  VX_CLASS(TTestHolder)
public:
  TTestHolder() { ++live; }
  ~TTestHolder() override {
    children.FreeItemsAndClear();
    --live;
  }
  void WriteArchive(vx::TVirtualWriter& writer) const override;
  void ReadArchive(vx::TVirtualReader& reader) override;

  vx::TPersistentObjectList children;
  inline static int live = 0;
};

// A list whose items must be test items.
class TTestItemList : public vx::TPersistentObjectList {
  VX_CLASS(TTestItemList)
public:
  const vx::TClass& ItemBaseClass() const noexcept override { return TTestItem::StaticClass(); }
};

void RegisterTestClasses();

// Frees the entries of a plain list, descending into nested plain lists
// (a plain list owns nothing, so tests free what they read).
void FreeDeep(vx::TPersistentObjectList& list);

}  // namespace vxtest
