/*
 * Tests the class registry, the metaclass records and two small text helpers. The registry test
 * registers a second class under TRegB's name before adding TRegC. It checks that adding a class
 * also adds its ancestors, stopping at the first name already taken. It then removes every record
 * it added. The other tests cover class names, inheritance queries and factory creation, list
 * index errors, ASCII-only case folding and UTF-16 to UTF-8 conversion.
 */
#include "rtl/Classes.h"

#include <gtest/gtest.h>

#include "rtl/Exceptions.h"
#include "rtl/List.h"
#include "rtl/Text.h"

using namespace vx;

namespace {

class TRegA : public TPersistent {
  VX_CLASS(TRegA)
};
class TRegB : public TRegA {
  VX_CLASS(TRegB)
};
class TRegC : public TRegB {
  VX_CLASS(TRegC)
};
class TOtherRegB : public TPersistent {  // same name as TRegB, other class
public:
  static const TClass& StaticClass() noexcept {
    // Its name differs from TRegB's only in case, and lookups ignore case, so it occupies the same
    // registry slot.
    static const TClass record{"tregb", &TPersistent::StaticClass(), nullptr, false};
    return record;
  }
};
VX_DEFINE_CLASS(TRegA, TPersistent)
VX_DEFINE_CLASS(TRegB, TRegA)
VX_DEFINE_CLASS(TRegC, TRegB)

TEST(ClassRegistry, AddRecordsAncestorsUpToTheFirstKnownName) {
  ClassRegistryAdd(TOtherRegB::StaticClass());  // takes the name "TRegB" first
  ClassRegistryAdd(TRegC::StaticClass());
  EXPECT_EQ(ClassRegistryLookup("TREGC"), &TRegC::StaticClass());
  EXPECT_EQ(ClassRegistryLookup("TRegB"), &TOtherRegB::StaticClass());
  EXPECT_EQ(ClassRegistryLookup("TRegA"), nullptr);  // the walk stopped at the taken name
  ClassRegistryAddArray({&TRegA::StaticClass()});
  EXPECT_EQ(&ClassRegistryFind("trega"), &TRegA::StaticClass());
  // Removes what the test added so later tests see none of these names.
  for (const TClass* c : {&TRegA::StaticClass(), &TRegC::StaticClass(), &TOtherRegB::StaticClass()})
    ClassRegistryRemove(*c);
  EXPECT_EQ(ClassRegistryLookup("TRegC"), nullptr);
}

TEST(Classes, MetaclassRecords) {
  TRegC c;
  EXPECT_EQ(c.ClassName(), "TRegC");
  EXPECT_TRUE(c.InheritsFrom(TRegA::StaticClass()));
  EXPECT_TRUE(c.Is<TPersistent>());
  EXPECT_FALSE(TRegA::StaticClass().InheritsFrom(TRegC::StaticClass()));
  EXPECT_TRUE(TRegC::StaticClass().CanCreate());
  EXPECT_FALSE(TRegC::StaticClass().creatableFromArchive);
  // create() makes a fresh TRegB and the caller owns it through the unique_ptr.
  std::unique_ptr<TObject> made(TRegB::StaticClass().create());
  EXPECT_EQ(&made->ClassType(), &TRegB::StaticClass());
}

TEST(List, IndexErrorsNameTheIndex) {
  TList list;
  int x = 0;
  EXPECT_EQ(list.Add(&x), 0);
  EXPECT_EQ(list.Get(0), &x);
  for (int32_t bad : {1, -1, 100}) {
    try {
      list.Get(bad);
      ADD_FAILURE();
    } catch (const EListError& e) {
      EXPECT_EQ(e.Message(), "List index (" + std::to_string(bad) + ") out of bounds");
    }
  }
}

TEST(Text, SameTextIgnoresOnlyAsciiCase) {
  EXPECT_TRUE(SameText("TMeshObject", "tmeshobject"));
  EXPECT_FALSE(SameText("TMeshObject", "TMeshObjec"));
  EXPECT_FALSE(SameText("\xC3\xA9", "\xC3\x89"));
}

TEST(Text, WideToNarrowIsUtf8) {
  EXPECT_EQ(WideToNarrow(u"A\u00E9\u20AC"), "A\xC3\xA9\xE2\x82\xAC");
  // A low surrogate with no high surrogate before it becomes '?' and the next unit converts
  // normally.
  EXPECT_EQ(WideToNarrow(std::u16string{char16_t(0xDC00), u'x'}), "?x");
  EXPECT_EQ(WideToNarrow(std::u16string(1, char16_t(0))), std::string(1, '\0'));
}

}  // namespace
