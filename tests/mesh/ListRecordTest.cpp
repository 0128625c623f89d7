// The list record in archives: exact bytes for every list class, round
// trips, hostile records, the class registrations and the "Items" property.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/VectorLists.h"
#include "tests/support/Bytes.h"

using namespace vx;
using vxtest::Bytes;
using vxtest::Hex;

namespace {

using ListFactory = std::function<std::unique_ptr<TBaseList>()>;

// Returns a factory rather than a list so that each call builds a fresh, independent list. The
// round-trip test needs two of them per case, an original and a copy. With no fill function the
// list stays empty.
template <class List>
ListFactory Make(std::function<void(List&)> fill = nullptr) {
  return [fill]() {
    auto list = std::make_unique<List>();
    if (fill) fill(*list);
    return std::unique_ptr<TBaseList>(std::move(list));
  };
}

// One expected archive record. hex is the exact byte sequence, written as space-separated
// upper-case pairs as Hex prints them.
struct RecordCase {
  const char* name;
  ListFactory make;
  std::string hex;
};

// The records show the layout: a version byte pair, then the item count, then the item size, then
// the raw little-endian items. For example, affine vectors declare 0C (12 bytes) per item and
// vectors declare 10 (16). Only the vector-based classes add a trailing version pair "02 00".
// Texture points, integers, singles, doubles, bytes, four-byte values and long words end right
// after their items.
std::vector<RecordCase> RecordCases() {
  return {
      {"empty base list", Make<TBaseList>(), "02 00 02 00 02 00"},
      {"empty base vector list", Make<TBaseVectorList>(), "02 00 02 00 02 00 02 00"},
      {"empty affine vectors", Make<TAffineVectorList>(), "02 00 02 00 02 0C 02 00"},
      {"empty vectors", Make<TVectorList>(), "02 00 02 00 02 10 02 00"},
      {"empty texture points", Make<TTexPointList>(), "02 00 02 00 02 08"},
      {"empty integers", Make<TIntegerList>(), "02 00 02 00 02 04"},
      {"empty singles", Make<TSingleList>(), "02 00 02 00 02 04"},
      {"empty doubles", Make<TDoubleList>(), "02 00 02 00 02 08"},
      {"empty bytes", Make<TByteList>(), "02 00 02 00 02 01"},
      {"empty four-byte values", Make<T4ByteList>(), "02 00 02 00 02 04"},
      {"empty long words", Make<TLongWordList>(), "02 00 02 00 02 04"},
      {"empty quaternions", Make<TQuaternionList>(), "02 00 02 00 02 10 02 00"},
      {"affine vector", Make<TAffineVectorList>([](auto& l) { l.Add(TAffineVector{1, 2, 3}); }),
       "02 00 02 01 02 0C 00 00 80 3F 00 00 00 40 00 00 40 40 02 00"},
      {"vector", Make<TVectorList>([](auto& l) { l.AddPoint(1, -2, 0.5f); }),
       "02 00 02 01 02 10 00 00 80 3F 00 00 00 C0 00 00 00 3F 00 00 80 3F 02 00"},
      {"texture point (1, 2)", Make<TTexPointList>([](auto& l) { l.AddST(1.0f, 2.0f); }),
       "02 00 02 01 02 08 00 00 80 3F 00 00 00 40"},
      {"texture point (0.5, 0.25)", Make<TTexPointList>([](auto& l) { l.AddST(0.5f, 0.25f); }),
       "02 00 02 01 02 08 00 00 00 3F 00 00 80 3E"},
      {"integers 1, 2, 3", Make<TIntegerList>([](auto& l) { l.Add(1, 2, 3); }),
       "02 00 02 03 02 04 01 00 00 00 02 00 00 00 03 00 00 00"},
      {"single -1.5", Make<TSingleList>([](auto& l) { l.Add(-1.5f); }), "02 00 02 01 02 04 00 00 C0 BF"},
      {"double 1.0",
       Make<TDoubleList>([](auto& l) {
         // Count is raised first so that element 0 exists before it is written through the raw
         // List() storage.
         l.SetCount(1);
         l.List()[0] = 1.0;
       }),
       "02 00 02 01 02 08 00 00 00 00 00 00 F0 3F"},
      {"bytes 7, 255",
       Make<TByteList>([](auto& l) {
         l.Add(7);
         l.Add(255);
       }),
       "02 00 02 02 02 01 07 FF"},
      {"four bytes",
       Make<T4ByteList>([](auto& l) {
         l.SetCount(1);
         l.List()[0] = {1, 2, 3, 4};
       }),
       "02 00 02 01 02 04 01 02 03 04"},
      {"long word",
       Make<TLongWordList>([](auto& l) {
         l.SetCount(1);
         l.List()[0] = 0xDEADBEEF;
       }),
       "02 00 02 01 02 04 EF BE AD DE"},
      {"identity quaternion", Make<TQuaternionList>([](auto& l) { l.Add(IdentityQuaternion); }),
       "02 00 02 01 02 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F 02 00"},
  };
}

// Shorthand for the bytes that StoreToString produces for any persistent object.
std::string Record(const TPersistentObject& object) { return object.StoreToString(); }

// Builds n affine vectors (i, -i, 0.5). For example, n = 2 gives (0, 0, 0.5) and (1, -1, 0.5), so
// every record has distinct, predictable items.
std::unique_ptr<TAffineVectorList> AffineOf(int n) {
  auto list = std::make_unique<TAffineVectorList>();
  for (int i = 0; i < n; ++i) list->Add(TAffineVector{float(i), float(-i), 0.5f});
  return list;
}

}  // namespace

// Each case builds a fresh list and compares its record byte for byte; the case name is printed on
// a mismatch.
TEST(ListRecord, BytesOfEveryListClass) {
  for (const RecordCase& c : RecordCases()) EXPECT_EQ(Hex(Record(*c.make())), c.hex) << c.name;
}

// Reading a record into a new list of the class and writing it again gives
// the same bytes, and the reader stops right after the record.
TEST(ListRecord, EveryListClassRoundTripsByteExactly) {
  // Four bytes of "tail" follow each record. If the reader consumed them, the position check would
  // fail.
  for (const RecordCase& c : RecordCases()) {
    const std::unique_ptr<TBaseList> original = c.make();
    const std::string bytes = Record(*original) + "tail";
    TStringStream stream(bytes);
    const std::unique_ptr<TBaseList> copy = c.make();
    // The factory refills the copy, so it is cleared to make sure every item afterwards comes from
    // the stream.
    copy->Clear();
    copy->RestoreFromStream(stream);
    EXPECT_EQ(stream.Position(), int64_t(bytes.size() - 4)) << c.name;
    EXPECT_EQ(Record(*copy), Record(*original)) << c.name;
    EXPECT_EQ(copy->Count(), original->Count()) << c.name;
    // Capacity equal to count shows that reading sizes the storage to exactly the stored count,
    // not to a growth step.
    EXPECT_EQ(copy->Capacity(), original->Count()) << c.name;
  }
}

// The count is written with the shortest integer form that holds it. For example, 127 fits in one
// byte after tag 02. 200 needs tag 03 and two bytes, C8 00. 40000 is 0x9C40, so it takes tag 04
// and four bytes, 40 9C 00 00.
TEST(ListRecord, CountTakesTheSmallestIntegerForm) {
  TAffineVectorList list;
  list.SetCount(127);
  EXPECT_EQ(Hex(Record(list).substr(0, 5)), "02 00 02 7F 02");
  list.SetCount(200);
  EXPECT_EQ(Hex(Record(list).substr(0, 7)), "02 00 03 C8 00 02 0C");
  list.SetCount(40000);
  const std::string record = Record(list);
  EXPECT_EQ(Hex(record.substr(0, 9)), "02 00 04 40 9C 00 00 02 0C");
  // 9 header bytes, 40000 items of 12 bytes each, and the trailing version pair of 2 bytes.
  EXPECT_EQ(record.size(), 9u + 12u * 40000u + 2u);
}

// A fresh list reads to revision 2. The second read of the same record needs no capacity change,
// so it raises the revision by exactly one.
TEST(ListRecord, ReadingRaisesTheRevisionOnceAfterTheCapacityChange) {
  TAffineVectorList list;
  list.RestoreFromString(Record(*AffineOf(3)));
  EXPECT_EQ(list.Revision(), 2);
  list.RestoreFromString(Record(*AffineOf(3)));
  EXPECT_EQ(list.Revision(), 3);
}

// Reading replaces only the items; the tag and the growth step of 16 survive.
TEST(ListRecord, ReadingKeepsGrowthStepAndTag) {
  TAffineVectorList list;
  list.SetTag("kept");
  list.RestoreFromString(Record(*AffineOf(2)));
  EXPECT_EQ(list.Tag(), "kept");
  EXPECT_EQ(list.GrowthStep(), 16);
}

// The message puts the class name before the version number. countAfter tells whether items were
// already stored when the bad version was met.
TEST(ListRecord, UnknownVersionsNameTheListClass) {
  struct Case {
    const char* name;
    ListFactory make;
    std::string bytes;
    std::string message;
    int countAfter;
  };
  const std::vector<Case> cases = {
      {"list version", Make<TAffineVectorList>(), Bytes({2, 1, 2, 0, 2, 12, 2, 0}),
       "TAffineVectorList : unknown archive version 1", 0},
      {"vector-list version after the items", Make<TAffineVectorList>(),
       Bytes({2, 0, 2, 1, 2, 12, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5}),
       "TAffineVectorList : unknown archive version 5", 1},
      {"vector list trailing 1", Make<TVectorList>(), Bytes({2, 0, 2, 0, 2, 16, 2, 1}),
       "TVectorList : unknown archive version 1", 0},
      {"quaternion list", Make<TQuaternionList>(), Bytes({2, 0, 2, 0, 2, 16, 2, 7}),
       "TQuaternionList : unknown archive version 7", 0},
      {"integer list", Make<TIntegerList>(), Bytes({2, 3, 2, 0, 2, 4}), "TIntegerList : unknown archive version 3", 0},
  };
  // The trailing vector-list version is checked after the items have been read. In that case the
  // one item stays in the list, while a bad leading version leaves it empty.
  for (const Case& c : cases) {
    const std::unique_ptr<TBaseList> list = c.make();
    try {
      list->RestoreFromString(c.bytes);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EFilerException& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
    EXPECT_EQ(list->Count(), c.countAfter) << c.name;
  }
}

// A texture-point record ends after its items: the next byte is not read.
TEST(ListRecord, TexturePointRecordHasNoTrailingVersion) {
  // The 14 bytes are a 6-byte header plus two 4-byte floats. "02 09" after them must stay unread,
  // which position 14 proves.
  TStringStream stream(Bytes({2, 0, 2, 1, 2, 8, 0, 0, 0, 0x3F, 0, 0, 0x80, 0x3E, 2, 9}));
  TTexPointList list;
  list.RestoreFromStream(stream);
  EXPECT_EQ(stream.Position(), 14);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), (TTexPoint{0.5f, 0.25f}));
}

// ---------------------------------------------------------------- hostile records

namespace {

// A list with items of its own, so that a refused record can be seen to
// leave it alone or empty, but never half-filled.
template <class List>
void ExpectConsistent(const List& list, const char* what) {
  // Count must lie between zero and capacity whatever the failed read did.
  EXPECT_GE(list.Count(), 0) << what;
  EXPECT_LE(list.Count(), list.Capacity()) << what;
}

}  // namespace

// Every prefix of each record, from empty to one byte short, must fail with EReadError.
TEST(ListRecordHostile, EveryTruncationRaisesAReadError) {
  std::vector<std::pair<const char*, std::unique_ptr<TBaseList>>> lists;
  lists.emplace_back("affine", AffineOf(2));
  auto texture = std::make_unique<TTexPointList>();
  texture->AddST(1.0f, 2.0f);
  lists.emplace_back("texture points", std::move(texture));
  auto integers = std::make_unique<TIntegerList>();
  integers->AddSequence(300, 70000, 3);
  lists.emplace_back("integers", std::move(integers));
  auto quaternions = std::make_unique<TQuaternionList>();
  quaternions->Add({0, 0, 0.5f, 1});
  lists.emplace_back("quaternions", std::move(quaternions));

  for (const auto& [name, original] : lists) {
    const std::string bytes = Record(*original);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
      // The target is a clone, so it starts with the original's items. Afterwards it may hold
      // those items or none, but no count in between.
      const std::unique_ptr<TPersistentObject> target = original->CloneAs<TPersistentObject>();
      auto& list = static_cast<TBaseList&>(*target);
      EXPECT_THROW(list.RestoreFromString(bytes.substr(0, cut)), EReadError) << name << " cut at " << cut;
      ExpectConsistent(list, name);
      // Either untouched or emptied: never items the record did not deliver.
      if (list.Count() != 0 && list.Count() != original->Count())
        ADD_FAILURE() << name << " cut at " << cut << " left " << list.Count() << " items";
    }
  }
}

// Each list starts with 5 items and a capacity of 16. The record, capacity and revision must be
// unchanged after each refusal, which shows the header is rejected before storage is touched. Tag
// 04 counts are 0x7FFFFFFF and the most negative 32-bit value; "one byte short" carries 11 of 12
// item bytes.
TEST(ListRecordHostile, ForeignItemSizesAndImpossibleCountsAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"vector items in an affine list", Bytes({2, 0, 2, 1, 2, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0})},
      {"item size 0", Bytes({2, 0, 2, 0, 2, 0, 2, 0})},
      {"negative item size", Bytes({2, 0, 2, 0, 2, -12, 2, 0})},
      {"negative count", Bytes({2, 0, 2, -1, 2, 12, 2, 0})},
      {"largest count", Bytes({2, 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 2, 12, 2, 0})},
      {"smallest count", Bytes({2, 0, 4, 0, 0, 0, 0x80, 2, 12, 2, 0})},
      {"one byte short", Bytes({2, 0, 2, 1, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"two items, one present", Bytes({2, 0, 2, 2, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0})},
  };
  for (const Case& c : cases) {
    const std::unique_ptr<TAffineVectorList> list = AffineOf(5);
    const std::string before = Record(*list);
    const int32_t revision = list->Revision();
    EXPECT_THROW(list->RestoreFromString(c.bytes), EReadError) << c.name;
    EXPECT_EQ(Record(*list), before) << c.name;
    EXPECT_EQ(list->Capacity(), 16) << c.name;
    EXPECT_EQ(list->Revision(), revision) << c.name;
  }
}

namespace {
// A stream whose size promises more bytes than it delivers, like a file cut
// short while it is read.
class ShortStream : public TStream {
public:
  // Wraps a memory stream but reports 1000 more bytes than it holds. A read can therefore pass any
  // check against the remaining size and still come up short.
  explicit ShortStream(std::string bytes) : data_(std::move(bytes)) {}
  int64_t Read(void* buffer, int64_t count) override { return data_.Read(buffer, count); }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return data_.Seek(offset, origin); }
  int64_t Size() override { return data_.Size() + 1000; }
  void SetSize(int64_t) override {}

private:
  TMemoryStream data_;
};
}  // namespace

TEST(ListRecordHostile, ItemsCutShortLeaveTheListEmpty) {
  const std::unique_ptr<TAffineVectorList> list = AffineOf(5);
  const int32_t revision = list->Revision();
  // 40 bytes are the 6-byte header (count 8, size 12) plus 34 item bytes, which is two items and
  // 10 bytes of a third. Capacity is set to 8 before the items run out, the list is then emptied,
  // and the revision moves.
  ShortStream stream(Record(*AffineOf(8)).substr(0, 40));
  EXPECT_THROW(list->RestoreFromStream(stream), EReadError);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(list->Capacity(), 8);
  EXPECT_GT(list->Revision(), revision);
}

// Each class accepts only its own item size: 8 for texture points and doubles, 4 for integers.
TEST(ListRecordHostile, ItemSizeMustMatchTheListClass) {
  TTexPointList texture;
  EXPECT_THROW(texture.RestoreFromString(Bytes({2, 0, 2, 1, 2, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})), EReadError);
  TIntegerList integers;
  EXPECT_THROW(integers.RestoreFromString(Bytes({2, 0, 2, 1, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0})), EReadError);
  TDoubleList doubles;
  EXPECT_NO_THROW(doubles.RestoreFromString(Bytes({2, 0, 2, 1, 2, 8, 0, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_EQ(doubles.Count(), 1);
}

// ---------------------------------------------------------------- registration

TEST(ListRegistration, ArchivableListsAndTheirAncestorsAreKnownByName) {
  // Lookup finds the lowercase name too, so it does not depend on letter case.
  for (const char* name : {"TAffineVectorList", "TVectorList", "TTexPointList", "TSingleList", "TDoubleList",
                           "T4ByteList", "TLongWordList", "TBaseVectorList", "TBaseList", "taffinevectorlist"})
    EXPECT_NE(ClassRegistryLookup(name), nullptr) << name;
  // These list classes exist but are not registered by name.
  for (const char* name : {"TIntegerList", "TByteList", "TQuaternionList"})
    EXPECT_EQ(ClassRegistryLookup(name), nullptr) << name;
}

namespace {
// Object-list archive holding one object. The header bytes come first, then a byte with the class
// name's length, the name, the list's own record, and a closing zero byte.
std::string ObjectListArchiveNaming(const std::string& className, const std::string& listRecord) {
  return Bytes({2, 0, 1, 6, int(className.size())}) + className + listRecord + Bytes({0});
}
}  // namespace

// An unregistered class name stops the read with EClassNotFound, not a read error.
TEST(ListRegistration, ObjectListsCreateOnlyRegisteredLists) {
  TPersistentObjectList objects;
  EXPECT_THROW(objects.RestoreFromString(ObjectListArchiveNaming("TIntegerList", Bytes({2, 0, 2, 0, 2, 4}))),
               EClassNotFound);

  objects.RestoreFromString(ObjectListArchiveNaming("TSingleList", Bytes({2, 0, 2, 1, 2, 4, 0, 0, 0x80, 0x3F})));
  ASSERT_EQ(objects.Count(), 1);
  ASSERT_TRUE(objects.Get(0)->Is<TSingleList>());
  EXPECT_EQ(static_cast<TSingleList*>(objects.Get(0))->Get(0), 1.0f);
  // The object list owns the lists it created and must free them before the next read.
  objects.FreeItemsAndClear();

  objects.RestoreFromString(ObjectListArchiveNaming("TBaseList", Bytes({2, 0, 2, 0, 2, 0})));
  ASSERT_EQ(objects.Count(), 1);
  EXPECT_EQ(objects.Get(0)->ClassName(), "TBaseList");
  objects.FreeItemsAndClear();
}

TEST(ListRegistration, ObjectListOfListsRoundTripsByteExactly) {
  TPersistentObjectList objects;
  for (const RecordCase& c : RecordCases()) {
    std::unique_ptr<TBaseList> list = c.make();
    // Ownership passes to the object list only for registered classes; the others are freed by
    // their unique_ptr at the end of the iteration.
    if (ClassRegistryLookup(list->ClassName())) objects.Add(list.release());
  }
  const std::string bytes = objects.StoreToString();
  TPersistentObjectList copy;
  copy.RestoreFromString(bytes);
  EXPECT_EQ(copy.Count(), objects.Count());
  EXPECT_EQ(Hex(copy.StoreToString()), Hex(bytes));
  objects.FreeItemsAndClear();
  copy.FreeItemsAndClear();
}

// ---------------------------------------------------------------- the "Items" property

namespace {

// Keeps the last property definition so the test can call its reader and writer directly.
class RecordingFiler : public TFiler {
public:
  void DefineProperty(const std::string& name, TReaderProc read, TWriterProc write, bool hasData) override {
    this->name = name;
    this->read = std::move(read);
    this->write = std::move(write);
    this->hasData = hasData;
  }
  std::string name;
  TReaderProc read;
  TWriterProc write;
  bool hasData = false;
};

class TextWriter : public TWriter {
public:
  void DefineProperty(const std::string&, TReaderProc, TWriterProc, bool) override {}
  // Collects what the writer procedure emits into one string.
  void WriteString(const std::string& value) override { text += value; }
  std::string text;
};

class TextReader : public TReader {
public:
  explicit TextReader(std::string text) : text(std::move(text)) {}
  void DefineProperty(const std::string&, TReaderProc, TWriterProc, bool) override {}
  // Returns the whole text on every call, as the property value.
  std::string ReadString() override { return text; }
  std::string text;
};

}  // namespace

TEST(ItemsProperty, StreamsTheRecordAsUpperCaseHex) {
  TTexPointList list;
  list.AddST(1.0f, 2.0f);
  RecordingFiler filer;
  list.DefineStreamedProperties(filer);
  EXPECT_EQ(filer.name, "Items");
  EXPECT_TRUE(filer.hasData);
  TextWriter writer;
  filer.write(writer);
  EXPECT_EQ(writer.text, "0200020102080000803F00000040");
}

// The same record with lower-case digits reads back to one point (1, 2).
TEST(ItemsProperty, ReadsHexOfEitherCase) {
  TTexPointList list;
  RecordingFiler filer;
  list.DefineStreamedProperties(filer);
  TextReader reader("0200020102080000803f00000040");
  filer.read(reader);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Get(0), (TTexPoint{1, 2}));
}

// complete tells whether the decoded prefix holds a whole record. Bytes after it are ignored, so
// "ZZ41" after an empty record is harmless. Text that stops inside the header or an item raises
// EReadError.
TEST(ItemsProperty, DecodingStopsAtTheFirstPairThatIsNoHex) {
  struct Case {
    const char* text;
    bool complete;
  };
  const std::vector<Case> cases = {
      {"020002000204", true},
      {"020002000204ZZ41", true},
      {"0200020102", false},
      {"02000201020G01000000", false},
      {"0200020102040100000", false},  // the odd last digit is dropped
  };
  // For example, "0200020102040100000" has 19 digits. The lone last digit is dropped, leaving only
  // three of the four bytes the integer item needs.
  for (const Case& c : cases) {
    TIntegerList list;
    TextReader reader(c.text);
    if (c.complete) {
      EXPECT_NO_THROW(list.ReadItemsProperty(reader)) << c.text;
    } else {
      EXPECT_THROW(list.ReadItemsProperty(reader), EReadError) << c.text;
    }
  }
}
