/*
 * Tests TPersistentObjectList in two parts. First come growth, index operations and freeing, on
 * entries that are mostly fake pointers never dereferenced; TTestItem::live and TTestHolder::live
 * show whether every item is freed once. Then comes the archive: its bytes for known lists, class
 * tables kept per nested list, and reading that frees held items first. The reading tests cover
 * bad versions, broken entries, wrong item classes, deep nesting and truncation at every offset,
 * each leaving the list freeable with no leak. Each fixture test registers the test classes before
 * it runs, and the last test checks what the class registry holds at start-up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "mesh/PersistentClasses.h"
#include "tests/mesh/PersistentFixtures.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

class ObjectList : public ::testing::Test {
protected:
  void SetUp() override { RegisterTestClasses(); }
};

// Stand-in objects for list operations that never touch their entries.
TObject* Ref(int n) { return reinterpret_cast<TObject*>(uintptr_t(n) * 16); }

std::vector<TObject*> Entries(const TPersistentObjectList& list) {
  // Copies the raw array for Count entries, so comparisons see the order and any null entries.
  return std::vector<TObject*>(list.List(), list.List() + list.Count());
}

// ---------------------------------------------------------------- list operations

TEST_F(ObjectList, GrowsByTheFixedStep) {
  TPersistentObjectList list;
  std::vector<int> capacities;
  // Capacity grows in steps of 16: it is 16 after the 1st and 16th adds, 32 after the 17th and 48
  // after the 33rd.
  for (int i = 1; i <= 33; ++i) {
    list.Add(Ref(i));
    capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities[0], 16);
  EXPECT_EQ(capacities[15], 16);
  EXPECT_EQ(capacities[16], 32);
  EXPECT_EQ(capacities[32], 48);
  list.Delete(0);
  // Deleting never shrinks the storage.
  EXPECT_EQ(list.Capacity(), 48);
}

TEST_F(ObjectList, InsertDeleteAndSwap) {
  TPersistentObjectList list;
  list.Insert(0, Ref(1));
  // Inserting at index Count appends; inserting at 1 below then shifts Ref(3) right.
  list.Insert(1, Ref(3));
  list.Insert(1, Ref(2));
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(1), Ref(2), Ref(3)}));
  list.Swap(0, 2);
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(3), Ref(2), Ref(1)}));
  list.Delete(2);
  list.Delete(0);
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(2)}));
  list.Put(0, Ref(9));
  EXPECT_EQ(list.Get(0), Ref(9));
}

TEST_F(ObjectList, IndexOfRemoveAndPopLast) {
  TPersistentObjectList list;
  EXPECT_EQ(list.IndexOf(Ref(1)), -1);
  EXPECT_EQ(list.PopLast(), nullptr);
  for (int n : {1, 2, 1}) list.Add(Ref(n));
  EXPECT_EQ(list.IndexOf(Ref(1)), 0);
  // Removing an absent entry returns -1 and leaves the count alone.
  EXPECT_EQ(list.Remove(Ref(7)), -1);
  EXPECT_EQ(list.Count(), 3);
  // Only the first of the two Ref(1) entries is removed, and its index is returned.
  EXPECT_EQ(list.Remove(Ref(1)), 0);
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(2), Ref(1)}));
  EXPECT_EQ(list.PopLast(), Ref(1));
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(2)}));
}

TEST_F(ObjectList, RemoveNils) {
  struct Case {
    std::vector<TObject*> before, after;
  };
  const Case cases[] = {
      {{Ref(1), nullptr, Ref(2), nullptr, nullptr}, {Ref(1), Ref(2)}},
      {{nullptr, nullptr}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    TPersistentObjectList list;
    for (TObject* e : c.before) list.Add(e);
    const int32_t capacity = list.Capacity();
    // Nulls are dropped in place: order and capacity are kept, including for all-null and empty
    // lists.
    list.RemoveNils();
    EXPECT_EQ(Entries(list), c.after);
    EXPECT_EQ(list.Capacity(), capacity);
  }
}

TEST_F(ObjectList, SetCountAndSetCapacity) {
  TPersistentObjectList list;
  list.SetCount(5);
  // Growing an empty list by count sets the capacity to exactly that count and fills with nulls.
  EXPECT_EQ(list.Capacity(), 5);
  EXPECT_EQ(Entries(list), std::vector<TObject*>(5, nullptr));
  const int live = TTestItem::live;
  std::vector<std::unique_ptr<TTestItem>> owned;
  for (int i = 0; i < 5; ++i) {
    owned.push_back(std::make_unique<TTestItem>(i));
    list.Put(i, owned.back().get());
  }
  // Cutting capacity below the count truncates the entries without freeing them. The items stay
  // alive because the unique_ptrs own them.
  list.SetCapacity(2);
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(TTestItem::live, live + 5);
  list.SetCount(4);
  // Growing the count again fills the new slots with null.
  EXPECT_EQ(list.Get(3), nullptr);
  EXPECT_THROW(list.SetCount(-1), EListError);
  EXPECT_THROW(list.SetCapacity(-1), EListError);
}

TEST_F(ObjectList, IndexErrors) {
  TPersistentObjectList list;
  list.Add(Ref(1));
  // Each call is one past or before the valid range for a one-entry list. Insert(2) is out of
  // range even though Insert(1) would append.
  const std::function<void()> calls[] = {
      [&] { list.Get(1); },       [&] { list.Get(-1); },       [&] { list.Put(1, nullptr); },
      [&] { list.Insert(2, nullptr); }, [&] { list.Delete(1); }, [&] { list.Swap(0, 1); },
  };
  for (const auto& call : calls) {
    try {
      call();
      ADD_FAILURE();
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), "Invalid list index");
    }
  }
  // No failed call may change the entries.
  EXPECT_EQ(Entries(list), (std::vector<TObject*>{Ref(1)}));
}

TEST_F(ObjectList, SortOrdersAndNeverComparesSmallLists) {
  TPersistentObjectList list;
  int calls = 0;
  auto compare = [&](TObject* a, TObject* b) {
    ++calls;
    // The comparator returns the difference of the values, so it is negative, zero or positive as
    // Sort expects.
    return static_cast<TTestItem*>(a)->value - static_cast<TTestItem*>(b)->value;
  };
  list.Sort(compare);
  TTestItem only(1);
  list.Add(&only);
  list.Sort(compare);
  // Sorting zero or one entry never calls the comparator.
  EXPECT_EQ(calls, 0);
  list.Clear();

  std::vector<std::unique_ptr<TTestItem>> items;
  // Twelve values with duplicates (3 and 9), checked only for nondecreasing order.
  for (int v : {5, 3, 9, 1, 3, 7, 0, 8, 2, 6, 4, 9}) {
    items.push_back(std::make_unique<TTestItem>(v));
    list.Add(items.back().get());
  }
  list.Sort(compare);
  for (int i = 1; i < list.Count(); ++i)
    EXPECT_LE(static_cast<TTestItem*>(list.Get(i - 1))->value, static_cast<TTestItem*>(list.Get(i))->value);
}

TEST_F(ObjectList, PlainListFreesNothingButFreeOperationsFreeEachOnce) {
  const int live = TTestItem::live;
  auto* a = new TTestItem(1);
  auto* b = new TTestItem(2);
  {
    TPersistentObjectList list;
    list.Add(a);
    list.Add(b);
    list.Clear();
    // Clear releases the storage as well as the entries but frees no item, as the live count below
    // shows.
    EXPECT_EQ(list.Capacity(), 0);
  }
  EXPECT_EQ(TTestItem::live, live + 2);

  TPersistentObjectList list;
  list.Add(a);
  list.Add(nullptr);
  list.Add(b);
  // RemoveAndFree returns the index it removed from, 2, then -1 once b is gone.
  EXPECT_EQ(list.RemoveAndFree(b), 2);
  EXPECT_EQ(list.RemoveAndFree(b), -1);
  // The null entry is skipped while a is freed.
  list.FreeItemsAndClear();
  EXPECT_EQ(TTestItem::live, live);
  EXPECT_EQ(list.Count(), 0);

  auto* owned = new TPersistentObjectList;
  owned->Add(new TTestItem(3));
  TPersistentObjectList::FreeItemsAndSelf(owned);
  // A null list is accepted and nothing happens.
  TPersistentObjectList::FreeItemsAndSelf(nullptr);
  EXPECT_EQ(TTestItem::live, live);
}

// An item that takes itself and its successor out of its list when freed,
// as the items of the owning lists do.
class TSelfRemovingItem : public TTestItem {
public:
  TSelfRemovingItem(TPersistentObjectList& list, std::vector<int>& log, int id) : list_(list), log_(log), id_(id) {}
  ~TSelfRemovingItem() override {
    log_.push_back(id_);
    // Removal by value keeps the list from keeping a pointer to a destroyed item.
    list_.Remove(this);
    if (partner) {
      list_.Remove(partner);
      // The partner is cleared before it is deleted, so this destructor never deletes it twice.
      delete std::exchange(partner, nullptr);
    }
  }
  TSelfRemovingItem* partner = nullptr;

private:
  TPersistentObjectList& list_;
  std::vector<int>& log_;
  int id_;
};

TEST_F(ObjectList, FreeItemsRunsBackwardsAndSkipsEntriesRemovedMeanwhile) {
  const int live = TTestItem::live;
  std::vector<int> log;
  TPersistentObjectList list;
  auto* items = new TSelfRemovingItem*[4];
  for (int i = 0; i < 4; ++i) {
    items[i] = new TSelfRemovingItem(list, log, i);
    list.Add(items[i]);
  }
  items[3]->partner = items[2];  // freeing 3 also frees 2
  // Only the array of pointers is deleted; the items stay in the list.
  delete[] items;
  // Freeing runs from the last index down. Freeing 3 also removes and frees 2, so the next step is
  // 1 and 2 is not freed again: the log reads 3, 2, 1, 0.
  list.FreeItems();
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1, 0}));
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(TTestItem::live, live);
}

// ---------------------------------------------------------------- archive

TEST_F(ObjectList, ArchiveBytesOfTheKnownCases) {
  TPersistentObjectList empty;
  EXPECT_EQ(Hex(empty.StoreToString()), "02 00 01 00");

  TPersistentObjectList oneNull;
  oneNull.Add(nullptr);
  EXPECT_EQ(Hex(oneNull.StoreToString()), "02 00 01 08 02 00 00");

  TTestItem a(1, "a"), b(2, "b");
  TPersistentObjectList two;
  two.Add(&a);
  two.Add(&b);
  const std::string itemA = Bytes({2, 1, 2, 1, 6, 1, 'a'});
  const std::string itemB = Bytes({2, 1, 2, 2, 6, 1, 'b'});
  // The class name appears once. The second item refers back to the list's class table instead of
  // repeating it.
  EXPECT_EQ(two.StoreToString(), Bytes({2, 0, 1, 6, 9}) + "TTestItem" + itemA + Bytes({2, 0}) + itemB + Bytes({0}));
}

TEST_F(ObjectList, ClassTablesAreLocalToEachNestedList) {
  // [Item, Holder[Derived, Item, Derived], Item]: the inner list names Item
  // and Derived afresh; the outer list's index 0 is still Item afterwards.
  TTestHolder holder;
  holder.children.Add(new TTestDerivedItem);
  holder.children.Add(new TTestItem(5));
  holder.children.Add(new TTestDerivedItem);
  TTestItem first(1), last(2);
  TPersistentObjectList list;
  list.Add(&first);
  list.Add(&holder);
  list.Add(&last);
  const std::string archive = list.StoreToString();
  const std::string derived = Bytes({2, 1, 2, 0, 6, 0, 2, 0, 8});
  const std::string expected = Bytes({2, 0, 1, 6, 9}) + "TTestItem" + Bytes({2, 1, 2, 1, 6, 0}) +  //
                               Bytes({6, 11}) + "TTestHolder" + Bytes({2, 0}) +                   //
                               Bytes({2, 0, 1, 6, 16}) + "TTestDerivedItem" + derived +           //
                               Bytes({6, 9}) + "TTestItem" + Bytes({2, 1, 2, 5, 6, 0}) +          //
                               Bytes({2, 0}) + derived + Bytes({0}) +                             //
                               Bytes({2, 0}) + Bytes({2, 1, 2, 2, 6, 0}) + Bytes({0});
  EXPECT_EQ(Hex(archive), Hex(expected));

  TPersistentObjectList read;
  read.RestoreFromString(archive);
  // Reading and rewriting must give the same bytes, which checks that each nested table is rebuilt
  // on its own.
  EXPECT_EQ(read.StoreToString(), archive);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(&read.Get(1)->ClassType(), &TTestHolder::StaticClass());
  EXPECT_EQ(&static_cast<TTestHolder*>(read.Get(1))->children.Get(2)->ClassType(), &TTestDerivedItem::StaticClass());
  // The read holder frees its children in its own destructor.
  read.FreeItemsAndClear();
}

TEST_F(ObjectList, ReaderAppendsDuplicateNamesAndIgnoresLetterCase) {
  // Names read twice take two table slots: index 1 refers to the second one.
  const std::string item = Bytes({2, 1, 2, 7, 6, 0});
  const std::string archive = Bytes({2, 0, 1, 6, 9}) + "ttestitem" + item + Bytes({6, 9}) + "TTESTITEM" + item +
                              Bytes({2, 1}) + item + Bytes({0});
  TPersistentObjectList list;
  list.RestoreFromString(archive);
  ASSERT_EQ(list.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TTestItem*>(list.Get(i))->value, 7);
  list.FreeItemsAndClear();
}

TEST_F(ObjectList, CallbackSeesEachItemBeforeItReadsItsArchive) {
  TTestItem a(1), b(2);
  TPersistentObjectList source;
  source.Add(&a);
  source.Add(nullptr);
  source.Add(&b);
  TStringStream stream(source.StoreToString());
  TBinaryReader reader(stream);
  TPersistentObjectList list;
  std::vector<int> seen;
  list.ReadArchiveWithCallback(reader, [&](TObject* item) { seen.push_back(static_cast<TTestItem*>(item)->value); });
  // The callback runs for each non-null item before its fields are read, so both calls see the
  // default value 0; the null entry gets no call.
  EXPECT_EQ(seen, (std::vector<int>{0, 0}));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(1), nullptr);
  list.FreeItemsAndClear();
}

TEST_F(ObjectList, ReadingFreesTheHeldItemsFirstEvenOnABadVersion) {
  const int live = TTestItem::live;
  TPersistentObjectList list;
  list.Add(new TTestItem(1));
  list.Add(new TTestItem(2));
  try {
    // Reading frees the held items before the version is checked, so the failure still leaves an
    // empty list and the live count restored.
    list.RestoreFromString(Bytes({2, 1, 1, 0}));
    ADD_FAILURE();
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TPersistentObjectList : unknown archive version 1");
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(TTestItem::live, live);
}

struct BrokenCase {
  const char* name;
  std::string archive;
  const char* message;
};

// The record of a TTestItem with the given value and an empty name, in the same layout as itemA in
// the known-cases test.
std::string ItemArchive(int value) { return Bytes({2, 1, 2, uint8_t(value), 6, 0}); }

TEST_F(ObjectList, BrokenArchivesRaiseTheirErrorsAndKeepWhatWasRead) {
  // Every case starts with one good item, so each test shows what happens to entries read before
  // the failure.
  const std::string head = Bytes({2, 0, 1, 6, 9}) + "TTestItem" + ItemArchive(1);
  const BrokenCase cases[] = {
      {"a real entry", head + Bytes({5, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F, 0}), "Broken ObjectList archive"},
      {"class index 1 of 1", head + Bytes({2, 1}) + ItemArchive(2) + Bytes({0}), "List index (1) out of bounds"},
      {"negative class index", head + Bytes({2, 0xFF}) + ItemArchive(2) + Bytes({0}), "List index (-1) out of bounds"},
      {"unregistered class", head + Bytes({6, 7}) + "TNoSuch" + Bytes({0}), "Class \"TNoSuch\" not found"},
      {"a class that is not archivable", head + Bytes({6, 11}) + "TPersistent" + Bytes({0}),
       "Broken ObjectList archive: class TPersistent where a kind of TPersistentObject was expected"},
      {"an abstract root class", head + Bytes({6, 6}) + "TClass" + Bytes({0}), "Class \"TClass\" not found"},
      {"a reference written as an integer", head + Bytes({8, 4, 0x10, 0x20, 0x30, 0x40, 0}),
       "Broken ObjectList archive"},
      {"a reference after true", head + Bytes({9, 2, 1, 0}), "Broken ObjectList archive"},
      {"the item's own archive fails", head + Bytes({2, 0, 2, 1, 2, 3, 2, 0}), "TBinaryReader, read type error"},
  };
  for (const BrokenCase& c : cases) {
    const int live = TTestItem::live;
    TPersistentObjectList list;
    try {
      list.RestoreFromString(c.archive);
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    // Reading stops at the broken entry without freeing what it had already read.
    EXPECT_EQ(list.Count(), 1) << c.name;  // the first item stays
    list.FreeItemsAndClear();
    EXPECT_EQ(TTestItem::live, live) << c.name;
  }
}

TEST_F(ObjectList, ErrorClassesOfTheArchivePaths) {
  TPersistentObjectList list;
  // The three malformed inputs each map to a different exception class.
  EXPECT_THROW(list.RestoreFromString(Bytes({2, 0, 1, 2, 0, 0})), EListError);
  EXPECT_THROW(list.RestoreFromString(Bytes({2, 0, 1, 6, 1, 'X', 0})), EClassNotFound);
  EXPECT_THROW(list.RestoreFromString(Bytes({2, 0, 2, 0})), EReadError);
}

TEST_F(ObjectList, ItemsMustBeOfTheListsItemClass) {
  TPersistentObjectList plain;
  plain.Add(new TTestDerivedItem);
  plain.Add(new TTestHolder);
  const std::string archive = plain.StoreToString();
  FreeDeep(plain);

  TTestItemList typed;
  try {
    typed.RestoreFromString(archive);
    ADD_FAILURE();
  } catch (const Exception& e) {
    // The typed list checks each item against ItemBaseClass. The derived item passes and the
    // holder is refused.
    EXPECT_STREQ(e.what(), "Broken ObjectList archive: class TTestHolder where a kind of TTestItem was expected");
  }
  EXPECT_EQ(typed.Count(), 1);
  typed.FreeItemsAndClear();
}

TEST_F(ObjectList, NonArchivableEntriesAreRefusedWhenWriting) {
  TPersistentObjectList list;
  TCollection notArchivable;
  list.Add(&notArchivable);
  // Writing checks that each entry is archivable and throws rather than writing a partial record.
  EXPECT_THROW(list.StoreToString(), EFilerException);
}

std::string NestedLists(int depth) {
  // Each list names the class afresh in its own table.
  std::string archive;
  // Each level opens a list naming its class, and the innermost empty list record follows.
  for (int i = 0; i < depth; ++i) archive += Bytes({2, 0, 1, 6, 21}) + "TPersistentObjectList";
  archive += Bytes({2, 0, 1, 0});
  // One closing byte per level, the same byte that ends the list in the known-cases archive.
  for (int i = 0; i < depth; ++i) archive += Bytes({0});
  return archive;
}

TEST_F(ObjectList, NestingIsBounded) {
  TPersistentObjectList shallow;
  shallow.RestoreFromString(NestedLists(10));
  EXPECT_EQ(shallow.StoreToString(), NestedLists(10));
  FreeDeep(shallow);

  TPersistentObjectList deep;
  // Nesting deeper than kMaxArchiveNesting is refused with EReadError. FreeDeep then frees
  // whatever levels were built before the refusal.
  EXPECT_THROW(deep.RestoreFromString(NestedLists(kMaxArchiveNesting + 5)), EReadError);
  FreeDeep(deep);
}

TEST_F(ObjectList, TruncationAtEveryOffsetRaisesAndLeaksNothing) {
  TTestHolder holder;
  holder.children.Add(new TTestDerivedItem);
  holder.children.Add(nullptr);
  // The 300-character name gives cuts that fall inside a string. Nulls at both levels give cuts
  // beside null entries.
  holder.children.Add(new TTestItem(300, std::string(300, 'q')));
  TTestItem first(1, "first"), last(-70000, "last");
  TPersistentObjectList source;
  source.Add(&first);
  source.Add(&holder);
  source.Add(nullptr);
  source.Add(&last);
  const std::string archive = source.StoreToString();
  const int liveItems = TTestItem::live;
  const int liveHolders = TTestHolder::live;
  for (size_t cut = 0; cut < archive.size(); ++cut) {
    TPersistentObjectList list;
    // Every proper prefix must raise. The ASSERTs below then stop at the first offset whose
    // partial read leaks an item or a holder.
    EXPECT_THROW(list.RestoreFromString(archive.substr(0, cut)), Exception) << "cut at " << cut;
    FreeDeep(list);
    ASSERT_EQ(TTestItem::live, liveItems) << "cut at " << cut;
    ASSERT_EQ(TTestHolder::live, liveHolders) << "cut at " << cut;
  }
  TPersistentObjectList whole;
  whole.RestoreFromString(archive);
  EXPECT_EQ(whole.StoreToString(), archive);
  FreeDeep(whole);
}

TEST(ClassRegistry, StartUpRecordsTheListAndItsAncestors) {
  for (const char* name : {"TPersistentObjectList", "tpersistentobject", "TPERSISTENT"})
    EXPECT_NE(ClassRegistryLookup(name), nullptr) << name;
  // TObject is not registered, so a lookup returns null rather than raising.
  EXPECT_EQ(ClassRegistryLookup("TObject"), nullptr);
  try {
    ClassRegistryFind("TNope");
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class \"TNope\" not found");
  }
}

}  // namespace
