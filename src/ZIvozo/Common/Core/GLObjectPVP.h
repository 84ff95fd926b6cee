#pragma once

// References between table-logic objects, and to objects that table logic makes at run time.
//
// GLObjectPVP<T*> holds a reference to an object of the logic file. Texts name the object by
// its key, the binary logic file and saves by its object index. A reference must name an
// object of the provider's class (its signature) or of a class derived from it; any other
// object gives null and the error "Type mismatch !...", at every debug version, parsed or
// loaded. Each referenced class has a named provider, made in one line with its class:
//
//     GL_DECLARE_OBJECT_PVP(GLLight, GLLight)   // class GLObjectPVPGLLight, signature "Light"
//
// The signature comes from one table (GLObjectPVPSignatures), so that the names that feed
// the save layout hash are written once.
//
// GLDynObjectPVP<T> holds a run-time object through GLPtr<T>. The first reference to an
// object in a save carries the whole object, later ones in the same save only its key, so
// that loading restores the sharing.

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "ZIvozo/Common/Core/GLobalMemoryHolder.h"

// One named object provider and the class name its references must have.
struct GLObjectPVPSignature {
    const char* provider;
    const char* signature;
};

namespace GLObjectPVPDetail {
// Every named object provider with its signature, in the order of the documentation.
const GLObjectPVPSignature* GetSignatures(int& count);
// The signature of a named provider; an unknown provider stops the program (every provider
// is made with its class and named in the table).
GLStr FindSignature(const char* providerName);
// "ObjectSelector(<signature>,True)", in the global allocator.
GLStr MakeDefinition(const GLStr& signature);
// Whether a class of the descriptor's chain is the named one; "GLTarget" accepts every class.
bool IsA(const GLTargetDesc* desc, const GLStr& className);
// "Type mismatch !\nExpected type : <expected>\nActual type : <actual>"
void FormatMismatch(const GLStr& expected, const GLStr& actual, char* buffer, int& length);
// The byte-string order of ids.
int CompareIds(const GLTarget* a, const GLTarget* b);
} // namespace GLObjectPVPDetail

template <class T> class GLObjectPVP;

template <class T> class GLObjectPVP<T*> : public GLPropertyValueProvider<T*> {
    typedef GLPropertyValueProvider<T*> Base;

public:
    GLObjectPVP() : Base(nullptr, nullptr) {}

    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    bool IsObject() override { return true; }
    GLStr GetDefinition(int) override {
        if (m_Definition.IsEmpty())
            m_Definition = GLObjectPVPDetail::MakeDefinition(GetSignature());
        return m_Definition;
    }
    GLStr GetSignature() override = 0;

    // Whether an object of the class may be referenced. By default: the signature's class or
    // one derived from it. A provider may accept other classes than its signature names.
    virtual bool Accepts(const GLTargetDesc* desc) { return GLObjectPVPDetail::IsA(desc, GetSignature()); }

    // The object when its class is accepted; null otherwise, with the error flag and text.
    T* Check(GLEngine* engine, T* object) { return Downcast(CheckTarget(engine, object)); }
    GLTarget* CheckTarget(GLEngine* engine, GLTarget* object) {
        if (!object)
            return nullptr;
        if (Accepts(object->desc))
            return object;
        char buffer[GLConstants::maxValueText];
        int length = 0;
        GLObjectPVPDetail::FormatMismatch(GetSignature(), object->desc ? object->desc->name : GLStr(), buffer,
                                          length);
        this->SetError(engine, "", Qo::PureString(buffer, length));
        return nullptr;
    }

    GLStr ToString(GLEngine*, T* const& value) override {
        if (!value)
            return GLStr::Ref("None");
        return value->id;
    }

    T* ParseValue(GLEngine* engine, const Qo::PureString& text) override {
        if (text.isNull() || !engine)
            return nullptr;
        return Downcast(CheckTarget(engine, engine->FindObjectByShortID(GLStr::Ref(text))));
    }

    // A 16-bit object index; 0xFFFF and every index beyond the objects are null.
    void Parse(GLEngine* engine, GLStreamReader& reader, T*& out) override {
        const unsigned short index = reader.Read<unsigned short>();
        out = nullptr;
        if (engine && !reader.HasFailed())
            out = Downcast(CheckTarget(engine, engine->GetObject(index)));
    }

    void SaveValue(DataBufferIOHandler& io, T* const& value, unsigned int) override {
        const GLTarget* object = value;
        io.se_write<unsigned short>(object ? (unsigned short)object->objectIndex : (unsigned short)0xFFFF);
    }
    // Short data is null, not object 0.
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, T*& out, unsigned int) override {
        const bool whole = io.GetBytesLeft() >= 2;
        const unsigned short index = io.se_read<unsigned short>();
        out = nullptr;
        if (whole && engine)
            out = Downcast(CheckTarget(engine, engine->GetObject(index)));
    }

    int Compare(T* const& a, T* const& b) override {
        if (a == b)
            return 0;
        if (!a)
            return 1;
        if (!b)
            return -1;
        return GLObjectPVPDetail::CompareIds(a, b);
    }

private:
    // Only objects of an accepted class are cast.
    static T* Downcast(GLTarget* object) { return static_cast<T*>(object); }

    GLStr m_Definition;
};

// The named provider of a class: GL_DECLARE_OBJECT_PVP(Name, Type) declares
// GLObjectPVP<Name>, holding Type*, with the signature the table gives "GLObjectPVP<Name>".
#define GL_DECLARE_OBJECT_PVP(Name, Type)                                                                    \
    class GLObjectPVP##Name : public GLObjectPVP<Type*> {                                                    \
    public:                                                                                                  \
        GLStr GetSignature() override {                                                                      \
            static const GLStr signature = GLObjectPVPDetail::FindSignature("GLObjectPVP" #Name);            \
            return signature;                                                                                \
        }                                                                                                    \
    };

GL_DECLARE_OBJECT_PVP(GLTarget, GLTarget)

// ---- dynamic objects ------------------------------------------------------------------------

// The objects of one type written or read in one save or load, by key.
template <class T> struct GLDynObjectMap {
    GLMap<unsigned, T*> byKey;
    GLMap<T*, unsigned> byObject;
    unsigned long long passId = 0;
    bool filled = false;

    // Empty whenever a new pass starts.
    void StartPass(unsigned long long pass) {
        if (filled && passId == pass)
            return;
        byKey.Clear();
        byObject.Clear();
        passId = pass;
        filled = true;
    }
    void Cleanup() {
        byKey.Clear();
        byObject.Clear();
        filled = false;
    }
};

template <class T> class GLDynObjectPVP : public GLPropertyValueProvider<GLPtr<T>> {
    typedef GLPropertyValueProvider<GLPtr<T>> Base;

public:
    static constexpr unsigned char nullRecord = 255;

    GLDynObjectPVP() : Base(GLPtr<T>(), GLPtr<T>()) {}

    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    static GLDynObjectMap<T>& GetMap() {
        static GLDynObjectMap<T> map;
        return map;
    }
    static void CleanupGlobalMemory() { GetMap().Cleanup(); }

    void ReleaseParseResult() override { this->m_ParseResult = GLPtr<T>(); }

    GLStr ToString(GLEngine*, const GLPtr<T>& value) override {
        if (!value.Get())
            return GLStr::Ref("None");
        return value->ToString();
    }

    GLPtr<T> ParseValue(GLEngine* engine, const Qo::PureString& text) override {
        if (text.isNull() || !engine)
            return GLPtr<T>();
        GLTarget* object = GLTarget::Parse(engine, GLStr::Ref(text));
        if (!object || !GLObjectPVPDetail::IsA(object->desc, this->GetSignature()))
            return GLPtr<T>();
        return GLPtr<T>(static_cast<T*>(object));
    }

    // Flag 1, key, class, id and the object's record the first time in a pass; flag 0 and
    // the key after that; one byte 255 for null. Keys count from 1 in each pass.
    void SaveValue(DataBufferIOHandler& io, const GLPtr<T>& value, unsigned int version) override {
        T* object = value.Get();
        if (!object) {
            io.se_write<unsigned char>(nullRecord);
            return;
        }
        GLDynObjectMap<T>& map = GetMap();
        map.StartPass(object->engine ? object->engine->GetSerialisationPassId() : 0);
        const int found = map.byObject.Find(object);
        if (found >= 0) {
            io.se_write<unsigned char>(0);
            io.se_write<unsigned>(map.byObject[found].value);
            return;
        }
        const unsigned key = unsigned(map.byKey.GetCount()) + 1;
        object->PreSave();
        io.se_write<unsigned char>(1);
        io.se_write<unsigned>(key);
        io.Write_str(object->desc->name);
        io.Write_str(object->id);
        object->Save(io, version);
        map.byKey.Add(key, object);
        map.byObject.Add(object, key);
    }

    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, GLPtr<T>& out, unsigned int version) override {
        const unsigned char flag = io.se_read<unsigned char>();
        if (flag >= 128 || !engine) {
            out.Set(nullptr);
            return;
        }
        GLDynObjectMap<T>& map = GetMap();
        map.StartPass(engine->GetSerialisationPassId());
        const unsigned key = io.se_read<unsigned>();
        if (flag == 0) {
            // A reference always follows its object's record in the same pass: a key never
            // read means the save is damaged.
            const int found = map.byKey.Find(key);
            if (found < 0)
                io.SetFailed();
            out.Set(found >= 0 ? map.byKey[found].value : nullptr);
            return;
        }
        GLStr className = ReadText(io);
        GLStr id = ReadText(io, engine);
        GLTargetDesc* desc = GLTarget::GetRegistry().Find(className);
        // The object's record has no length: without its class the rest cannot be read.
        if (!desc || !GLObjectPVPDetail::IsA(desc, this->GetSignature())) {
            io.SetFailed();
            out.Set(nullptr);
            return;
        }
        GLTarget* object = GLTarget::Create(engine, className, id, true);
        if (!object || object->desc != desc) {
            io.SetFailed();
            out.Set(nullptr);
            return;
        }
        T* typed = static_cast<T*>(object);
        out.Set(typed);
        typed->PreLoad();
        typed->Load(io, version);
        if (typed->PostLoad())
            typed->PostPostLoad();
        map.byKey.Add(key, typed);
        map.byObject.Add(typed, key);
    }

    int Compare(const GLPtr<T>& a, const GLPtr<T>& b) override {
        if (a.Get() == b.Get())
            return 0;
        if (!a.Get())
            return 1;
        if (!b.Get())
            return -1;
        return GLObjectPVPDetail::CompareIds(a.Get(), b.Get());
    }

private:
    // A saved text: in the engine's blocks when one is given, else owned.
    static GLStr ReadText(DataBufferIOHandler& io, GLEngine* engine = nullptr) {
        unsigned length = 0;
        char* text = io.Read_str(length);
        GLStr result;
        if (text) {
            if (engine)
                result = engine->Allocate(text, length);
            else
                result.Set(text, length);
            delete[] text;
        }
        return result;
    }
};

// The named provider of a run-time class: definition "DynObject(Name)", signature "Name".
#define GL_DECLARE_DYN_OBJECT_PVP(Name)                                                                      \
    class GLDynObjectPVP##Name : public GLDynObjectPVP<Name> {                                               \
    public:                                                                                                  \
        GLStr GetDefinition(int) override { return GLStr::Ref("DynObject(" #Name ")"); }                     \
        GLStr GetSignature() override { return GLStr::Ref(#Name); }                                          \
    };
