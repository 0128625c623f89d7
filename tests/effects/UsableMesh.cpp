/*
 * Drives one loaded mesh file through loading, copying, drawing in many paths, triangle
 * extraction, sorting, an explosion effect and restoring, all against a recording GL context. Step
 * wraps each stage so that an exception becomes a test failure while later stages still run; only
 * a failed load stops early. The drawing paths share one render-context record and the fake
 * context's extension flags, which the loops toggle and then put back.
 */
#include "tests/effects/UsableMesh.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

#include "effects/ExplosionFx.h"
#include "mesh/BaseMesh.h"
#include "mesh/MeshObjectList.h"
#include "platform/GLMaterial.h"
#include "platform/RenderContextInfo.h"
#include "platform/SceneGraph.h"
#include "rtl/Exceptions.h"
#include "rtl/Streams.h"
#include "tests/support/GLRecorder.h"

namespace vxtest {

using namespace vx;

namespace {

// Runs one step; an exception becomes a test failure naming the step.
bool Step(const std::string& name, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Exception& e) {
    ADD_FAILURE() << name << " raised " << typeid(e).name() << ": " << e.Message();
  } catch (const std::exception& e) {
    ADD_FAILURE() << name << " raised " << e.what();
  }
  // Reached only after a caught exception; the false result lets a caller stop when a later stage
  // needs this one, as the load step does.
  return false;
}

// The materials that generated face groups name: m0 opaque, m1 blended; a
// name the library lacks draws without a material.
void FillMaterials(TGLMaterialLibrary& library) {
  library.Materials().Add("m0");
  library.Materials().Add("m1").Material().SetBlendingMode(TBlendingMode::Transparency);
}

// Gives the lightmap library two entries, each holding a one-pixel image, so that drawing with a
// lightmap library has images behind its entries.
void FillLightmaps(TGLMaterialLibrary& library) {
  for (const char* name : {"l0", "l1"})
    library.Materials().Add(name).Material().Texture().SetImage({1, 1, {200, 200, 200, 255}});
}

void Extract(const TMeshObjectList& list) {
  // Bit 0 of mask asks for texture coordinates and bit 1 for normals, so masks 0 to 3 cover all
  // four combinations; mask 2, for instance, passes only the normals list. The same request goes
  // to the whole list and then to each object on its own.
  for (int mask = 0; mask < 4; ++mask) {
    TAffineVectorList texCoords, normals;
    std::unique_ptr<TAffineVectorList> corners =
        list.ExtractTriangles(mask & 1 ? &texCoords : nullptr, mask & 2 ? &normals : nullptr);
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TMeshObject& object = *list.Get(i);
      object.TriangleCount();
      TAffineVectorList ownTexCoords, ownNormals;
      object.ExtractTriangles(mask & 1 ? &ownTexCoords : nullptr, mask & 2 ? &ownNormals : nullptr);
      TAffineVector min, max;
      object.GetBounds(min, max);
    }
  }
}

}  // namespace

std::string UseLoadedFile(const std::string& file) {
  TRecordingGLContext fake;
  TRenderContextInfo rci{};
  // The render context reads and writes GL state through the recording context's cache, so no real
  // GL is needed.
  rci.StateCache = &fake.StateCache();
  TGLScene scene;
  auto* mesh = scene.Objects().AddNewChild<TGLFreeForm>();
  TGLMaterialLibrary materials, lightmaps;
  FillMaterials(materials);
  FillLightmaps(lightmaps);

  // Without a loaded mesh no later stage has anything to work on, so a failed load returns an
  // empty string at once.
  if (!Step("loading", [&] {
        TStringStream stream(file);
        mesh->LoadMeshStream("model.glsm", stream);
      }))
    return {};
  TMeshObjectList saved;
  // The copy stays apart from the drawn mesh: it must store the exact bytes that were loaded, and
  // the mesh is restored from it at the end.
  Step("copying", [&] { saved.CopyFrom(&mesh->MeshObjects()); });
  Step("storing the copy", [&] { EXPECT_EQ(saved.StoreToString(), file) << "the copy stores other bytes"; });

  // Direct draws first: the first declaration inside a display-list compile
  // switches a mesh object's buffer objects off for good.
  const auto draw = [&](const std::string& path) {
    Step("drawing " + path, [&] {
      // Each path is drawn twice after the structure-change notice, so both a first draw and a
      // repeated draw run under the same settings.
      mesh->NotifyStructureChange();
      mesh->Render(rci);
      mesh->Render(rci);
    });
  };
  TGLEntryPoints& gl = fake.GL();
  for (bool lists : {false, true}) {
    rci.DrawWithoutLists = !lists;
    const std::string how = lists ? "through a display list" : "directly";
    for (bool buffers : {true, false}) {
      gl.ARB_vertex_buffer_object = buffers;
      // Each buffer setting starts with no libraries and then adds the material library and the
      // lightmap library, one at a time.
      mesh->SetMaterialLibrary(nullptr);
      mesh->SetLightmapLibrary(nullptr);
      draw(how + (buffers ? " from buffer objects" : " from client memory"));
      mesh->SetMaterialLibrary(&materials);
      draw(how + " with a material library");
      mesh->SetLightmapLibrary(&lightmaps);
      draw(how + " with a lightmap library");
      for (int32_t i = 0; i < mesh->MeshObjects().Count(); ++i) {
        TMeshObject& object = *mesh->MeshObjects().Get(i);
        const uint32_t options = object.DrawOptions();
        // Flipping bit 0 of the draw options runs the object with that bit in its other state; the
        // original options are put back before the next object is drawn.
        object.SetDrawOptions(options ^ 1);
        draw(how + " with the other grouping by material");
        object.SetDrawOptions(options);
      }
      // Each switch below is set for one draw and then set back, so the next path starts from the
      // same defaults.
      rci.MaterialsOff = true;
      draw(how + " with materials off");
      rci.MaterialsOff = false;
      gl.ARB_multitexture = false;
      draw(how + " without multitexture");
      gl.ARB_multitexture = true;
      gl.EXT_compiled_vertex_array = false;
      draw(how + " without compiled vertex arrays");
      gl.EXT_compiled_vertex_array = true;
    }
  }
  // Puts back the default draw settings and detaches both libraries, so the later stages see the
  // mesh as it was loaded.
  rci.DrawWithoutLists = false;
  gl.ARB_vertex_buffer_object = true;
  mesh->SetMaterialLibrary(nullptr);
  mesh->SetLightmapLibrary(nullptr);

  Step("extracting", [&] { Extract(mesh->MeshObjects()); });
  // Drawing must leave the stored bytes exactly as they were loaded.
  Step("storing after drawing",
       [&] { EXPECT_EQ(mesh->MeshObjects().StoreToString(), file) << "drawing changed what is stored"; });
  Step("sorting the face groups by material", [&] {
    TMeshObjectList sorted;
    // The sort works on a fresh copy of saved, so the face-group order of the drawn mesh, and with
    // it the stored bytes, stays as loaded.
    sorted.CopyFrom(&saved);
    for (int32_t i = 0; i < sorted.Count(); ++i) sorted.Get(i)->FaceGroups().SortByMaterial(&materials);
  });

  // The effect is attached through the mesh's effect list; it is switched on for two draws, then
  // switched off and reset before the restore stage.
  auto* explosion = new TGLBExplosionFX(&mesh->Effects());
  Step("exploding", [&] {
    explosion->SetExploding(true);
    mesh->Render(rci);
    mesh->Render(rci);
    explosion->SetExploding(false);
    explosion->ResetState();
  });
  std::string stored;
  Step("restoring from the copy", [&] {
    // Restoring from the saved copy, marking the change and drawing once more produce the bytes
    // returned; the caller compares them with the input file.
    mesh->MeshObjects().CopyFrom(&saved);
    mesh->NotifyStructureChange();
    mesh->Render(rci);
    stored = mesh->MeshObjects().StoreToString();
  });
  return stored;
}

}  // namespace vxtest
