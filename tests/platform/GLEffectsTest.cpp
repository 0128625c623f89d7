/*
 * Tests how an object's effects collection is stored and read back, byte for byte, against a
 * hand-built stored form. The fixture registers three test item classes: two effect classes whose
 * stored form is the effect base's, and one collection item that is no effect. Reading looks these
 * classes up by exact name. The tests cover round trips, refused and truncated input, which leave
 * no items behind, and lazy creation of the collection. They also cover item ownership, the name
 * registry, and copying a scene object together with its effects and children.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/GLEffects.h"
#include "platform/GLObjects.h"
#include "platform/SceneGraph.h"
#include "rtl/Exceptions.h"
#include "tests/platform/StoredCollections.h"
#include "tests/support/Bytes.h"

namespace vx {

// Effect classes of the tests; their stored form is the effect base's.
class TTestPreEffect : public TGLObjectPreEffect {
  VX_CLASS(TTestPreEffect)
public:
  using TGLObjectPreEffect::TGLObjectPreEffect;
};
class TTestPostEffect : public TGLObjectPostEffect {
  VX_CLASS(TTestPostEffect)
public:
  using TGLObjectPostEffect::TGLObjectPostEffect;
};
// A collection item that is no effect.
class TTestPlainItem : public TXCollectionItem {
  VX_CLASS(TTestPlainItem)
public:
  using TXCollectionItem::TXCollectionItem;
};
VX_DEFINE_CLASS(TTestPreEffect, TGLObjectPreEffect)
VX_DEFINE_CLASS(TTestPostEffect, TGLObjectPostEffect)
VX_DEFINE_CLASS(TTestPlainItem, TXCollectionItem)

namespace {

using vxtest::Bytes;
using vxtest::Hex;
using vxtest::LoadCollection;
using vxtest::StoreCollection;

// The stored collection of one effect of the class `name` with an empty
// item name.
std::string StoredSingleEffect(const std::string& name) {
  // Builds the stored form of a collection holding one effect of the given class. The name's
  // length goes into the single byte just before the name, and the fixed bytes around it are taken
  // as they stand.
  return Bytes({0x04, 'X', 'C', 'O', 'L', 0x02, 0x01, 0x02, 0x01, 0x06, int(name.size())}) + name +
         Bytes({0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00});
}

class Effects : public ::testing::Test {
protected:
  // Registering in SetUp and unregistering in TearDown gives each test the three classes and
  // leaves the registry as it was found.
  void SetUp() override {
    for (const TXCollectionItemClass* c : Classes()) RegisterCollectionItemClass(c);
  }
  void TearDown() override {
    for (const TXCollectionItemClass* c : Classes()) UnregisterCollectionItemClass(c);
  }
  static std::vector<const TXCollectionItemClass*> Classes() {
    return {CollectionItemClassOf<TTestPreEffect>(), CollectionItemClassOf<TTestPostEffect>(),
            CollectionItemClassOf<TTestPlainItem>()};
  }

  // A fresh scene object for each test, whose effects collection the tests fill and read.
  TGLSceneObject owner;
};

TEST_F(Effects, TheHelperMatchesTheStoredCollectionOfTheViewer) {
  const std::string viewerEffect = Bytes({0x04, 0x58, 0x43, 0x4F, 0x4C, 0x02, 0x01, 0x02, 0x01, 0x06, 0x0F,  //
                                          'T', 'G', 'L', 'B', 'E', 'x', 'p', 'l', 'o', 's', 'i', 'o', 'n', 'F', 'X',
                                          0x02, 0x00, 0x06, 0x00, 0x02, 0x00, 0x02, 0x00});
  // Pins the literal's length, so any edit to the stored bytes shows up here before the
  // comparison.
  EXPECT_EQ(viewerEffect.size(), 34u);
  EXPECT_EQ(Hex(StoredSingleEffect("TGLBExplosionFX")), Hex(viewerEffect));
}

TEST_F(Effects, ACollectionOfOneEffectIsStoredByteForByte) {
  // The effect joins the collection through its constructor. The test never deletes it and leaves
  // that to the collection.
  new TTestPreEffect(&owner.Effects());
  EXPECT_EQ(Hex(StoreCollection(owner.Effects())), Hex(StoredSingleEffect("TTestPreEffect")));
}

TEST_F(Effects, StoredBytesReadBackAndStoreAgainUnchanged) {
  LoadCollection(owner.Effects(), StoredSingleEffect("TTestPreEffect"));
  ASSERT_EQ(owner.Effects().Count(), 1);
  TGLObjectEffect* effect = owner.Effects().Effect(0);
  EXPECT_EQ(&effect->ClassType(), &TTestPreEffect::StaticClass());
  EXPECT_EQ(effect->Name(), "");
  EXPECT_EQ(effect->OwnerSceneObject(), &owner);
  // Storing what was just read must give back the same bytes, so nothing is lost or added on the
  // way.
  EXPECT_EQ(StoreCollection(owner.Effects()), StoredSingleEffect("TTestPreEffect"));
}

TEST_F(Effects, NamesAndOrderSurviveARoundTrip) {
  (new TTestPostEffect(&owner.Effects()))->SetName("after");
  (new TTestPreEffect(&owner.Effects()))->SetName(std::string(300, 'n'));  // a long text
  const std::string stored = StoreCollection(owner.Effects());
  TGLSceneObject other;
  LoadCollection(other.Effects(), stored);
  ASSERT_EQ(other.Effects().Count(), 2);
  EXPECT_EQ(other.Effects().Item(0)->ClassName(), "TTestPostEffect");
  EXPECT_EQ(other.Effects().Item(0)->Name(), "after");
  EXPECT_EQ(other.Effects().Item(1)->Name(), std::string(300, 'n'));
  EXPECT_EQ(StoreCollection(other.Effects()), stored);
}

TEST_F(Effects, ReadingReplacesTheItemsHeld) {
  new TTestPostEffect(&owner.Effects());
  new TTestPostEffect(&owner.Effects());
  // The collection already holds two items; reading drops them and keeps only the one that was
  // read.
  LoadCollection(owner.Effects(), StoredSingleEffect("TTestPreEffect"));
  EXPECT_EQ(owner.Effects().Count(), 1);
}

TEST_F(Effects, BadStoredCollectionsAreRefused) {
  struct BadCase {
    const char* what;
    std::string bytes;
  };
  std::string wrongVersion = StoredSingleEffect("TTestPreEffect");
  // Each bad case edits one or more bytes of the helper's output, and its label names what the
  // edit is meant to break.
  wrongVersion[6] = 2;
  std::string wrongItemVersion = StoredSingleEffect("TTestPreEffect");
  wrongItemVersion[wrongItemVersion.size() - 1] = 1;  // effect part version 1
  std::string hugeCount = StoredSingleEffect("TTestPreEffect");
  hugeCount.replace(7, 2, Bytes({0x04, 0xFF, 0xFF, 0xFF, 0x7F}));
  std::string negativeCount = StoredSingleEffect("TTestPreEffect");
  negativeCount[8] = char(0xFF);
  const BadCase cases[] = {
      {"no marker", Bytes({0x02, 0x01, 0x02, 0x00})},
      {"unknown collection version", wrongVersion},
      {"unknown effect part version", wrongItemVersion},
      {"count beyond the stream", hugeCount},
      {"negative count", negativeCount},
      {"unregistered class", StoredSingleEffect("TNoSuchEffect")},
      {"a class spelled otherwise", StoredSingleEffect("TTESTPREEFFECT")},
      {"a class that is no effect", StoredSingleEffect("TTestPlainItem")},
      {"a tag that is no text", Bytes({0x04, 'X', 'C', 'O', 'L', 0x02, 0x01, 0x02, 0x01, 0x02, 0x00})},
  };
  for (const BadCase& c : cases) {
    TGLSceneObject target;
    EXPECT_THROW(LoadCollection(target.Effects(), c.bytes), EFilerError) << c.what;
    // Even when reading stops partway through an item, the target collection is left empty.
    EXPECT_EQ(target.Effects().Count(), 0) << c.what << ": no half-read item is kept";
  }
}

TEST_F(Effects, EveryTruncationEndsInAReadError) {
  const std::string full = StoredSingleEffect("TTestPreEffect");
  // Every proper prefix, from length 0 up to one byte short, must fail with EReadError. This is a
  // narrower check than the EFilerError expected for malformed input.
  for (size_t length = 0; length < full.size(); ++length) {
    TGLSceneObject target;
    EXPECT_THROW(LoadCollection(target.Effects(), full.substr(0, length)), EReadError) << "cut at " << length;
  }
}

TEST_F(Effects, TheCollectionIsMadeOnFirstUseAndItemsJoinAndLeaveIt) {
  // EffectsIfCreated does not create the collection. Effects() creates it on first use and returns
  // the same one every time after.
  EXPECT_EQ(owner.EffectsIfCreated(), nullptr);
  EXPECT_FALSE(owner.HasEffects());
  TGLObjectEffects& effects = owner.Effects();
  EXPECT_EQ(&owner.Effects(), &effects);
  EXPECT_EQ(effects.Owner(), &owner);
  auto* first = new TTestPreEffect(&effects);
  auto* second = new TTestPostEffect(&effects);
  EXPECT_TRUE(owner.HasEffects());
  EXPECT_EQ(second->Index(), 1);
  // Item checks its index: both Count and -1 throw EListError.
  EXPECT_THROW(effects.Item(2), EListError);
  EXPECT_THROW(effects.Item(-1), EListError);
  // Deleting an item removes it from its collection, and the later item moves down to index 0.
  delete first;
  EXPECT_EQ(effects.Count(), 1);
  EXPECT_EQ(effects.Item(0), second);
}

TEST_F(Effects, AnItemOutsideASceneObjectHasNoOwnerObject) {
  TXCollection loose;
  auto* effect = new TTestPreEffect(&loose);
  // The owning scene object is found only through a collection owned by a scene object; a loose
  // collection or no collection gives null.
  EXPECT_EQ(effect->OwnerSceneObject(), nullptr);
  TTestPreEffect orphan(nullptr);
  EXPECT_EQ(orphan.OwnerSceneObject(), nullptr);
}

TEST_F(Effects, TheRegistryKeepsOneClassPerNameAndFindsItByExactName) {
  // SetUp already registered this class, so registering again and then unregistering once leaving
  // no entry shows a name is held only once.
  RegisterCollectionItemClass(CollectionItemClassOf<TTestPreEffect>());
  EXPECT_EQ(FindCollectionItemClass("TTestPreEffect"), CollectionItemClassOf<TTestPreEffect>());
  EXPECT_EQ(FindCollectionItemClass("ttestpreeffect"), nullptr);
  UnregisterCollectionItemClass(CollectionItemClassOf<TTestPreEffect>());
  EXPECT_EQ(FindCollectionItemClass("TTestPreEffect"), nullptr);
}

TEST_F(Effects, CopyingASceneObjectCopiesItsEffects) {
  owner.Position().SetCoordinates(1, 2, 3);
  (new TTestPreEffect(&owner.Effects()))->SetName("boom");
  owner.AddNewChild<TGLDummyCube>()->SetName("child");
  TGLSceneObject copy;
  // CopyFrom takes the position, the effects (now owned by the copy) and the children as new
  // objects; a null source throws EConvertError.
  copy.CopyFrom(&owner);
  ASSERT_EQ(copy.Effects().Count(), 1);
  EXPECT_EQ(copy.Effects().Item(0)->Name(), "boom");
  EXPECT_EQ(copy.Effects().Effect(0)->OwnerSceneObject(), &copy);
  EXPECT_EQ(copy.Position().AsVector(), (TVector{1, 2, 3, 1}));
  ASSERT_EQ(copy.Count(), 1);
  EXPECT_EQ(copy.Children(0)->Name(), "child");
  EXPECT_NE(copy.Children(0), owner.Children(0));
  EXPECT_THROW(copy.CopyFrom(nullptr), EConvertError);
}

}  // namespace
}  // namespace vx
