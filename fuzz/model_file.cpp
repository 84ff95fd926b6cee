// Reads untrusted bytes as a model file (.qom) with the test kinds of every model family
// registered: the header, the material and component tables, the node tree and the
// application blocks, once skipped and once handed to a loader that reads one byte short. A
// loaded model then computes its world matrices, is copied (sharing, then cloning, its
// materials and meshes), and both enter and leave a scene. Every drawn node is picked once;
// every modifier of a general mesh deforms its surface once.

#include "Qo/GeneralMesh.h"
#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Space.h"

#include "Qo/Scene.h"

#include "support/MeshTestKinds.h"
#include "support/ModelTestKinds.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static bool registered = (Qo::TypeInfo::update(), true);
    (void)registered;
    for (int withLoader = 0; withLoader < 2; ++withLoader) {
        qotest::RecordingAppLoader loader;
        loader.shortBy = 1;
        Qo::MemoryInputStream stream(data, int(size));
        Qo::Fp::Model model;
        const bool loaded = model.loadWithHeader(Qo::PureString("p.qop|dir/m.qom"), stream,
                                                 withLoader ? &loader : nullptr, nullptr);
        if (loaded != !model.isEmpty())
            __builtin_trap();
        if (loaded) {
            fuzzReached();
            // world matrices through any constraints the file aims, then a full copy
            for (Qo::Fp::Space* node : model.nodes)
                node->currentWorldMatrix();
            // picking reads every mesh's geometry (skinned ones deformed by their skeleton)
            for (Qo::Fp::Space* node : model.nodes)
                if (node->renderable) {
                    const Qo::Fp::RenderableSurface* hit = nullptr;
                    node->renderable->intersectSegmentMin(*node, Qo::Point3_float(0.25f, 0.25f, -1),
                                                          Qo::Vector3_float(0, 0, 2), hit);
                }
            for (Qo::Fp::Space* node : model.nodes)
                if (auto* general = dynamic_cast<Qo::Fp::GeneralMesh*>(node->renderable.get()))
                    for (Qo::Fp::GeneralMeshSurface* surface : general->surfaces)
                        for (Qo::Fp::MeshSurfaceModifier* modifier : surface->modifiers)
                            if (modifier) {
                                Qo::Fp::GeneralMeshSurface scratch;
                                modifier->modify(*surface, scratch);
                            }
            // a copy that clones its meshes (flag bit 1) when it clones its materials
            Qo::Fp::Model copy;
            model.copyTo(copy, withLoader ? 3 : 1, withLoader != 0);
            Qo::Fp::Scene scene;
            scene.add(model);
            scene.add(copy);
            scene.remove(copy);
            scene.remove(model);
            for (Qo::Fp::Space* node : copy.nodes)
                node->currentWorldMatrix();
            if (copy.nodes.getCount() != model.nodes.getCount())
                __builtin_trap();
        }
        qotest::modelEvents().clear();
    }
    Qo::materialRepository.cleanup();
    return 0;
}
