// Untrusted text logic files through the table logic's reader: the whole input is the
// script. Objects of two classes can be made (with scalar, reference, label-list and
// run-time object properties, signals and slots); every object read is printed afterwards.

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"

#include <stddef.h>
#include <stdint.h>

namespace glcore_text_fuzz {

// Defines two logic classes, describes them to the type registry, and lets a script build and wire
// objects of them. Each SetupTargetDesc starts from the GLTarget descriptor, adds its properties,
// slots and signals, and registers the result last. The text reader works from those descriptors,
// so the types must be registered before parsing. Afterwards each object is printed, and each node
// gets a value in its slot, which it sends on through its signal.
class FuzzTextMessage : public GLTarget {
    GL_DECLARE_TARGET(FuzzTextMessage)
public:
    void Setn(const int& v) { m_n = v; }
    const int& Getn() const { return m_n; }

private:
    int m_n = 0;
};

GL_IMPLEMENT_TARGET(FuzzTextMessage)

void FuzzTextMessage::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzTextMessage", &FuzzTextMessage::Create,
                   false);
    // Static because the descriptor is handed its address and outlives this call.
    static GLIntPVP n;
    desc.AddProperty<&FuzzTextMessage::Setn, &FuzzTextMessage::Getn>("n", &n, 2);
    GLTarget::RegisterTarget(&desc);
}

// Yields the provider type GLDynObjectPVPFuzzTextMessage, which the node's m property needs, so it
// must come before that node's setup.
GL_DECLARE_DYN_OBJECT_PVP(FuzzTextMessage)

class FuzzTextNode : public GLTarget {
    GL_DECLARE_TARGET(FuzzTextNode)
public:
    // Supplies SignaloutIndex, used both to register the signal and to emit it, so the two cannot
    // drift apart.
    GL_SIGNAL_INDEX(out)
    void Seti(int k, const int& v) { m_i[k] = v; }
    // The index is not checked here; callers must keep k within 0 to 3.
    const int& Geti(int k) const { return m_i[k]; }
    void Setf(const float& v) { m_f = v; }
    const float& Getf() const { return m_f; }
    void Sets(const GLStr& v) { m_s = v; }
    const GLStr& Gets() const { return m_s; }
    void Setref(GLTarget* const& v) { m_ref = v; }
    // Returns the address of the member, where the other getters return a reference.
    GLTarget* const* Getref() const { return &m_ref; }
    void Setq(const int& v) { m_q = v; }
    const int& Getq() const { return m_q; }
    void Seth(const GLStr& v) { m_h = v; }
    const GLStr& Geth() const { return m_h; }
    void Setm(const GLPtr<FuzzTextMessage>& v) { m_m = v; }
    const GLPtr<FuzzTextMessage>& Getm() const { return m_m; }
    // Passes the value on unchanged, so a node whose out is wired to its own in calls itself
    // again.
    void Onin(const long long& v) {
        // Bounded by the engine's nesting limit when nodes are wired in a loop.
        EmitValue(SignaloutIndex(), v);
    }

private:
    // Its length must match the count of 4 given to AddPropertyArray, since that count tells which
    // indexes exist.
    int m_i[4] = {};
    float m_f = 0;
    GLStr m_s;
    // A plain pointer to another object, unlike m_m, which is held through GLPtr.
    GLTarget* m_ref = nullptr;
    int m_q = 0;
    GLStr m_h;
    GLPtr<FuzzTextMessage> m_m;
};

GL_IMPLEMENT_TARGET(FuzzTextNode)

void FuzzTextNode::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzTextNode", &FuzzTextNode::Create, false);
    // The largest number here equals the length of m_i; change them together.
    desc.SetMultiSizes(1, 2, 4);
    desc.AddSlot<&FuzzTextNode::Onin>("in");
    desc.AddSignal("out", "Qo::s64", SignaloutIndex());
    static GLIntPVP i;
    static GLFloatPVP f;
    static GLStringPVP s;
    static GLObjectPVPGLTarget ref;
    static GLQueueTypePVP q(0);
    static HPosPVP h;
    static GLDynObjectPVPFuzzTextMessage m;
    desc.AddPropertyArray<&FuzzTextNode::Seti, &FuzzTextNode::Geti>("i", 4, 0, &i, 2);
    desc.AddProperty<&FuzzTextNode::Setf, &FuzzTextNode::Getf>("f", &f, 2);
    desc.AddProperty<&FuzzTextNode::Sets, &FuzzTextNode::Gets>("s", &s, 2);
    desc.AddProperty<&FuzzTextNode::Setref, &FuzzTextNode::Getref>("ref", &ref, 2);
    desc.AddProperty<&FuzzTextNode::Setq, &FuzzTextNode::Getq>("q", &q, 2);
    desc.AddProperty<&FuzzTextNode::Seth, &FuzzTextNode::Geth>("h", &h, 2);
    desc.AddProperty<&FuzzTextNode::Setm, &FuzzTextNode::Getm>("m", &m, 2);
    GLTarget::RegisterTarget(&desc);
}

// A class missing from this list is not registered by the call below.
static const GLTypeRegistrar fuzzTextTypes[] = {
    GL_TYPE_REGISTRAR(FuzzTextMessage),
    GL_TYPE_REGISTRAR(FuzzTextNode),
};
GL_REGISTER_TYPES(fuzzTextTypes);

} // namespace glcore_text_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 17))
        return 0;
    GLEngine engine(64, 20, 2);
    Qo::MemoryInputStream stream(data, int(size));
    // The result is ignored on purpose of coverage: objects made before a bad line are still
    // printed and signalled.
    engine.ParseTxt(stream, true);
    if (engine.GetObjectCount() > 0)
        fuzzReached();
    for (int i = 0; i < engine.GetObjectCount(); ++i) {
        GLTarget* object = engine.GetObject(unsigned(i));
        object->ToString();
        // Equal descriptor addresses prove the exact class, which makes the static_cast valid; a
        // FuzzTextMessage has no Onin and is only printed.
        if (object->desc == glcore_text_fuzz::FuzzTextNode::GetDescStatic())
            static_cast<glcore_text_fuzz::FuzzTextNode*>(object)->Onin(1);
    }
    return 0;
}
