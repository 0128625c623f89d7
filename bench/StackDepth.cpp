// Stack bytes per nesting level of every walk that a deep bone chain drives,
// and of reading and writing nested plain object lists: the figures that
// kMaxArchiveNesting is chosen from.
//
// Each operation runs on a thread whose stack is handed over filled with a
// pattern; the bytes still holding the pattern afterwards tell how deep the
// operation reached ("stack painting"). Two chains, the deeper one `hi`
// bones long, give the bytes per level; the deepest chain a reader accepts
// gives the peak there, against the 8 MiB of a main thread. Every set-up
// and clean-up runs outside the measured thread.
//
// Usage: vexplo_stack_depth
#include <pthread.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mesh/BaseMesh.h"
#include "mesh/BinaryArchive.h"
#include "mesh/MeshUnits.h"
#include "mesh/Skeleton.h"
#include "mesh/SkeletonMeshObject.h"
#include "rtl/Exceptions.h"
#include "tests/mesh/SkeletonFixtures.h"

namespace {

using namespace vx;

constexpr size_t kStackBytes = size_t(64) << 20;
constexpr size_t kMainThreadStack = size_t(8) << 20;
constexpr uint8_t kPaint = 0xA5;
constexpr int32_t kHostileDepth = 100000;

void* RunOperation(void* operation) {
  (*static_cast<const std::function<void()>*>(operation))();
  return nullptr;
}

// Read past the sanitizer: frames left behind may still be poisoned.
__attribute__((no_sanitize("address"), noinline)) size_t UntouchedBytes(const uint8_t* stack, size_t size) {
  size_t n = 0;
  while (n < size && stack[n] == kPaint) ++n;
  return n;
}

// Bytes of stack the operation used at its deepest (the thread's own start
// and its descriptor at the top of the stack included).
size_t PeakStackUse(const std::function<void()>& operation) {
  void* stack = mmap(nullptr, kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (stack == MAP_FAILED) throw Exception("cannot map a stack");
  std::memset(stack, kPaint, kStackBytes);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstack(&attributes, stack, kStackBytes);
  pthread_t thread;
  if (pthread_create(&thread, &attributes, RunOperation, const_cast<std::function<void()>*>(&operation)) != 0)
    throw Exception("cannot start a thread");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  const size_t used = kStackBytes - UntouchedBytes(static_cast<const uint8_t*>(stack), kStackBytes);
  munmap(stack, kStackBytes);
  return used;
}

// `lists` plain object lists, each the only entry of the one before.
std::string NestedListRecord(int32_t lists) {
  TStringStream stream;
  TBinaryWriter writer(stream);
  for (int32_t i = 1; i < lists; ++i) {
    writer.WriteInt(0);
    writer.WriteListStart();
    writer.WriteStr(TPersistentObjectList::StaticClass().Name());
  }
  writer.WriteInt(0);
  writer.WriteListStart();
  writer.WriteListFinish();
  for (int32_t i = 1; i < lists; ++i) writer.WriteListFinish();
  return stream.TakeDataString();
}

// A plain list does not own its entries: free the nested ones level by level.
void FreeNestedLists(TPersistentObjectList& list) {
  std::vector<TObject*> entries;
  for (TPersistentObjectList* at = &list; at->Count() > 0; at = static_cast<TPersistentObjectList*>(at->Get(0)))
    entries.push_back(at->Get(0));
  list.Clear();
  for (TObject* entry : entries) static_cast<TPersistentObjectList*>(entry)->Clear();
  for (TObject* entry : entries) delete entry;
}

// An operation on a chain of the given depth: `prepare` builds what it needs
// and returns the measured step; the step's objects are freed after it.
struct TMeasuredStep {
  const char* name;
  std::function<std::function<void()>(int32_t depth)> prepare;
};

// Objects of the current measurement, freed after it.
std::vector<std::shared_ptr<void>> keep;

std::shared_ptr<TSkeleton> KeptChain(int32_t bones) {
  auto skeleton = std::make_shared<TSkeleton>();
  vxtest::BuildBoneChain(*skeleton, bones);
  keep.push_back(skeleton);
  return skeleton;
}

std::shared_ptr<TPersistentObjectList> KeptNestedLists() {
  auto list = std::shared_ptr<TPersistentObjectList>(new TPersistentObjectList, [](TPersistentObjectList* l) {
    FreeNestedLists(*l);
    delete l;
  });
  keep.push_back(list);
  return list;
}

// A step on a chain of n bones that needs nothing else.
template <class Step>
std::function<std::function<void()>(int32_t)> OnChain(Step step) {
  return [step](int32_t n) {
    auto skeleton = KeptChain(n);
    return std::function<void()>([skeleton, step] { step(*skeleton); });
  };
}

std::vector<TMeasuredStep> Operations() {
  return {
      {"read a skeleton record",
       [](int32_t n) {
         auto bytes = std::make_shared<std::string>(KeptChain(n)->StoreToString());
         auto target = KeptChain(0);
         return [=] { target->RestoreFromString(*bytes); };
       }},
      {"write a skeleton record", OnChain([](TSkeleton& s) { s.StoreToString(); })},
      {"copy a skeleton (CopyFrom)",
       [](int32_t n) {
         auto source = KeptChain(n);
         auto target = KeptChain(0);
         return [=] { target->CopyFrom(source.get()); };
       }},
      {"pose (UpdatePoseMatrices)",
       [](int32_t n) {
         auto skeleton = KeptChain(n);
         skeleton->SetCurrentFrame(*vxtest::BoneChainFrame(n));
         return [=] { skeleton->RootBones().UpdatePoseMatrices(); };
       }},
      {"count the bones (CountBones)", OnChain([](TSkeleton& s) { s.CountBones(); })},
      {"find a missing name (FindBoneByName)", OnChain([](TSkeleton& s) { s.FindBoneByName("none"); })},
      {"build the bone-id index", OnChain([](TSkeleton& s) {
         s.DropBoneIdIndex();
         s.FindBoneById(0);
       })},
      {"bone-space meshes (first bone of each id)",
       [](int32_t n) {
         auto mesh = std::make_shared<TGLBaseMesh>();
         vxtest::BuildBoneChain(mesh->Skeleton(), n);
         auto* object = new TSkeletonMeshObject(&mesh->MeshObjects());
         object->FindOrAddVertex(n - 1, {1, 0, 0}, {0, 0, 1});
         keep.push_back(mesh);
         return [=] { object->PrepareBoneSpaceMeshes(); };
       }},
      {"free a skeleton (destructor)",
       [](int32_t n) {
         auto* skeleton = new TSkeleton;
         vxtest::BuildBoneChain(*skeleton, n);
         return [=] { delete skeleton; };
       }},
      {"clear a skeleton (Clear)", OnChain([](TSkeleton& s) { s.Clear(); })},
      {"read nested object lists",
       [](int32_t n) {
         auto bytes = std::make_shared<std::string>(NestedListRecord(n + 1));
         auto list = KeptNestedLists();
         return [=] { list->RestoreFromString(*bytes); };
       }},
      {"write nested object lists",
       [](int32_t n) {
         auto list = KeptNestedLists();
         list->RestoreFromString(NestedListRecord(n + 1));
         return [=] { list->StoreToString(); };
       }},
  };
}

size_t Measure(const TMeasuredStep& operation, int32_t depth) {
  const size_t used = PeakStackUse(operation.prepare(depth));
  keep.clear();
  return used;
}

// A read of a record far deeper than the limit, refused.
size_t Refused(const std::function<void()>& read) {
  return PeakStackUse([&] {
    try {
      read();
      std::printf("  not refused!\n");
    } catch (const EReadError&) {
    }
  });
}

void PrintRow(const char* name, const std::string& perLevel, size_t peak) {
  std::printf("%-44s %12s %16zu %9.1f%%\n", name, perLevel.c_str(), peak,
              100.0 * double(peak) / double(kMainThreadStack));
}

}  // namespace

int main() {
  InitializeMeshUnits();
  // A chain of n bones nests n + 1 object lists: the root list, then one
  // list per bone.
  const int32_t deepest = kMaxArchiveNesting - 1;
  const int32_t hi = std::min(512, deepest);
  const int32_t lo = hi - hi / 2;
  std::printf("kMaxArchiveNesting %d: chains of %d and %d bones; the deepest accepted chain has %d bones\n\n",
              kMaxArchiveNesting, lo, hi, deepest);
  std::printf("%-44s %12s %16s %10s\n", "operation", "bytes/level", "peak at deepest", "of 8 MiB");
  for (const TMeasuredStep& operation : Operations()) {
    const size_t low = Measure(operation, lo);
    const size_t high = Measure(operation, hi);
    char perLevel[32];
    std::snprintf(perLevel, sizeof perLevel, "%.1f", double(int64_t(high) - int64_t(low)) / (hi - lo));
    PrintRow(operation.name, perLevel, Measure(operation, deepest));
  }

  // Records far deeper than the limit: refused after the limit's levels,
  // the partly read chain freed on the way out.
  const std::string bones = vxtest::BoneChainRecord(kHostileDepth);
  PrintRow("refuse a chain 100000 bones deep", "", Refused([&] {
             TSkeleton skeleton;
             skeleton.RestoreFromString(bones);
           }));
  const std::string lists = NestedListRecord(kHostileDepth);
  PrintRow("refuse object lists 100000 deep", "", Refused([&] {
             TPersistentObjectList list;
             list.RestoreFromString(lists);
           }));
  FinalizeMeshUnits();
  return 0;
}
