#pragma once

// Values chosen from fixed label lists. A list type L supplies
//     typedef ... ValueType;  static constexpr int count;
//     static GLStr GetLabel(int index);  static ValueType GetValue(int index);
//     static const char* GetSignature();  static ValueType GetInvalid();
// with labels and values built once, on first use. GLEnumPVP<L, T> turns a label into its
// value and back; the save form is one byte, the index of the value in the list.

#include "Qo/Color.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"

namespace GLEnumDetail {
// "StringListProvider([\"A\", \"B\"])" of the labels, in the global allocator.
GLStr MakeDefinition(GLStr (*label)(int), int count);
// The label in double quotes, cut to the value-text bound.
GLStr QuoteLabel(GLEngine* engine, const GLStr& label);
// "<text>\nEnum definition:\n<definition>", to follow "Invalid enum value : ".
void FormatInvalid(const Qo::PureString& text, const GLStr& definition, char* buffer, int& length);
} // namespace GLEnumDetail

template <class L, class T = typename L::ValueType> class GLEnumPVP : public GLPropertyValueProvider<T> {
    typedef GLPropertyValueProvider<T> Base;

public:
    // Providers a class builds itself start at the list's first value.
    GLEnumPVP() : Base(L::GetValue(0), L::GetInvalid()) {}
    explicit GLEnumPVP(const T& defaultValue) : Base(defaultValue, L::GetInvalid()) {}

    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    GLStr GetDefinition(int) override {
        if (m_Definition.IsEmpty())
            m_Definition = GLEnumDetail::MakeDefinition(&L::GetLabel, L::count);
        return m_Definition;
    }
    GLStr GetSignature() override { return GLStr::Ref(L::GetSignature()); }

    // The first label equal to the text (exact bytes), -1 when none.
    static int FindLabel(const Qo::PureString& text) {
        if (text.isNull())
            return -1;
        for (int i = 0; i < L::count; ++i) {
            if (L::GetLabel(i).GetPureString() == text)
                return i;
        }
        return -1;
    }
    // The first index whose value equals the value, -1 when none.
    static int FindValue(const T& value) {
        for (int i = 0; i < L::count; ++i) {
            if (L::GetValue(i) == value)
                return i;
        }
        return -1;
    }

    GLStr ToString(GLEngine* engine, const T& value) override {
        const int index = value == this->m_InvalidValue ? -1 : FindValue(value);
        if (index < 0)
            return GLStr::Ref("None");
        return GLEnumDetail::QuoteLabel(engine, L::GetLabel(index));
    }

    T ParseValue(GLEngine* engine, const Qo::PureString& text) override {
        this->ClearError();
        const int index = FindLabel(text);
        if (index >= 0)
            return L::GetValue(index);
        char buffer[GLConstants::maxValueText];
        int length = 0;
        GLEnumDetail::FormatInvalid(text, GetDefinition(0), buffer, length);
        this->SetError(engine, "Invalid enum value : ", Qo::PureString(buffer, length));
        return this->m_InvalidValue;
    }

    void Parse(GLEngine*, GLStreamReader& reader, T& out) override {
        out = ValueAt(reader.Read<unsigned char>());
    }

    void SaveValue(DataBufferIOHandler& io, const T& value, unsigned int) override {
        const int index = FindValue(value);
        io.se_write<unsigned char>(index < 0 ? (unsigned char)255 : (unsigned char)index);
    }
    void LoadValue(GLEngine*, DataBufferIOHandler& io, T& out, unsigned int) override {
        out = ValueAt(io.se_read<unsigned char>());
    }
    int Compare(const T& a, const T& b) override { return FindValue(b) - FindValue(a); }

private:
    // A byte that is no index of the list (the 255 of an unlisted value) gives the invalid
    // value.
    T ValueAt(unsigned index) const {
        return int(index) < L::count ? L::GetValue(int(index)) : L::GetInvalid();
    }

    inline static GLStr m_Definition;
};

// Lists whose value i is the number i.
template <class T> struct GLIndexedList {
    typedef T ValueType;
    static T GetValue(int index) { return T(index); }
    static T GetInvalid() { return T(GLConstants::invalidInt); }
    static const char* GetSignature() { return "int"; }
};

enum GLCameraDisableMode : int {
    GLCameraDisableMode_True = 0,
    GLCameraDisableMode_False = 1,
    GLCameraDisableMode_PlatformDefault = 2,
    GLCameraDisableMode_Invalid = GLConstants::invalidInt
};

#define GL_DECLARE_ENUM_LABELS(Count)                                                                        \
    static constexpr int count = Count;                                                                      \
    static GLStr GetLabel(int index);

// FunctionCallBase: how queued calls are taken.
struct GLQueueTypeList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(2)
    static int GetValue(int index);
};
// CounterFilterBase.
struct GLExpressionList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(6)
};
// DelayerBase.
struct PauseModeList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(4)
    static int GetValue(int index);
};
// GameModeMultiSwitchBase.
class GLResourceOwnerBase;
struct GameModeMultiSwitchModeList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(12)
    // Whether the owner's state matches the mode; defined with the mode switches.
    static bool GetControlRun(unsigned int mode, GLResourceOwnerBase* owner);
};
// BallManager.
struct DotmatrixPositionList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(5)
};
// GLFont.
struct BorderList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(4)
};
// GuideCharacterTask.
struct GuideCharacterCloseEventList : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(8)
};
// Upgrade.
struct UpgradeTypeEnum : GLIndexedList<int> {
    GL_DECLARE_ENUM_LABELS(7)
};
// OnScreenButtons.
struct GLOSBList : GLIndexedList<long long> {
    GL_DECLARE_ENUM_LABELS(7)
};
struct GLOSBPosList : GLIndexedList<long long> {
    GL_DECLARE_ENUM_LABELS(5)
};
// GLControllerInterfaceBase.
struct LauncherModeList : GLIndexedList<long long> {
    GL_DECLARE_ENUM_LABELS(3)
};
// CameraInterface.
struct GLCameraDisableModeList : GLIndexedList<GLCameraDisableMode> {
    GL_DECLARE_ENUM_LABELS(3)
    static const char* GetSignature() { return "GLCameraDisableMode"; }
};
// Cast_FLOAT_STRING: the formats, as UCS-2 texts.
struct FloatFormatList {
    typedef GLUcs2 ValueType;
    GL_DECLARE_ENUM_LABELS(3)
    static GLUcs2 GetValue(int index);
    static GLUcs2 GetInvalid() { return GLUcs2(); }
    static const char* GetSignature() { return "ucs2"; }
};
// InterpolatorNG. Labels only here: the values (one shared metric object each) come with
// the metric classes, which declare GetValue and GetInvalid for their provider.
struct MetricList {
    GL_DECLARE_ENUM_LABELS(5)
    static const char* GetSignature() { return "Metric"; }
};
// Message positions: the labels are the values.
struct HPosList {
    typedef GLStr ValueType;
    GL_DECLARE_ENUM_LABELS(165)
    static GLStr GetValue(int index) { return GetLabel(index); }
    static GLStr GetInvalid() { return GLStr(); }
    static const char* GetSignature() { return "GLStr"; }
};
struct VPosList {
    typedef GLStr ValueType;
    GL_DECLARE_ENUM_LABELS(67)
    static GLStr GetValue(int index) { return GetLabel(index); }
    static GLStr GetInvalid() { return GLStr(); }
    static const char* GetSignature() { return "GLStr"; }
};
// GLMetricEventV2.
struct MOKMetricEventList {
    typedef GLStr ValueType;
    GL_DECLARE_ENUM_LABELS(8)
    static GLStr GetValue(int index) { return GetLabel(index); }
    static GLStr GetInvalid() { return GLStr(); }
    static const char* GetSignature() { return "GLStr"; }
};
// GLCollider: "NONE" and "BLACK" share a colour, so black is found as "NONE".
struct DebugColorList {
    typedef Qo::ColorRgb3f ValueType;
    GL_DECLARE_ENUM_LABELS(9)
    static Qo::ColorRgb3f GetValue(int index);
    static Qo::ColorRgb3f GetInvalid() { return Qo::ColorRgb3f{-1.0f, -1.0f, -1.0f}; }
    static const char* GetSignature() { return "ColorRgb3f"; }
};

#undef GL_DECLARE_ENUM_LABELS

typedef GLEnumPVP<GLQueueTypeList> GLQueueTypePVP;
typedef GLEnumPVP<GLExpressionList> GLExpressionPVP;
typedef GLEnumPVP<PauseModeList> PauseModePVP;
typedef GLEnumPVP<GameModeMultiSwitchModeList> GameModeMultiSwitchModePVP;
typedef GLEnumPVP<DotmatrixPositionList> DotmatrixPositionPVP;
typedef GLEnumPVP<BorderList> BorderPVP;
typedef GLEnumPVP<GuideCharacterCloseEventList> GuideCharacterCloseEventPVP;
typedef GLEnumPVP<UpgradeTypeEnum> UpgradeTypePVP;
typedef GLEnumPVP<GLOSBList> GLOSBPVP;
typedef GLEnumPVP<GLOSBPosList> GLOSBPosPVP;
typedef GLEnumPVP<LauncherModeList> LauncherModePVP;
typedef GLEnumPVP<GLCameraDisableModeList> GLCameraDisableModePVP;
typedef GLEnumPVP<FloatFormatList> FloatFormatPVP;
typedef GLEnumPVP<HPosList> HPosPVP;
typedef GLEnumPVP<VPosList> VPosPVP;
typedef GLEnumPVP<MOKMetricEventList> MOKMetricEventPVP;
typedef GLEnumPVP<DebugColorList> DebugColorPVP;

// States shown as their number: one byte in saves and binary files, sign-extended.
template <class E> class GLIntEnumPVP : public GLPropertyValueProvider<E> {
    typedef GLPropertyValueProvider<E> Base;

public:
    explicit GLIntEnumPVP(E defaultValue = E(0)) : Base(defaultValue, E(GLConstants::invalidInt)) {}

    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;

    GLStr GetDefinition(int) override { return GLStr::Ref("int"); }
    GLStr GetSignature() override { return GLStr::Ref("int"); }
    GLStr ToStringInternal(GLEngine* engine, const E& value) override {
        const int number = int(value);
        return m_Int.ToString(engine, number);
    }
    E ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override {
        const int number = m_Int.ParseValue(engine, text);
        if (m_Int.GetErrorFlag()) {
            this->m_ErrorFlag = m_Int.GetErrorFlag();
            this->m_ErrorText = m_Int.GetErrorText();
            m_Int.ClearError();
        }
        return E(number);
    }
    void Parse(GLEngine*, GLStreamReader& reader, E& out) override { out = E(reader.Read<signed char>()); }
    void SaveValue(DataBufferIOHandler& io, const E& value, unsigned int) override {
        io.se_write<unsigned char>((unsigned char)(unsigned(int(value)) & 0xFF));
    }
    void LoadValue(GLEngine*, DataBufferIOHandler& io, E& out, unsigned int) override {
        out = E((signed char)io.se_read<unsigned char>());
    }
    int Compare(const E& a, const E& b) override { return int(unsigned(int(b)) - unsigned(int(a))); }

private:
    GLIntPVP m_Int;
};
