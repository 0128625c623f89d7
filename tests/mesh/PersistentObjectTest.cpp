/*
 * Exercises the archive behaviour shared by persistent classes: storing to and restoring from
 * strings, streams and files, version and signature checks, deep copying, cloning, creating from
 * an archive, and the interface methods. A fixture registers the test classes before every test.
 * Two small local classes cover an object with no fields and one that overrides ArchiveSignature.
 * Most tests store an object, then either compare the bytes or restore them, and check the
 * restored fields or the exact text of the exception raised.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "mesh/PersistentClasses.h"
#include "tests/mesh/PersistentFixtures.h"
#include "tests/support/Bytes.h"

using namespace vx;
using namespace vxtest;

namespace {

class PersistentObject : public ::testing::Test {
protected:
  // Called before every test body, so each test runs with the test classes registered.
  void SetUp() override { RegisterTestClasses(); }
};

// A persistent class that adds no fields, used to check that an object with nothing to write gives
// an empty archive.
class TEmptyObject : public TPersistentObject {
  VX_CLASS(TEmptyObject)
};
VX_DEFINE_CLASS(TEmptyObject, TPersistentObject)

class TSignedObject : public TTestItem {
  VX_CLASS(TSignedObject)
public:
  // Overriding the signature makes StoreToString begin the archive with these four characters, and
  // restoring checks them, as the signature test below shows.
  std::string ArchiveSignature() const override { return "SIG1"; }
};
VX_DEFINE_CLASS(TSignedObject, TTestItem)

TEST_F(PersistentObject, EmptyClassStoresNothingAndRestoresFromNothing) {
  TEmptyObject object;
  EXPECT_EQ(object.StoreToString(), "");
  // No EXPECT wraps this call, so any exception from restoring an empty string fails the test.
  object.RestoreFromString("");
}

TEST_F(PersistentObject, DerivedClassWritesItsBasePartFirst) {
  TTestDerivedItem item;
  item.value = 200;
  item.name = "ab";
  item.flag = true;
  // The expected bytes put the base-class part ahead of the derived fields; changing the order in
  // which the derived class stores its parts breaks this.
  EXPECT_EQ(Hex(item.StoreToString()), "02 01 03 C8 00 06 02 61 62 02 00 09");
}

TEST_F(PersistentObject, UnknownVersionNamesTheMostDerivedClass) {
  struct Case {
    std::string bytes;
    const char* message;
  };
  // Each case is an archive whose version the reader refuses, including negative values, which
  // shows the version is reported as a signed number; in every case the message names
  // TTestDerivedItem, the class being read.
  const Case cases[] = {
      {Bytes({2, 4}), "TTestDerivedItem : unknown archive version 4"},
      {Bytes({2, 1, 2, 0, 6, 0, 2, 0xFF}), "TTestDerivedItem : unknown archive version -1"},
      {Bytes({4, 0, 0, 0, 0x80}), "TTestDerivedItem : unknown archive version -2147483648"},
  };
  for (const Case& c : cases) {
    TTestDerivedItem item;
    try {
      item.RestoreFromString(c.bytes);
      // Reached only when no exception is thrown; ADD_FAILURE records the failure and lets the
      // loop go on to the next case.
      ADD_FAILURE() << "no exception for " << Hex(c.bytes);
    } catch (const EFilerException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(PersistentObject, RaiseUnknownArchiveVersionForAnyClass) {
  try {
    // The helper takes any class descriptor, here a list class, and the message puts that class's
    // name before the version.
    RaiseUnknownArchiveVersionFor(TPersistentObjectList::StaticClass(), 7);
  } catch (const EFilerException& e) {
    EXPECT_STREQ(e.what(), "TPersistentObjectList : unknown archive version 7");
  }
}

TEST_F(PersistentObject, StoresAndRestoresAtTheStreamPosition) {
  // The stream starts with two unrelated bytes, and positioning at 2 makes both stores append
  // after them.
  TStringStream stream("xy");
  stream.SetPosition(2);
  TTestItem(1, "a").StoreToStream(stream);
  TTestItem(2, "b").StoreToStream(stream);
  stream.SetPosition(2);
  TTestItem first, second;
  // Each restore reads from the current position and leaves it just past its record, so the second
  // object picks up where the first ended.
  first.RestoreFromStream(stream);
  second.RestoreFromStream(stream);
  EXPECT_EQ(first.value, 1);
  EXPECT_EQ(second.name, "b");
  EXPECT_EQ(stream.Position(), stream.Size());
  // The leading bytes survive both stores, so storing writes at the position rather than rewriting
  // the stream from its start.
  EXPECT_EQ(stream.DataString().substr(0, 2), "xy");
}

TEST_F(PersistentObject, SignatureIsWrittenAndChecked) {
  TSignedObject object;
  object.value = 5;
  const std::string archive = object.StoreToString();
  EXPECT_EQ(archive.substr(0, 4), "SIG1");
  TSignedObject copy;
  copy.RestoreFromString(archive);
  EXPECT_EQ(copy.value, 5);
  std::string bad = archive;
  // Changes the fourth signature character, so restoring must raise EInvalidFileSignature.
  bad[3] = '2';
  try {
    copy.RestoreFromString(bad);
    ADD_FAILURE();
  } catch (const EInvalidFileSignature& e) {
    EXPECT_STREQ(e.what(), "Invalid file signature");
  }
  // Input shorter than the four-character signature raises EReadError instead, because the
  // signature cannot be read in full.
  EXPECT_THROW(copy.RestoreFromString("SI"), EReadError);
}

TEST_F(PersistentObject, FileRoundTripAndMissingFile) {
  // The process id in the file name keeps concurrent test runs from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("vexplo-po-" + std::to_string(::getpid()) + ".bin");
  TTestItem(-5, "file").StoreToFile(path.string());
  TTestItem read;
  read.RestoreFromFile(path.string());
  EXPECT_EQ(read.value, -5);
  EXPECT_EQ(read.name, "file");
  std::filesystem::remove(path);

  TTestItem untouched(9, "kept");
  try {
    // The path names a missing directory, so opening fails; the message quotes the path as given.
    untouched.RestoreFromFile("no/such dir/missing.glsm");
    ADD_FAILURE();
  } catch (const EFOpenError& e) {
    EXPECT_STREQ(e.what(), "File not found: \"no/such dir/missing.glsm\"");
  }
  // A failed open leaves the object's fields as they were.
  EXPECT_EQ(untouched.value, 9);
}

TEST_F(PersistentObject, CopyFromSameClassIsDeep) {
  TTestHolder source;
  source.children.Add(new TTestItem(1, "one"));
  // A null entry makes the copy carry a nil slot as well as objects of two classes.
  source.children.Add(nullptr);
  source.children.Add(new TTestDerivedItem);
  TTestHolder copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(copy.StoreToString(), source.StoreToString());
  ASSERT_EQ(copy.children.Count(), 3);
  // A different pointer here, and an unchanged value after the source is modified below, show the
  // children were copied, not shared.
  EXPECT_NE(copy.children.Get(0), source.children.Get(0));
  static_cast<TTestItem*>(source.children.Get(0))->value = 42;
  EXPECT_EQ(static_cast<TTestItem*>(copy.children.Get(0))->value, 1);
}

TEST_F(PersistentObject, CopyFromItselfGivesNewEqualItems) {
  TTestHolder holder;
  holder.children.Add(new TTestItem(3, "x"));
  const std::string before = holder.StoreToString();
  const int oldSerial = static_cast<TTestItem*>(holder.children.Get(0))->serial;
  const int liveBefore = TTestItem::live;
  // Copying from itself gives the same archive and a first item with a new serial, while the live
  // count is unchanged, so the old items were freed as the new ones were made.
  holder.CopyFrom(&holder);
  EXPECT_EQ(holder.StoreToString(), before);
  EXPECT_NE(static_cast<TTestItem*>(holder.children.Get(0))->serial, oldSerial);
  EXPECT_EQ(TTestItem::live, liveBefore);
}

TEST_F(PersistentObject, CopyFromAnotherClassOrNilRaisesConvertError) {
  struct Case {
    TPersistent* destination;
    const TPersistent* source;
    const char* message;
  };
  TTestItem item;
  TTestDerivedItem derived;
  // CopyFrom accepts only a source of exactly the destination's class: a derived class is refused
  // as well as a base class, and a null source is reported as Nil.
  const Case cases[] = {
      {&item, &derived, "Cannot assign a TTestDerivedItem to a TTestItem."},
      {&derived, &item, "Cannot assign a TTestItem to a TTestDerivedItem."},
      {&item, nullptr, "Cannot assign a Nil to a TTestItem."},
  };
  for (const Case& c : cases) {
    try {
      c.destination->CopyFrom(c.source);
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(PersistentObject, CloneOfAListGivesNewEqualItemsOfTheSameClass) {
  TTestHolder holder;
  holder.children.Add(new TTestItem(8, "c"));
  // Clone returns an owning pointer to a new object of the holder's own class, holding copies of
  // its children rather than the same ones.
  std::unique_ptr<TPersistentObject> clone = holder.Clone();
  EXPECT_EQ(&clone->ClassType(), &TTestHolder::StaticClass());
  EXPECT_EQ(clone->StoreToString(), holder.StoreToString());
  EXPECT_NE(static_cast<TTestHolder&>(*clone).children.Get(0), holder.children.Get(0));
}

TEST_F(PersistentObject, CreateFromArchiveDestroysAHalfMadeObject) {
  TStringStream good(TTestItem(4, "z").StoreToString());
  TBinaryReader goodReader(good);
  auto made = TPersistentObject::CreateFromArchive(TTestItem::StaticClass(), goodReader);
  EXPECT_EQ(static_cast<TTestItem&>(*made).value, 4);
  const int live = TTestItem::live;
  TStringStream bad(Bytes({2, 1, 2}));
  TBinaryReader badReader(bad);
  // The archive is cut short, so reading fails part way; the live count afterwards shows the
  // half-made item was destroyed.
  EXPECT_THROW(TPersistentObject::CreateFromArchive(TTestItem::StaticClass(), badReader), EReadError);
  EXPECT_EQ(TTestItem::live, live);
}

TEST_F(PersistentObject, InterfacesCountNoReferences) {
  TTestItem item;
  // Non-null on purpose, so the failed query below can be seen to reset it to null.
  void* reference = &item;
  EXPECT_EQ(item.QueryInterface(IID_IArchivable, &reference), S_OK);
  EXPECT_EQ(reference, static_cast<IArchivable*>(&item));
  EXPECT_EQ(item.QueryInterface(IID_IInterface, &reference), S_OK);
  const TGUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(item.QueryInterface(unknown, &reference), E_NOINTERFACE);
  EXPECT_EQ(reference, nullptr);
  // AddRef and Release return 1 and 0 on every round, so repeated calls leave no count behind.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(item.AddRef(), 1);
    EXPECT_EQ(item.Release(), 0);
  }
  TGLInterfacedPersistent plain;
  // A plain interfaced persistent returns -1 from both counting calls and does not expose
  // IArchivable.
  EXPECT_EQ(plain.AddRef(), -1);
  EXPECT_EQ(plain.Release(), -1);
  EXPECT_EQ(plain.QueryInterface(IID_IArchivable, &reference), E_NOINTERFACE);
  TCollection collection;
  // Constructing the item with a collection adds it to that collection; its counting calls return
  // -1 while QueryInterface still answers IID_IInterface.
  auto* collectionItem = new TGLInterfacedCollectionItem(&collection);
  EXPECT_EQ(collection.Count(), 1);
  EXPECT_EQ(collectionItem->AddRef(), -1);
  EXPECT_EQ(collectionItem->QueryInterface(IID_IInterface, &reference), S_OK);
}

}  // namespace
