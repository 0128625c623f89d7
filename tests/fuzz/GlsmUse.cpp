#include "tests/fuzz/GlsmUse.h"

#include <functional>
#include <memory>
#include <typeinfo>
#include <type_traits>

#include "effects/ExplosionFx.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "mesh/Skeleton.h"
#include "mesh/SkeletonMeshObject.h"
#include "platform/GLContext.h"
#include "platform/GLEntryPoints.h"
#include "platform/GLMaterial.h"
#include "platform/RenderContextInfo.h"
#include "platform/SceneGraph.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "tests/support/InertGLEntry.h"

namespace vxfuzz {

using namespace vx;

namespace {

// ---------------------------------------------------------------- a driver that does nothing

// Every entry does nothing and answers zero, except those that hand out
// names (1, 2, ... per kind) and the strings the drawing code reads.
using vxtest::InertEntryPointTable;
using vxtest::InertGetString;

GLuint lastNames[3];

void GLAPIENTRY InertGenBuffers(GLsizei count, GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) names[i] = ++lastNames[0];
}
void GLAPIENTRY InertGenTextures(GLsizei count, GLuint* names) {
  for (GLsizei i = 0; i < count; ++i) names[i] = ++lastNames[1];
}
GLuint GLAPIENTRY InertGenLists(GLsizei count) {
  const GLuint first = lastNames[2] + 1;
  lastNames[2] += GLuint(count);
  return first;
}
TGLEntryPoints InertEntryPoints() {
  TGLEntryPoints table = InertEntryPointTable();
  table.glGenBuffers = &InertGenBuffers;
  table.glGenTextures = &InertGenTextures;
  table.glGenLists = &InertGenLists;
  table.glGetString = &InertGetString;
  ReadGLExtensionFlags(table);
  return table;
}

// The context is current only while a file is used.
class TInertContext {
public:
  TInertContext() : context_(InertEntryPoints()) { context_.Activate(); }
  ~TInertContext() { context_.Deactivate(); }
  TGLContext& Context() noexcept { return context_; }

private:
  TGLContext context_;
};

// ---------------------------------------------------------------- steps

// Runs one step; what it raises becomes the text naming the step.
bool Step(std::string& failure, const char* name, const std::function<void()>& step) {
  if (!failure.empty()) return false;
  try {
    step();
    return true;
  } catch (const Exception& e) {
    failure = std::string(name) + " raised " + typeid(e).name() + ": " + e.Message();
  } catch (const std::exception& e) {
    failure = std::string(name) + " raised " + e.what();
  }
  return false;
}

void Extract(const TMeshObjectList& list) {
  for (int mask = 0; mask < 4; ++mask) {
    TAffineVectorList texCoords, normals;
    list.ExtractTriangles(mask & 1 ? &texCoords : nullptr, mask & 2 ? &normals : nullptr);
  }
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TMeshObject& object = *list.Get(i);
    object.TriangleCount();
    TAffineVector min, max;
    object.GetBounds(min, max);
  }
}

}  // namespace

std::string LoadAndUse(std::string_view bytes) {
  TInertContext gl;
  TRenderContextInfo rci{};
  rci.StateCache = &gl.Context().StateCache();
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  using TMAC = TMeshAutoCentering;
  mesh->SetAutoCentering({TMAC::macCenterX, TMAC::macCenterY, TMAC::macCenterZ, TMAC::macUseBarycenter});
  auto* explosion = new TGLBExplosionFX(&mesh->Effects());
  explosion->SetSpeed(0.5f);
  {
    TStringStream stream{std::string(bytes)};
    mesh->LoadMeshStream("model.glsm", stream);  // what this raises is the caller's
  }

  std::string failure;
  TMeshObjectList& objects = mesh->MeshObjects();
  Step(failure, "bounds and extents", [&] {
    TAffineVector min, max;
    objects.GetBounds(min, max);
    mesh->HalfExtentsUnscaled();
    mesh->AbsoluteReferencePoint();
  });
  Step(failure, "extracting triangles", [&] { Extract(objects); });

  TMeshObjectList copy;
  Step(failure, "copying", [&] { copy.CopyFrom(&objects); });
  Step(failure, "storing and loading again", [&] {
    const std::string stored = objects.StoreToString();
    const std::string storedCopy = copy.StoreToString();
    if (stored != storedCopy) throw Exception("the copy stores other bytes than the original");
    TMeshObjectList reloaded;
    reloaded.RestoreFromString(stored);
    if (reloaded.StoreToString() != storedCopy) throw Exception("what was stored loads as other bytes");
  });

  TGLMaterialLibrary materials, lightmaps;
  materials.Materials().Add("m0");
  materials.Materials().Add("m1").Material().SetBlendingMode(TBlendingMode::Transparency);
  for (const char* name : {"l0", "l1"})
    lightmaps.Materials().Add(name).Material().Texture().SetImage({1, 1, {200, 200, 200, 255}});

  // Deforming needs the bone-space meshes of every skinned object it
  // reaches: one without weight rows has none, and its Deform raises
  // EListError by design.
  bool deformable = true;
  for (int32_t i = 0; i < objects.Count(); ++i)
    if (const auto* skinned = dynamic_cast<const TSkeletonMeshObject*>(objects.Get(i)))
      if (skinned->Visible() && skinned->BoneSpaceMeshCount() == 0) deformable = false;
  const auto frame = [&](const char* name) {
    Step(failure, name, [&] {
      if (deformable) mesh->Skeleton().DeformMeshes(true);
      mesh->NotifyStructureChange();
      mesh->Render(rci);
    });
  };
  TGLEntryPoints& entries = gl.Context().EntryPoints();
  // Direct draws come first: compiling a display list switches a mesh
  // object's buffer objects off for good.
  rci.DrawWithoutLists = true;
  frame("drawing from buffer objects");
  entries.ARB_vertex_buffer_object = false;
  entries.EXT_compiled_vertex_array = false;
  frame("drawing from client memory");
  entries.ARB_vertex_buffer_object = true;
  entries.EXT_compiled_vertex_array = true;
  // A lightmap index is an index into the library the program pairs with
  // the file: past the library, attaching it raises EListError by design.
  bool lightmapsInLibrary = true;
  for (int32_t i = 0; i < objects.Count(); ++i)
    for (int32_t g = 0; g < objects.Get(i)->FaceGroups().Count(); ++g)
      if (objects.Get(i)->FaceGroups().Get(g)->LightmapIndex() >= lightmaps.Materials().Count())
        lightmapsInLibrary = false;
  mesh->SetMaterialLibrary(&materials);
  if (lightmapsInLibrary) mesh->SetLightmapLibrary(&lightmaps);
  for (int32_t i = 0; i < objects.Count(); ++i) objects.Get(i)->SetDrawOptions(objects.Get(i)->DrawOptions() ^ 1);
  frame("drawing with a material and a lightmap library");
  entries.ARB_multitexture = false;
  frame("drawing without multitexture");
  entries.ARB_multitexture = true;
  rci.DrawWithoutLists = false;
  frame("drawing through a display list");
  mesh->SetMaterialLibrary(nullptr);
  mesh->SetLightmapLibrary(nullptr);

  Step(failure, "exploding", [&] {
    explosion->SetExploding(true);
    for (int i = 0; i < 3; ++i) mesh->Render(rci);
    explosion->ResetState();
  });
  Step(failure, "restoring from the copy", [&] {
    objects.CopyFrom(&copy);
    mesh->NotifyStructureChange();
    mesh->Render(rci);
  });
  // Morph targets may hold other counts than their objects: morphing may
  // refuse with an exception, and must leave the objects usable: drawn,
  // extracted, copied, stored and read back.
  if (const int32_t targets = objects.MorphTargetCount(); targets > 0 && failure.empty()) {
    const std::function<void()> morphs[] = {[&] { objects.Lerp(0, targets - 1, 0.5f); },
                                            [&] { objects.MorphTo(0); }, [&] { objects.MorphTo(targets - 1); }};
    for (const auto& morph : morphs) {
      try {
        morph();
      } catch (const Exception&) {
      }
      Step(failure, "drawing, extracting, copying and storing after morphing", [&] {
        mesh->NotifyStructureChange();
        mesh->Render(rci);
        Extract(objects);
        TMeshObjectList morphed;
        morphed.CopyFrom(&objects);
        TMeshObjectList reloaded;
        reloaded.RestoreFromString(objects.StoreToString());
      });
    }
  }
  return failure;
}

}  // namespace vxfuzz
