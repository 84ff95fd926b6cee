#pragma once

// Value providers: the only code that knows a property's value type. A provider gives the
// default and the "unset" (invalid) value, turns values into text and back, reads the binary
// logic-file form, saves and loads values and compares them. Descriptors, readers and the
// object save see the untyped base; concrete providers derive from the typed template.
//
// Providers are process-wide and keep their parse result and error state in themselves, so
// logic files are parsed one at a time, on one thread.

#include "ZIvozo/Common/Core/GLConstants.h"
#include "ZIvozo/Common/Core/GLString.h"

class DataBufferIOHandler;
class GLEngine;
class GLStreamReader;

// The empty value of VOID signals and slots.
struct GLVoid {
    bool operator==(const GLVoid&) const { return true; }
};

class GLPropertyValueProviderBase {
public:
    GLPropertyValueProviderBase() : m_ErrorFlag(0) {}
    virtual ~GLPropertyValueProviderBase() { m_ErrorText.Clear(); }
    GLPropertyValueProviderBase(const GLPropertyValueProviderBase&) = delete;
    GLPropertyValueProviderBase& operator=(const GLPropertyValueProviderBase&) = delete;

    // True for providers whose values are object references stored as object indexes.
    virtual bool IsObject() { return false; }
    virtual const void* GetDefaultValue() = 0;
    virtual const void* GetInvalidValue() = 0;
    // The value domain for the table editor; the argument is not used.
    virtual GLStr GetDefinition(int) = 0;
    // Short type name, kept by property descriptors and digested by the layout hash.
    virtual GLStr GetSignature() = 0;
    virtual GLStr GetAdditionalDependency() { return GLStr::Ref(""); }
    virtual GLStr ToString(GLEngine* engine, void* value) = 0;
    // Parses into the provider's parse result and points at it (valid until the next text
    // parse on this provider). A null text (a bare None) gives the invalid value.
    virtual const void* Parse(GLEngine* engine, const Qo::PureString& text) = 0;
    virtual void Parse(GLEngine* engine, GLStreamReader& reader, void* out) = 0;
    virtual void SaveValue(DataBufferIOHandler& io, void* value, unsigned int version) = 0;
    virtual void LoadValue(GLEngine* engine, DataBufferIOHandler& io, void* out, unsigned int version) = 0;
    // 0 when equal; the sign convention differs between providers.
    virtual int Compare(const void* a, const void* b) = 0;

    // Set by a failing text parse; readers clear both after every property.
    unsigned char GetErrorFlag() const { return m_ErrorFlag; }
    const GLStr& GetErrorText() const { return m_ErrorText; }
    void ClearError() {
        m_ErrorFlag = 0;
        m_ErrorText.Clear();
    }
    // Drops what the last text parse holds (a counted reference), once the reader has
    // handed the value on; process-wide providers must not keep objects of an engine.
    virtual void ReleaseParseResult() {}

protected:
    // Flag 1 and "<prefix><text>", the text in the engine's blocks (pooled without engine).
    void SetError(GLEngine* engine, const char* prefix, const Qo::PureString& text);

    unsigned char m_ErrorFlag;
    GLStr m_ErrorText;
};

// Text results of providers: copied into the engine's blocks (pooled when there is no
// engine), cut to the value-text bound on a character boundary.
GLStr GLMakeValueText(GLEngine* engine, const char* text, int n);

template <class T> class GLPropertyValueProvider : public GLPropertyValueProviderBase {
public:
    typedef T ValueType;

    GLPropertyValueProvider(const T& defaultValue, const T& invalidValue)
        : m_DefaultValue(defaultValue), m_InvalidValue(invalidValue), m_ParseResult(invalidValue) {}

    const void* GetDefaultValue() override { return &m_DefaultValue; }
    const void* GetInvalidValue() override { return &m_InvalidValue; }
    const T& GetDefault() const { return m_DefaultValue; }
    const T& GetInvalid() const { return m_InvalidValue; }
    const T& GetParseResult() const { return m_ParseResult; }

    // Untyped operations forward to the typed ones.
    GLStr ToString(GLEngine* engine, void* value) override {
        return ToString(engine, *static_cast<const T*>(value));
    }
    const void* Parse(GLEngine* engine, const Qo::PureString& text) override {
        m_ParseResult = ParseValue(engine, text);
        return &m_ParseResult;
    }
    void Parse(GLEngine* engine, GLStreamReader& reader, void* out) override {
        Parse(engine, reader, *static_cast<T*>(out));
    }
    void SaveValue(DataBufferIOHandler& io, void* value, unsigned int version) override {
        SaveValue(io, *static_cast<const T*>(value), version);
    }
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, void* out, unsigned int version) override {
        LoadValue(engine, io, *static_cast<T*>(out), version);
    }
    int Compare(const void* a, const void* b) override {
        return Compare(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }

    // Typed operations.
    virtual GLStr ToStringInternal(GLEngine*, const T&) { return GLStr::Ref(""); }
    virtual T ParseValueInternal(GLEngine*, const Qo::PureString&) { return m_InvalidValue; }
    virtual GLStr ToString(GLEngine* engine, const T& value) {
        if (value == m_InvalidValue)
            return GLStr::Ref("None");
        return ToStringInternal(engine, value);
    }
    virtual T ParseValue(GLEngine* engine, const Qo::PureString& text) {
        if (text.isNull())
            return m_InvalidValue;
        return ParseValueInternal(engine, text);
    }
    virtual void Parse(GLEngine*, GLStreamReader&, T& out) { out = m_InvalidValue; }
    virtual T LoadValue(GLEngine* engine, DataBufferIOHandler& io, unsigned int version) {
        T value = m_InvalidValue;
        LoadValue(engine, io, value, version);
        return value;
    }
    virtual void SaveValue(DataBufferIOHandler& io, const T& value, unsigned int version) = 0;
    virtual void LoadValue(GLEngine* engine, DataBufferIOHandler& io, T& out, unsigned int version) = 0;
    virtual int Compare(const T& a, const T& b) = 0;

protected:
    T m_DefaultValue;
    T m_InvalidValue;
    T m_ParseResult;
};

class GLVoidPVP : public GLPropertyValueProvider<GLVoid> {
public:
    GLVoidPVP() : GLPropertyValueProvider<GLVoid>(GLVoid(), GLVoid()) {}
    using GLPropertyValueProvider<GLVoid>::Parse;
    using GLPropertyValueProvider<GLVoid>::SaveValue;
    using GLPropertyValueProvider<GLVoid>::LoadValue;
    using GLPropertyValueProvider<GLVoid>::Compare;
    GLStr GetDefinition(int) override { return GLStr::Ref("None"); }
    GLStr GetSignature() override { return GLStr::Ref("void"); }
    void SaveValue(DataBufferIOHandler&, const GLVoid&, unsigned int) override {}
    void LoadValue(GLEngine*, DataBufferIOHandler&, GLVoid&, unsigned int) override {}
    int Compare(const GLVoid&, const GLVoid&) override { return 0; }
};

class GLBoolPVP : public GLPropertyValueProvider<bool> {
public:
    explicit GLBoolPVP(bool defaultValue = false) : GLPropertyValueProvider<bool>(defaultValue, false) {}
    using GLPropertyValueProvider<bool>::Parse;
    using GLPropertyValueProvider<bool>::SaveValue;
    using GLPropertyValueProvider<bool>::LoadValue;
    using GLPropertyValueProvider<bool>::Compare;
    using GLPropertyValueProvider<bool>::ToString;
    GLStr GetDefinition(int) override { return GLStr::Ref("BoolProvider()"); }
    GLStr GetSignature() override { return GLStr::Ref("bool"); }
    // Both values are printed: false is the invalid value, but it is not "unset" here.
    GLStr ToString(GLEngine* engine, const bool& value) override { return ToStringInternal(engine, value); }
    GLStr ToStringInternal(GLEngine*, const bool& value) override;
    bool ParseValueInternal(GLEngine*, const Qo::PureString& text) override;
    void Parse(GLEngine*, GLStreamReader& reader, bool& out) override;
    void SaveValue(DataBufferIOHandler& io, const bool& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, bool& out, unsigned int) override;
    int Compare(const bool& a, const bool& b) override { return int(b) - int(a); }
};

class GLIntPVP : public GLPropertyValueProvider<int> {
public:
    explicit GLIntPVP(int defaultValue = 0)
        : GLPropertyValueProvider<int>(defaultValue, GLConstants::invalidInt) {}
    using GLPropertyValueProvider<int>::Parse;
    using GLPropertyValueProvider<int>::SaveValue;
    using GLPropertyValueProvider<int>::LoadValue;
    using GLPropertyValueProvider<int>::Compare;
    GLStr GetDefinition(int) override { return GLStr::Ref("int"); }
    GLStr GetSignature() override { return GLStr::Ref("int"); }
    GLStr ToStringInternal(GLEngine* engine, const int& value) override;
    int ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void SaveValue(DataBufferIOHandler& io, const int& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, int& out, unsigned int) override;
    // b - a, wrapping.
    int Compare(const int& a, const int& b) override { return int(unsigned(b) - unsigned(a)); }
    // Four bytes little-endian. A separate overload: the binary parse of an int property
    // itself reads nothing and gives the invalid value.
    virtual void Parse(GLEngine*, GLStreamReader& reader, unsigned int& out);
};

class GLInt64PVP : public GLPropertyValueProvider<long long> {
public:
    explicit GLInt64PVP(long long defaultValue = 0)
        : GLPropertyValueProvider<long long>(defaultValue, GLConstants::invalidS64) {}
    using GLPropertyValueProvider<long long>::Parse;
    using GLPropertyValueProvider<long long>::SaveValue;
    using GLPropertyValueProvider<long long>::LoadValue;
    using GLPropertyValueProvider<long long>::Compare;
    GLStr GetDefinition(int) override { return GLStr::Ref("int"); }
    GLStr GetSignature() override { return GLStr::Ref("s64"); }
    GLStr ToStringInternal(GLEngine* engine, const long long& value) override;
    long long ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void Parse(GLEngine*, GLStreamReader& reader, long long& out) override;
    void SaveValue(DataBufferIOHandler& io, const long long& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, long long& out, unsigned int) override;
    int Compare(const long long& a, const long long& b) override { return a < b ? 1 : (a > b ? -1 : 0); }
};

class GLFloatPVP : public GLPropertyValueProvider<float> {
public:
    explicit GLFloatPVP(float defaultValue = 0.0f);
    using GLPropertyValueProvider<float>::Parse;
    using GLPropertyValueProvider<float>::SaveValue;
    using GLPropertyValueProvider<float>::LoadValue;
    using GLPropertyValueProvider<float>::Compare;
    GLStr GetDefinition(int) override { return GLStr::Ref("float"); }
    GLStr GetSignature() override { return GLStr::Ref("float"); }
    GLStr ToStringInternal(GLEngine* engine, const float& value) override;
    float ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void Parse(GLEngine*, GLStreamReader& reader, float& out) override;
    void SaveValue(DataBufferIOHandler& io, const float& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, float& out, unsigned int) override;
    // A NaN equals everything.
    int Compare(const float& a, const float& b) override { return b > a ? 1 : (b < a ? -1 : 0); }
};

class GLUcs2PVP : public GLPropertyValueProvider<GLUcs2> {
public:
    GLUcs2PVP() : GLPropertyValueProvider<GLUcs2>(GLUcs2(), GLUcs2()) {}
    explicit GLUcs2PVP(const char* defaultValue) : GLUcs2PVP() { SetDefaultValue(defaultValue); }
    using GLPropertyValueProvider<GLUcs2>::Parse;
    using GLPropertyValueProvider<GLUcs2>::SaveValue;
    using GLPropertyValueProvider<GLUcs2>::LoadValue;
    using GLPropertyValueProvider<GLUcs2>::Compare;

    // UTF-8 text decoded into the global allocator (a null text gives the empty string).
    void SetDefaultValue(const char* text);
    void SetDefaultValue(const Qo::PureUcs2& text);

    GLStr GetDefinition(int) override { return GLStr::Ref("str"); }
    GLStr GetSignature() override { return GLStr::Ref("GLUcs2"); }
    GLStr ToStringInternal(GLEngine* engine, const GLUcs2& value) override;
    GLUcs2 ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void Parse(GLEngine* engine, GLStreamReader& reader, GLUcs2& out) override;
    void SaveValue(DataBufferIOHandler& io, const GLUcs2& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, GLUcs2& out, unsigned int) override;
    int Compare(const GLUcs2& a, const GLUcs2& b) override;
};

class GLStringPVP : public GLPropertyValueProvider<GLStr> {
public:
    GLStringPVP() : GLPropertyValueProvider<GLStr>(GLStr::Ref(""), GLStr()) {}
    explicit GLStringPVP(const char* defaultValue) : GLStringPVP() { SetDefaultValue(defaultValue); }
    using GLPropertyValueProvider<GLStr>::Parse;
    using GLPropertyValueProvider<GLStr>::SaveValue;
    using GLPropertyValueProvider<GLStr>::LoadValue;
    using GLPropertyValueProvider<GLStr>::Compare;

    // Refers to the constant text without copying it.
    void SetDefaultValue(const char* text) { m_DefaultValue = GLStr::Ref(text ? text : ""); }

    GLStr GetDefinition(int) override { return GLStr::Ref("str"); }
    GLStr GetSignature() override { return GLStr::Ref("GLStr"); }
    GLStr ToStringInternal(GLEngine* engine, const GLStr& value) override;
    GLStr ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void Parse(GLEngine* engine, GLStreamReader& reader, GLStr& out) override;
    void SaveValue(DataBufferIOHandler& io, const GLStr& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, GLStr& out, unsigned int) override;
    int Compare(const GLStr& a, const GLStr& b) override;
};

// Selector providers: strings the editor offers from a chooser.
#define GL_DECLARE_SELECTOR_PVP(Class, Definition, Dependency)                                               \
    class Class : public GLStringPVP {                                                                       \
    public:                                                                                                  \
        Class() {}                                                                                           \
        explicit Class(const char* defaultValue) : GLStringPVP(defaultValue) {}                              \
        GLStr GetDefinition(int) override { return GLStr::Ref(Definition); }                                 \
        GLStr GetAdditionalDependency() override { return GLStr::Ref(Dependency); }                          \
    };

GL_DECLARE_SELECTOR_PVP(GLGeometryPVPTable, "GeometrySelector(\"table.qom\")", "")
GL_DECLARE_SELECTOR_PVP(GLGeometryPVPBall, "GeometrySelector(\"ball.qom\")", "")
GL_DECLARE_SELECTOR_PVP(GLGeometryPVPPlayfield, "GeometrySelector(\"playfield.qom\")", "")
GL_DECLARE_SELECTOR_PVP(GLGeometryPVPChallengePositions, "GeometrySelector(\"challenge_positions.qom\")", "")
GL_DECLARE_SELECTOR_PVP(GLAnimationPVP, "AnimationSelector()", "")
GL_DECLARE_SELECTOR_PVP(GLClipSelectorPVPAnimation, "ClipSelector(\"Animation\")", "Animation")
GL_DECLARE_SELECTOR_PVP(GLSamplePVP, "SoundSampleSelector()", "")
GL_DECLARE_SELECTOR_PVP(GLDotmatrixAnimationPVP, "DotmatrixAnimationSelector()", "")

#undef GL_DECLARE_SELECTOR_PVP
