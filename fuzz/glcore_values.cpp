// Untrusted value texts, save records and binary logic-file values through the table
// logic's scalar value providers and an object's save record: the first byte picks the
// form, the rest is the data. Everything read is printed and saved again.

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace glcore_fuzz {

class FuzzObject : public GLTarget {
    GL_DECLARE_TARGET(FuzzObject)
public:
    void Setb(const bool& v) { m_b = v; }
    const bool& Getb() const { return m_b; }
    void Seti(int k, const int& v) { m_i[k] = v; }
    const int& Geti(int k) const { return m_i[k]; }
    void Setl(const long long& v) { m_l = v; }
    const long long& Getl() const { return m_l; }
    void Setf(const float& v) { m_f = v; }
    const float& Getf() const { return m_f; }
    void Setu(const GLUcs2& v) { m_u = v; }
    const GLUcs2& Getu() const { return m_u; }
    void Sets(const GLStr& v) { m_s = v; }
    const GLStr& Gets() const { return m_s; }

private:
    bool m_b = false;
    int m_i[3] = {};
    long long m_l = 0;
    float m_f = 0;
    GLUcs2 m_u;
    GLStr m_s;
};

GL_IMPLEMENT_TARGET(FuzzObject)

void FuzzObject::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzObject", &FuzzObject::Create, false);
    desc.SetMultiSizes(1, 3);
    static GLBoolPVP b(true);
    static GLIntPVP i(4);
    static GLInt64PVP l;
    static GLFloatPVP f(1.5f);
    static GLUcs2PVP u;
    static GLStringPVP s;
    desc.AddProperty<&FuzzObject::Setb, &FuzzObject::Getb>("b", &b, 2);
    desc.AddPropertyArray<&FuzzObject::Seti, &FuzzObject::Geti>("i_", 3, 0, &i, 2);
    desc.AddProperty<&FuzzObject::Setl, &FuzzObject::Getl>("l", &l, 2, 2);
    desc.AddProperty<&FuzzObject::Setf, &FuzzObject::Getf>("f", &f, 2);
    desc.AddProperty<&FuzzObject::Setu, &FuzzObject::Getu>("u", &u, 2);
    desc.AddProperty<&FuzzObject::Sets, &FuzzObject::Gets>("s", &s, 2);
    GLTarget::RegisterTarget(&desc);
}

} // namespace glcore_fuzz

namespace {

GLPropertyValueProviderBase* Providers(int k) {
    static GLBoolPVP b;
    static GLIntPVP i;
    static GLInt64PVP l;
    static GLFloatPVP f;
    static GLUcs2PVP u;
    static GLStringPVP s;
    static GLPropertyValueProviderBase* const all[] = {&b, &i, &l, &f, &u, &s};
    return all[k % 6];
}

// A value of any provider's type, for the binary and save forms.
struct AnyValue {
    bool b = false;
    int i = 0;
    long long l = 0;
    float f = 0;
    GLUcs2 u;
    GLStr s;
    void* For(int k) {
        void* const all[] = {&b, &i, &l, &f, &u, &s};
        return all[k % 6];
    }
};

// Prints, saves and loads back the value of provider k.
void Echo(GLEngine& engine, int k, void* value) {
    GLPropertyValueProviderBase* provider = Providers(k);
    provider->ToString(&engine, value);
    unsigned char area[300];
    DataBufferIOHandler out(area, int(sizeof area));
    provider->SaveValue(out, value, 0);
    DataBufferIOHandler in(area, int(out.GetPosition()));
    AnyValue back;
    provider->LoadValue(&engine, in, back.For(k), 0);
    provider->Compare(value, back.For(k));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16))
        return 0;
    const int mode = data[0] % 3;
    std::vector<unsigned char> bytes(data + 1, data + size);
    GLEngine engine(16, 0, 0);
    if (mode == 0) {
        // Texts separated by zero bytes, each parsed by every provider.
        size_t start = 0;
        for (size_t end = 0; end <= bytes.size(); ++end) {
            if (end < bytes.size() && bytes[end] != 0)
                continue;
            const Qo::PureString text(reinterpret_cast<const char*>(bytes.data()) + start, int(end - start));
            for (int k = 0; k < 6; ++k) {
                const void* value = Providers(k)->Parse(&engine, text);
                if (Providers(k)->GetErrorFlag() == 0)
                    fuzzReached();
                Echo(engine, k, const_cast<void*>(value));
                Providers(k)->ClearError();
            }
            start = end + 1;
        }
    } else if (mode == 1) {
        // A save record at a version and size from the data.
        if (bytes.size() < 2)
            return 0;
        GLTarget* object = glcore_fuzz::FuzzObject::Create(&engine, glcore_fuzz::FuzzObject::GetDescStatic(),
                                                           bytes[0], GLStr::Ref("o"), false);
        const unsigned version = bytes[1] % 4;
        DataBufferIOHandler in(bytes.data() + 2, int(bytes.size() - 2));
        object->Load(in, version);
        if (!in.HasFailed())
            fuzzReached();
        object->ToString();
        unsigned char area[1200];
        DataBufferIOHandler out(area, int(sizeof area));
        object->Save(out, version);
        // As the engine does at its end: destructors give loaded texts back.
        delete object;
    } else {
        // Binary logic-file values, the provider picked by a steering byte.
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        GLStreamReader reader(stream);
        for (int steps = 0; steps < 4096 && !reader.HasFailed(); ++steps) {
            const int k = reader.Read<unsigned char>();
            if (reader.HasFailed())
                break;
            AnyValue value;
            GLPropertyValueProviderBase* provider = Providers(k);
            provider->Parse(&engine, reader, value.For(k));
            if (!reader.HasFailed())
                fuzzReached();
            Echo(engine, k, value.For(k));
            if (k % 6 == 1) {
                unsigned raw = 0;
                static_cast<GLIntPVP*>(provider)->Parse(&engine, reader, raw);
            }
        }
    }
    return 0;
}
