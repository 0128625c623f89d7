/*
 * Archive routines and helpers for the test classes. Each WriteArchive writes its archivable base
 * part first (TTestHolder has none), then its own version number and fields. The matching
 * ReadArchive reads them back in the same order and raises on any other version before touching a
 * field. RegisterTestClasses puts the four classes in the registry so that archives naming them
 * can be read. FreeDeep frees what a plain list read, descending into nested plain lists first.
 */
#include "tests/mesh/PersistentFixtures.h"

namespace vxtest {

using namespace vx;

VX_DEFINE_CLASS(TTestItem, TPersistentObject)
VX_DEFINE_CLASS(TTestDerivedItem, TTestItem)
VX_DEFINE_CLASS(TTestHolder, TPersistentObject)
VX_DEFINE_CLASS(TTestItemList, TPersistentObjectList)

void TTestItem::WriteArchive(TVirtualWriter& writer) const {
  TPersistentObject::WriteArchive(writer);
  writer.WriteInt(1);
  writer.WriteInt(value);
  writer.WriteStr(name);
}

void TTestItem::ReadArchive(TVirtualReader& reader) {
  TPersistentObject::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  // The check comes before the field reads, so a refused record leaves value and name as they
  // were.
  if (version != 1) RaiseUnknownArchiveVersion(version);
  value = reader.ReadInt();
  name = reader.ReadStr();
}

void TTestDerivedItem::WriteArchive(TVirtualWriter& writer) const {
  TTestItem::WriteArchive(writer);
  writer.WriteInt(0);
  writer.WriteBool(flag);
}

void TTestDerivedItem::ReadArchive(TVirtualReader& reader) {
  TTestItem::ReadArchive(reader);
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  flag = reader.ReadBool();
}

void TTestHolder::WriteArchive(TVirtualWriter& writer) const {
  // The holder's record is its version followed by the whole nested list record, which carries its
  // own class table.
  writer.WriteInt(0);
  children.WriteArchive(writer);
}

void TTestHolder::ReadArchive(TVirtualReader& reader) {
  const int32_t version = reader.ReadInt();
  if (version != 0) RaiseUnknownArchiveVersion(version);
  children.ReadArchive(reader);
}

void RegisterTestClasses() {
  ClassRegistryAddArray({&TTestItem::StaticClass(), &TTestDerivedItem::StaticClass(), &TTestHolder::StaticClass(),
                         &TTestItemList::StaticClass()});
}

void FreeDeep(TPersistentObjectList& list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    TObject* item = list.Get(i);
    // Only lists whose exact class is TPersistentObjectList are descended into. A subclass is
    // freed like any other item, and a holder frees its children in its destructor.
    if (item && &item->ClassType() == &TPersistentObjectList::StaticClass())
      FreeDeep(*static_cast<TPersistentObjectList*>(item));
  }
  // Nested lists are emptied before this list frees them, so inner items are freed before the
  // lists that held them.
  list.FreeItemsAndClear();
}

}  // namespace vxtest
