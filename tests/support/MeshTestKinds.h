/*
 * Provides a mesh that can be read from a stream and a material that logs its calls, so that a
 * test can compare the order of drawing steps as text. TestMesh_creator hands the stream to
 * TestMesh's constructor, which fills the sphere and surfaces and takes each surface's material
 * from the meta. Drawing a surface calls setPass on that material, and a LoggingMaterial then
 * appends a line to the test's vector. Materials sharing one vector interleave their lines in call
 * order.
 */
#pragma once

// Test kinds of the drawing side, registered wherever this header is included:
// - TestMesh (mesh family, id 0xC0F0): a sphere and surfaces with a material from the
//   meta's table and pick triangles (record: writers/ModelWriter.h testMeshRecord); its
//   surfaces draw by handing the pass straight to their material's setPass;
// - LoggingMaterial: records the pass protocol and its arguments as text lines; its
//   priority, pass count, sort hint, hash and run equality are set by the test, and every
//   pass hands out its `parameters` (attribute and uniform locations chosen by the test).

#include "Qo/Frustum.h"
#include "Qo/Material.h"
#include "Qo/Mesh.h"
#include "Qo/ModelMeta.h"
#include "Qo/PassParameters.h"
#include "support/ModelTestKinds.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qotest {

class LoggingMaterial : public Qo::Material {
public:
    // Not owned: the vector must outlive the material and its clones. Being a pointer, it also
    // lets the const methods append.
    std::vector<std::string>* log;
    std::string tag;
    uint32_t scenePriority = 0;
    int passes = 1;
    uint32_t hint = 0;
    uint32_t hash = 0;
    int runGroup = -1; // materials of one group >= 0 are equal instances
    std::function<void()> onUpload;
    const Qo::TypeInfo* type = nullptr; // reported instead of the material root's
    Qo::PassParameters_ parameters;     // what beginPass returns

    const Qo::TypeInfo& getTypeInfo() const override { return type ? *type : Material::getTypeInfo(); }

    LoggingMaterial(std::vector<std::string>& events, std::string name)
        : log(&events), tag(std::move(name)) {}

    // The line is logged before the hook runs, so anything onUpload logs comes after it.
    void upload(Qo::GraphicsContext&, bool flag) override {
        log->push_back(tag + " upload " + std::to_string(flag));
        if (onUpload)
            onUpload();
    }
    void removeFrom(Qo::GraphicsContext&) override { log->push_back(tag + " removeFrom"); }
    // The clone writes to the same log under a marked tag: "a" becomes "a'", and a clone of that
    // "a''". Of the fields the test sets, only scenePriority is assigned here.
    Qo::Material* clone() const override {
        auto* copy = new LoggingMaterial(*log, tag + "'");
        copyTo_(*copy);
        copy->scenePriority = scenePriority;
        return copy;
    }
    uint32_t sceneRenderPriority() const override { return scenePriority; }
    uint32_t sortHint(Qo::GraphicsContext&, unsigned pass) const override {
        log->push_back(tag + " sortHint " + std::to_string(pass));
        return hint;
    }
    // Not logged, unlike begin, which returns the same count.
    int nPasses(Qo::GraphicsContext&) const override { return passes; }
    int begin(Qo::GraphicsContext&, int firstPass) const override {
        log->push_back(tag + " begin " + std::to_string(firstPass));
        return passes;
    }
    // Every pass returns the same object, so a change made through the pointer in one pass is
    // still there in the next. The cast is needed because the method is const.
    Qo::PassParameters_* beginPass(Qo::GraphicsContext&, int pass) const override {
        log->push_back(tag + " beginPass " + std::to_string(pass));
        return const_cast<Qo::PassParameters_*>(&parameters);
    }
    // Pass number and flags stay combined and are printed in hex: 0x10001 gives " setPass
    // 0x10001". With a 32-bit unsigned the text needs at most 20 bytes with its terminator, so it
    // fits.
    void setPass(Qo::Graphics&, Qo::PassParameters_*, const float*, unsigned passAndFlags) const override {
        char text[32];
        snprintf(text, sizeof text, " setPass 0x%x", passAndFlags);
        log->push_back(tag + text);
    }
    void endPass(Qo::GraphicsContext&, int pass) const override {
        log->push_back(tag + " endPass " + std::to_string(pass));
    }
    void end(Qo::GraphicsContext&, int passEnd) const override {
        log->push_back(tag + " end " + std::to_string(passEnd));
    }
    // Stores the test's number instead of computing one, and clears the stale bit to mark it
    // current. Giving two materials the same hash lets a test force a collision.
    uint32_t calculateInstanceHash() override {
        instanceHash = hash;
        flagWord &= ~hashStaleBit;
        return hash;
    }
    bool equals_(const Qo::Material& other) const override { return &other == this; }
    // With the default group of -1 this is false even for the object itself; two materials in
    // group 2 match whatever their tags. Another material type fails the cast and gives false.
    bool instanceEquals_hashSame(const Qo::Material& other) const override {
        auto* o = dynamic_cast<const LoggingMaterial*>(&other);
        return o && runGroup >= 0 && o->runGroup == runGroup;
    }
};

class TestMeshSurface : public Qo::Fp::MeshSurface {
public:
    std::vector<std::array<Qo::Point3_float, 3>> triangles;

    void upload(Qo::GraphicsContext& context, bool flag) override {
        RenderableSurfaceBase::upload(context, flag);
    }
    void removeFrom(Qo::GraphicsContext& context) override { RenderableSurfaceBase::removeFrom(context); }
    void render(Qo::Graphics& graphics, Qo::PassParameters_* parameters, const float* matrices,
                unsigned pass) const override {
        material()->setPass(graphics, parameters, matrices, pass);
    }
};

// Declared ahead because TestMesh names its creator as a template argument, while the creator's
// body needs the complete TestMesh.
class TestMesh_creator;
class TestMesh : public Qo::TypeInfoableDerived<testMeshTypeId, Qo::Fp::Mesh, TestMesh, TestMesh_creator> {
public:
    static constexpr const char* m_typeName = "TestMesh";
    Qo::BoundingSphere_float sphere{{0, 0, 0}, 1};
    Qo::DynamicArray<TestMeshSurface> surfaces;

    TestMesh() {}
    // Reads centre, radius and surface count, then for each surface a material index, a triangle
    // count and the corners. A failed check returns early and leaves the mesh partly filled, so
    // the stream's state has to be consulted afterwards.
    TestMesh(Qo::InputStream& stream, Qo::ModelMeta& meta) {
        sphere.centre.read_le(stream);
        sphere.radius = stream.fread_float();
        const uint32_t count = stream.fread_u32();
        // A surface takes at least 8 bytes, a 4-byte index and a 4-byte count. Checking before the
        // resize keeps a corrupt count from driving a huge allocation.
        if (stream.hasFailed() || !stream.holdsItems(count, 8))
            return;
        surfaces.resize(int(count));
        for (TestMeshSurface& surface : surfaces) {
            const int32_t material = stream.fread_s32();
            const uint32_t n = stream.fread_u32();
            // The range tests must precede the table lookup, and an empty entry is refused because
            // it is dereferenced below. A triangle is 3 corners of 3 four-byte floats, 36 bytes,
            // so n = 2 asks for 72.
            if (stream.hasFailed() || material < 0 || material >= meta.materials.getCount() ||
                !meta.materials[material] || !stream.holdsItems(n, 36)) {
                stream.reportCorrupt();
                return;
            }
            surface.setMaterial(*meta.materials[material]);
            surface.triangles.resize(n);
            for (auto& triangle : surface.triangles)
                for (Qo::Point3_float& p : triangle)
                    p.read_le(stream);
        }
    }

    int nSurfaces() const override { return surfaces.getCount(); }
    // Points into the array, so don't keep the result across removeSurface.
    const Qo::Fp::RenderableSurface* surface(int i) const override { return &surfaces[i]; }
    Qo::Fp::RenderableSurface* surface(int i) override { return &surfaces[i]; }
    void removeSurface(int i) override { surfaces.removeAt(i); }
    // A fixed answer that ignores space and camera; only the frustum overload looks at the sphere.
    int bound(const Qo::Fp::Space&, const Qo::Fp::Camera&) override { return 3; }
    // The sphere is first carried through modelView, so the frustum has to be given in the space
    // that matrix leads to.
    int bound(const Qo::Fp::Frustum& frustum, const Qo::Matrix_float& modelView) const override {
        Qo::BoundingSphere_float view;
        transformSphere(modelView, sphere, view);
        return frustum.boundSphere(view.centre, view.radius);
    }
    // This override would hide the base's other overloads of the name, hence the using declaration
    // after it.
    void getBoundingSphere(Qo::BoundingSphere_float& out) const override { out = sphere; }
    using Mesh::getBoundingSphere;
    int nPickTriangles(int s) const override { return int(surfaces[s].triangles.size()); }
    // Neither index is checked here; s must be below nSurfaces() and i below nPickTriangles(s).
    void pickTriangle(int s, int i, Qo::Point3_float corners[3]) const override {
        for (int k = 0; k < 3; ++k)
            corners[k] = surfaces[s].triangles[size_t(i)][size_t(k)];
    }
    // The loop copies only triangles; materials are left to copyMaterialsTo, which receives both
    // metas. The result is allocated with new.
    Qo::Fp::Mesh* clone(unsigned flags, const Qo::ModelMeta& from, Qo::ModelMeta& to) const override {
        auto* copy = new TestMesh;
        copyTo_(*copy, flags);
        copy->sphere = sphere;
        copy->surfaces.resize(surfaces.getCount());
        for (int s = 0; s < surfaces.getCount(); ++s)
            copy->surfaces[s].triangles = surfaces[s].triangles;
        copyMaterialsTo(*copy, flags, from, to);
        return copy;
    }
};
class TestMesh_creator : public Qo::Fp::Mesh_creator {
public:
    // Returns a mesh even when reading stopped early, so a null check does not detect a bad
    // record.
    Qo::Fp::Mesh* create(Qo::InputStream& stream, Qo::ModelMeta& meta) const override {
        return new TestMesh(stream, meta);
    }
};

// Taking the address uses the static member, which makes the compiler instantiate it if it comes
// from the template base. Being inline, the pointer is one object however many sources include the
// header.
inline const Qo::TypeInfo* const testMeshKind = &TestMesh::m_stypeInfo;

} // namespace qotest
