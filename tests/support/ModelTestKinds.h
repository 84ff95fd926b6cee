#pragma once

// Test kinds of the model families, registered wherever this header is included (the type
// records are instantiated by the inline references at the end):
// - TestNode (node family): the Space fields only;
// - TestLibraryNode: the Space fields, then a material library;
// - TestMaterial (material family): the common record, then u32 prototype key and u32
//   value; its prototype hash is the key, its prototype equality compares values;
// - TestComponent (component family): a u32 tag;
// - RecordingAppLoader: records (node name, length) and reads a chosen number of bytes.
// The kinds log their post-load calls into modelEvents(), as "node:<name> addTo" and so on.

#include "Qo/InputStream.h"
#include "Qo/Material.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/ModelMeta.h"
#include "Qo/Space.h"
#include "writers/ModelWriter.h"

#include <string>
#include <vector>

namespace qotest {

// A function-local static in an inline function gives every source file the same list and builds
// it on first use, so it is ready even during static initialisation. Lines pile up until a caller
// clears it.
inline std::vector<std::string>& modelEvents() {
    static std::vector<std::string> events;
    return events;
}

// Off for benchmarks: the kinds then record nothing.
inline bool recordModelEvents = true;

// A null name becomes "(null)", which keeps it apart from a name that is merely empty. The length
// is passed explicitly, so the text need not end at the first zero byte.
inline std::string nameOf(const Qo::IString& name) {
    return name.isNull() ? std::string("(null)") : std::string(name.getText(), size_t(name.getLength()));
}

// Declared ahead because the base template takes the creator as an argument; its body has to wait
// until TestNode is complete, since create constructs one.
class TestNode_creator;
class TestNode : public Qo::TypeInfoableDerived<testNodeTypeId, Qo::Fp::Space, TestNode, TestNode_creator> {
public:
    static constexpr const char* m_typeName = "TestNode";

    TestNode() {}
    TestNode(Qo::InputStream& stream, Qo::ModelMeta& meta) { load(stream, meta); }

    // Returns a fresh heap object as a raw pointer. Which fields carry over is decided by copyTo_
    // and the flags; neither meta is used.
    Qo::Fp::Space* clone(unsigned flags, const Qo::ModelMeta&, Qo::ModelMeta&) const override {
        TestNode* copy = new TestNode;
        copyTo_(*copy, flags);
        return copy;
    }
    // The base runs first, so the event is logged once Space::addTo has returned. A node named "a"
    // logs "node:a addTo".
    void addTo(Qo::ModelMeta& meta) override {
        Space::addTo(meta);
        record("addTo");
    }
    void resolveReferences(Qo::ModelMeta&) override { record("resolve"); }
    // The three sphere overloads leave the calculators untouched, so a test node adds nothing to a
    // bounding sphere.
    void addTo(Qo::BoundingSphereCalculator_Fast_float&) override {}
    void addTo_pass1(Qo::BoundingSphereCalculator_Simple_float&) override {}
    void addTo_pass2(Qo::BoundingSphereCalculator_Simple_float&) override {}

protected:
    void record(const char* what) const {
        if (recordModelEvents)
            modelEvents().push_back("node:" + nameOf(name) + " " + what);
    }
};
class TestNode_creator : public Qo::Fp::Space_creator {
public:
    Qo::Fp::Space* create(Qo::InputStream& stream, Qo::ModelMeta& meta) const override {
        return new TestNode(stream, meta);
    }
};

class TestLibraryNode_creator;
class TestLibraryNode : public Qo::TypeInfoableDerived<testLibraryNodeTypeId, TestNode, TestLibraryNode,
                                                       TestLibraryNode_creator> {
public:
    static constexpr const char* m_typeName = "TestLibraryNode";
    Qo::MaterialLib library;

    // Builds on the default TestNode constructor, so the Space fields are read just once, by the
    // load here. The library must be read second because its bytes follow those fields.
    TestLibraryNode(Qo::InputStream& stream, Qo::ModelMeta& meta) {
        load(stream, meta);
        library.load(stream, meta);
    }
    void addTo(Qo::ModelMeta& meta) override {
        TestNode::addTo(meta);
        library.addTo(meta);
    }
};
class TestLibraryNode_creator : public Qo::Fp::Space_creator {
public:
    Qo::Fp::Space* create(Qo::InputStream& stream, Qo::ModelMeta& meta) const override {
        return new TestLibraryNode(stream, meta);
    }
};

class TestMaterial_creator;
class TestMaterial
    : public Qo::TypeInfoableDerived<testMaterialTypeId, Qo::Material, TestMaterial, TestMaterial_creator> {
public:
    static constexpr const char* m_typeName = "TestMaterial";
    uint32_t prototypeKey = 0;
    uint32_t value = 0;

    TestMaterial() {}
    // Base consumes the common material record first, which leaves the stream at the two trailing
    // numbers; swapping the two reads would swap key and value.
    TestMaterial(Qo::InputStream& stream, Qo::ModelMeta& meta) : Base(stream, meta) {
        prototypeKey = stream.fread_u32();
        value = stream.fread_u32();
    }

    void upload(Qo::GraphicsContext&, bool) override {}
    void removeFrom(Qo::GraphicsContext&) override {}
    // copyTo_ handles the common part and the kind's own two fields are copied by hand, so a field
    // added to this class needs a line here as well.
    Qo::Material* clone() const override {
        TestMaterial* copy = new TestMaterial;
        copyTo_(*copy);
        copy->prototypeKey = prototypeKey;
        copy->value = value;
        return copy;
    }
    // A priority of 3 is reported as 12.
    uint32_t sceneRenderPriority() const override { return priority * 4; }
    // One pass is announced, with null parameters that setPass ignores; these methods draw
    // nothing.
    int nPasses(Qo::GraphicsContext&) const override { return 1; }
    int begin(Qo::GraphicsContext&, int) const override { return 1; }
    Qo::PassParameters_* beginPass(Qo::GraphicsContext&, int) const override { return nullptr; }
    void setPass(Qo::Graphics&, Qo::PassParameters_*, const float*, unsigned) const override {}
    void endPass(Qo::GraphicsContext&, int) const override {}
    void end(Qo::GraphicsContext&, int) const override {}
    void resolveReferences(Qo::ModelMeta&) override {
        if (recordModelEvents)
            modelEvents().push_back("material:" + nameOf(name) + " resolve");
    }
    void changeReferences(const Qo::ModelMeta&, const Qo::ModelMeta&) override {
        if (recordModelEvents)
            modelEvents().push_back("material:" + nameOf(name) + " changeReferences");
    }
    // The cast gives null for another kind of material, which ends the test before value is read.
    // prototypeKey takes no part in the comparison.
    bool equals_(const Qo::Material& other) const override {
        auto* o = dynamic_cast<const TestMaterial*>(&other);
        return o && equals__(other) && o->value == value;
    }

    // Both prototype functions cast without a check, so they may be handed TestMaterial objects
    // only. Keys 5 and 5 with values 1 and 2 hash alike yet compare unequal, which lets a test
    // force a collision.
    static uint32_t prototypeHash(const Qo::Material& m) {
        return static_cast<const TestMaterial&>(m).prototypeKey;
    }
    static bool prototypeEquals(const Qo::Material& a, const Qo::Material& b) {
        return static_cast<const TestMaterial&>(a).value == static_cast<const TestMaterial&>(b).value;
    }
    static constexpr Qo::MaterialPrototype prototype{prototypeHash, prototypeEquals};

private:
    typedef Qo::TypeInfoableDerived<testMaterialTypeId, Qo::Material, TestMaterial, TestMaterial_creator>
        Base;
};
class TestMaterial_creator : public Qo::Material_creator {
public:
    Qo::Material* create(Qo::InputStream& stream, Qo::ModelMeta& meta) const override {
        return new TestMaterial(stream, meta);
    }
};

class TestComponent_creator;
class TestComponent : public Qo::TypeInfoableDerived<testComponentTypeId, Qo::Fp::ModelComponent,
                                                     TestComponent, TestComponent_creator> {
public:
    static constexpr const char* m_typeName = "TestComponent";
    uint32_t tag = 0;

    void addTo(Qo::ModelMeta&) override {
        modelEvents().push_back("component:" + std::to_string(tag) + " addTo");
    }
    void resolveReferences(Qo::ModelMeta&) override {
        modelEvents().push_back("component:" + std::to_string(tag) + " resolve");
    }
};
class TestComponent_creator : public Qo::Fp::ModelComponent_creator {
public:
    // The tag is read here rather than in a constructor; the overload without a stream leaves it
    // at 0.
    Qo::Fp::ModelComponent* create(Qo::InputStream& stream, Qo::ModelMeta&) const override {
        TestComponent* component = new TestComponent;
        component->tag = stream.fread_u32();
        return component;
    }
    Qo::Fp::ModelComponent* create() const override { return new TestComponent; }
};

// Takes every block it is handed; reads `shortBy` bytes less than each length.
class RecordingAppLoader : public Qo::tModelAppLoader<Qo::Fp::Tc> {
public:
    struct Call {
        std::string node;
        int length;
        Bytes bytes;
    };
    std::vector<Call> calls;
    // With 4 here, a block of length 10 has 6 bytes read and 4 left in the stream, while
    // Call.length still holds 10.
    int shortBy = 0;

    void load(Qo::Fp::Space& node, int length, Qo::InputStream& stream) override {
        Call call{nameOf(node.name), length, {}};
        // Clamped at zero, so a shortBy larger than the block reads nothing instead of giving a
        // negative size.
        const int n = length > shortBy ? length - shortBy : 0;
        call.bytes.resize(size_t(n));
        stream.fread(call.bytes.data(), n);
        calls.push_back(std::move(call));
    }
};

// Loads bytes from memory as the model file "m.qom".
inline bool loadModel(Qo::Fp::Model& model, const Bytes& bytes, RecordingAppLoader* loader = nullptr) {
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    return model.loadWithHeader(Qo::PureString("m.qom"), stream, loader, nullptr);
}

// Instantiates the test kinds' type records in every program that includes this header.
inline const Qo::TypeInfo* const testModelKinds[] = {&TestNode::m_stypeInfo, &TestLibraryNode::m_stypeInfo,
                                                     &TestMaterial::m_stypeInfo, &TestComponent::m_stypeInfo};

} // namespace qotest
