#pragma once

// Value providers whose values are made of other values: arrays and maps (elements, keys
// and values handled by other providers), queued function calls, score-board entries,
// dot-matrix event entries, matrices and permanent-storage groups.
//
// Array, map and matrix texts are cut by GLTokenizer, for which braces are ordinary
// characters: "{ 1, 2 }" holds 1 and 2, while in "{1, 2}" the first element's text is "{1".
// The score log's array reads by braces (GLScoreListPVP).

#include <type_traits>

#include "Qo/Math.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLTextParser.h"
#include "ZIvozo/Common/Core/Settings.h"

class FunctionCallerBase;
class GLObjectPVPFunctionCallerBase;
class Event;
class GLObjectPVPEvent;

namespace GLStructured {

// Text assembled piece by piece, then copied into the engine's blocks.
class TextBuilder {
public:
    void Add(const char* text, int n) {
        if (n > 0)
            m_Text.addArray(text, n);
    }
    void Add(const char* text);
    void Add(const Qo::PureString& text) { Add(text.getText(), text.getLength()); }
    GLStr Make(GLEngine* engine) const { return GLMakeValueText(engine, m_Text.items, m_Text.count); }

private:
    Qo::DynamicArray<char> m_Text;
};

// "prefix%nsuffix" around a signature, built once into the global allocator.
GLStr MakeSignatureText(const char* prefix, const GLStr& a, const char* middle, const GLStr& b,
                        const char* suffix);

// Typed operations through the provider's typed base, whatever overloads the provider adds.
template <class T> GLStr ElementText(GLPropertyValueProvider<T>& provider, GLEngine* engine, const T& value) {
    return provider.ToString(engine, value);
}
// Arrays of booking values print the values themselves.
inline GLStr ElementText(GLPropertyValueProvider<BookingValue>& provider, GLEngine* engine,
                         const BookingValue& value) {
    return static_cast<GLBookingValuePVP&>(provider).ToStringValue(engine, value);
}

// A container provider: a failed element, key or value parse becomes its own failure.
template <class T> class ContainerProvider : public GLPropertyValueProvider<T> {
public:
    ContainerProvider(const T& defaultValue, const T& invalidValue)
        : GLPropertyValueProvider<T>(defaultValue, invalidValue) {}

protected:
    void TakeError(GLPropertyValueProviderBase& from, GLEngine* engine) {
        if (!from.GetErrorFlag())
            return;
        if (!this->m_ErrorFlag)
            this->SetError(engine, "", from.GetErrorText());
        from.ClearError();
    }
};

// Elements with no text form (queued calls): an array of them reads from text only as
// braces and commas, "{}" included so that its printed empty form reads back; any other
// token fails the whole text, which then gives the invalid (empty) array.
template <class E> struct ElementsWithoutText : std::false_type {};

// Reads a container count: negative gives 0; one the remaining bytes cannot hold gives 0
// and marks the handler failed, so nothing is reserved for it.
int ReadCount(DataBufferIOHandler& io);
// The count written, cut to what a signed 16-bit count holds.
int WriteCount(DataBufferIOHandler& io, int count);

} // namespace GLStructured

// ---- arrays ------------------------------------------------------------------------------

template <class E, class P> class GLArrayPVP : public GLStructured::ContainerProvider<Qo::DynamicArray<E>> {
public:
    typedef Qo::DynamicArray<E> Array;
    typedef GLStructured::ContainerProvider<Array> Base;
    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    GLArrayPVP() : Base(Array(), Array()) {}

    static inline P m_ElementProvider;

    GLStr GetDefinition(int) override {
        static const GLStr text =
            GLStructured::MakeSignatureText("", ElementProvider().GetSignature(), "", GLStr(), "[]");
        return text;
    }
    GLStr GetSignature() override {
        static const GLStr text =
            GLStructured::MakeSignatureText("[", ElementProvider().GetSignature(), "", GLStr(), "]");
        return text;
    }

    GLStr ToString(GLEngine* engine, const Array& value) override {
        GLStructured::TextBuilder text;
        text.Add("{", 1);
        for (int i = 0; i < value.count; ++i) {
            if (i > 0)
                text.Add(", ", 2);
            text.Add(GLStructured::ElementText(ElementProvider(), engine, value[i]));
        }
        text.Add("}", 1);
        return text.Make(engine);
    }

    Array ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override {
        Array result;
        result.reserve(16);
        GLTokenizer tokens{Qo::ConstString(text)};
        for (int i = 0; i < tokens.GetCount(); ++i) {
            const GLToken& token = tokens[i];
            if (token.Is("{") || token.Is(",") || token.Is("}"))
                continue;
            constexpr bool withoutText = GLStructured::ElementsWithoutText<E>::value;
            if (withoutText && token.Is("{}"))
                continue;
            const E element = ElementProvider().ParseValue(engine, token.GetString());
            const bool failed = m_ElementProvider.GetErrorFlag() != 0;
            this->TakeError(m_ElementProvider, engine);
            if (withoutText && failed)
                return this->m_InvalidValue;
            result.add(element);
        }
        return result;
    }

    void SaveValue(DataBufferIOHandler& io, const Array& value, unsigned int version) override {
        const int n = GLStructured::WriteCount(io, value.count);
        for (int i = 0; i < n; ++i)
            ElementProvider().SaveValue(io, value[i], version);
    }

    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, Array& out, unsigned int version) override {
        const int n = GLStructured::ReadCount(io);
        out.removeAll();
        out.reserve(n);
        for (int i = 0; i < n && !io.HasFailed(); ++i) {
            E element = ElementProvider().GetInvalid();
            ElementProvider().LoadValue(engine, io, element, version);
            out.add(element);
        }
    }

    // count(b) - count(a) for different lengths, else 1 at the first differing element.
    int Compare(const Array& a, const Array& b) override {
        if (a.count != b.count)
            return b.count - a.count;
        for (int i = 0; i < a.count; ++i) {
            if (!(a[i] == b[i]))
                return 1;
        }
        return 0;
    }

    static GLPropertyValueProvider<E>& ElementProvider() { return m_ElementProvider; }
};

class GLIntArrayPVP : public GLArrayPVP<int, GLIntPVP> {};
class GLFloatArrayPVP : public GLArrayPVP<float, GLFloatPVP> {};

// ---- maps --------------------------------------------------------------------------------

template <class K, class V, class KP, class VP, class Cmp = GLDefaultCompare<K>>
class GLMapPVP : public GLStructured::ContainerProvider<GLMap<K, V, Cmp>> {
public:
    typedef GLMap<K, V, Cmp> Map;
    typedef GLStructured::ContainerProvider<Map> Base;
    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    GLMapPVP() : Base(Map(), Map()) {}

    static inline KP m_KeyProvider;
    static inline VP m_ValueProvider;

    GLStr GetDefinition(int) override {
        static const GLStr text = GLStructured::MakeSignatureText("Map<", KeyProvider().GetSignature(), ",",
                                                                  ValueProvider().GetSignature(), ">");
        return text;
    }
    GLStr GetSignature() override {
        static const GLStr text = GLStructured::MakeSignatureText("", KeyProvider().GetSignature(), "->",
                                                                  ValueProvider().GetSignature(), "");
        return text;
    }

    GLStr ToString(GLEngine* engine, const Map& value) override {
        GLStructured::TextBuilder text;
        text.Add("{", 1);
        for (int i = 0; i < value.GetCount(); ++i) {
            if (i > 0)
                text.Add(", ", 2);
            text.Add(GLStructured::ElementText(KeyProvider(), engine, value[i].key));
            text.Add(":", 1);
            text.Add(GLStructured::ElementText(ValueProvider(), engine, value[i].value));
        }
        text.Add("}", 1);
        return text.Make(engine);
    }

    Map ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override {
        Map result;
        result.Reserve(16);
        GLTokenizer tokens{Qo::ConstString(text)};
        for (int i = 0; i < tokens.GetCount(); ++i) {
            const GLToken& token = tokens[i];
            if (token.length == 0 || token.Is("{") || token.Is(",") || token.Is("}"))
                continue;
            int colon = -1;
            for (int k = 0; k < token.length; ++k) {
                if (token.text[k] == ':') {
                    colon = k;
                    break;
                }
            }
            if (colon < 0)
                continue;
            const Qo::PureString keyText(token.text, colon);
            const Qo::PureString valueText(token.text + colon + 1, token.length - colon - 1);
            const V entryValue = ValueProvider().ParseValue(engine, valueText);
            this->TakeError(m_ValueProvider, engine);
            if constexpr (std::is_same_v<K, GLStr>) {
                if (engine) {
                    result.Add(engine->Allocate(keyText.getText(), unsigned(colon)), entryValue);
                } else {
                    GLStr key;
                    key.Set(keyText.getText(), unsigned(colon));
                    result.Add(key, entryValue);
                }
            } else {
                const K key = KeyProvider().ParseValue(engine, keyText);
                this->TakeError(m_KeyProvider, engine);
                result.Add(key, entryValue);
            }
        }
        return result;
    }

    void SaveValue(DataBufferIOHandler& io, const Map& value, unsigned int version) override {
        const int n = GLStructured::WriteCount(io, value.GetCount());
        for (int i = 0; i < n; ++i) {
            KeyProvider().SaveValue(io, value[i].key, version);
            ValueProvider().SaveValue(io, value[i].value, version);
        }
    }

    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, Map& out, unsigned int version) override {
        const int n = GLStructured::ReadCount(io);
        out.Clear();
        out.Reserve(n);
        for (int i = 0; i < n && !io.HasFailed(); ++i) {
            K key = KeyProvider().GetInvalid();
            V entryValue = ValueProvider().GetInvalid();
            KeyProvider().LoadValue(engine, io, key, version);
            ValueProvider().LoadValue(engine, io, entryValue, version);
            out.Add(key, entryValue);
        }
    }

    // Keys only, in stored order; values are not compared.
    int Compare(const Map& a, const Map& b) override {
        if (a.GetCount() != b.GetCount())
            return b.GetCount() - a.GetCount();
        for (int i = 0; i < a.GetCount(); ++i) {
            const int c = Cmp::compare(a[i].key, b[i].key);
            if (c != 0)
                return c;
        }
        return 0;
    }

    static GLPropertyValueProvider<K>& KeyProvider() { return m_KeyProvider; }
    static GLPropertyValueProvider<V>& ValueProvider() { return m_ValueProvider; }
};

// ---- queued function calls ---------------------------------------------------------------

template <class T, class C = FunctionCallerBase> struct FCStackEntry {
    C* caller;
    // The call's argument.
    T value;

    // Entries are told apart by their caller only.
    bool operator==(const FCStackEntry& other) const { return caller == other.caller; }
};

namespace GLStructured {
template <class T, class C> struct ElementsWithoutText<FCStackEntry<T, C>> : std::true_type {};
} // namespace GLStructured

// The caller's provider CP is an object provider of C.
template <class T, class P, class C, class CP>
class GLFCStackEntryPVPOf : public GLPropertyValueProvider<FCStackEntry<T, C>> {
public:
    typedef FCStackEntry<T, C> Entry;
    typedef GLPropertyValueProvider<Entry> Base;
    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    GLFCStackEntryPVPOf() : Base(Entry{nullptr, T()}, Entry{nullptr, T()}) {}

    GLStr GetDefinition(int) override { return GLStr::Ref("FCStackEntry"); }
    GLStr GetSignature() override { return GLStr::Ref("FCStackEntry"); }

    // "caller calls(argument)"; "None" for no caller.
    GLStr ToString(GLEngine* engine, const Entry& value) override {
        GLStructured::TextBuilder text;
        text.Add(CallerProvider().ToString(engine, value.caller));
        text.Add(" calls(");
        text.Add(ArgumentProvider().ToString(engine, value.value));
        text.Add(")", 1);
        return text.Make(engine);
    }
    // A queued call has no text form.
    Entry ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override {
        this->SetError(engine, "A queued call cannot be given as text : ", text);
        return this->m_InvalidValue;
    }
    void SaveValue(DataBufferIOHandler& io, const Entry& value, unsigned int version) override {
        CallerProvider().SaveValue(io, value.caller, version);
        ArgumentProvider().SaveValue(io, value.value, version);
    }
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, Entry& out, unsigned int version) override {
        CallerProvider().LoadValue(engine, io, out.caller, version);
        ArgumentProvider().LoadValue(engine, io, out.value, version);
    }
    // 0 exactly for the same caller.
    int Compare(const Entry& a, const Entry& b) override {
        if (a.caller == b.caller)
            return 0;
        return (unsigned long long)a.caller < (unsigned long long)b.caller ? -1 : 1;
    }

    GLPropertyValueProvider<C*>& CallerProvider() { return m_CallerProvider; }
    GLPropertyValueProvider<T>& ArgumentProvider() { return m_ArgumentProvider; }

private:
    CP m_CallerProvider;
    P m_ArgumentProvider;
};

template <class T, class P>
using GLFCStackEntryPVP = GLFCStackEntryPVPOf<T, P, FunctionCallerBase, GLObjectPVPFunctionCallerBase>;

// ---- score-board entries -----------------------------------------------------------------

struct ScoreboardEntry {
    long long score;
    float value;

    bool operator==(const ScoreboardEntry& other) const {
        return score == other.score && value == other.value;
    }
};

class GLSEPVP : public GLPropertyValueProvider<ScoreboardEntry> {
public:
    GLSEPVP()
        : GLPropertyValueProvider<ScoreboardEntry>(ScoreboardEntry{0, 0.0f}, ScoreboardEntry{0, 0.0f}) {}
    using GLPropertyValueProvider<ScoreboardEntry>::Parse;
    using GLPropertyValueProvider<ScoreboardEntry>::SaveValue;
    using GLPropertyValueProvider<ScoreboardEntry>::LoadValue;
    using GLPropertyValueProvider<ScoreboardEntry>::Compare;
    using GLPropertyValueProvider<ScoreboardEntry>::ToString;

    GLStr GetDefinition(int) override { return GLStr::Ref("{int,float}"); }
    GLStr GetSignature() override { return GLStr::Ref("{int,float}"); }
    // "{1500:2.500}": the score unsigned, three decimals; no "None" form.
    GLStr ToString(GLEngine* engine, const ScoreboardEntry& value) override;
    // "{score:value}" as ToString writes it; anything else (None included) gives {0, 0.0}
    // and the error flag.
    ScoreboardEntry ParseValue(GLEngine* engine, const Qo::PureString& text) override;
    void SaveValue(DataBufferIOHandler& io, const ScoreboardEntry& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, ScoreboardEntry& out, unsigned int) override;
    // By score alone, taken unsigned: 1 when a < b.
    int Compare(const ScoreboardEntry& a, const ScoreboardEntry& b) override {
        const unsigned long long x = (unsigned long long)a.score, y = (unsigned long long)b.score;
        return x < y ? 1 : (x > y ? -1 : 0);
    }
};

// The score log's array: its elements hold braces, a colon and a decimal point, which the
// array's token cut would split, so its text reads by braces instead: "{{1500:12.250},
// {250:20.000}}" (blanks around and between the entries allowed) gives the two entries it
// prints. Any other text fails as a whole: the invalid (empty) list and the error flag.
class GLScoreListPVP : public GLArrayPVP<ScoreboardEntry, GLSEPVP> {
public:
    Array ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
};

// ---- dot-matrix event entries ------------------------------------------------------------

template <class E> struct DMIEventEntryOf {
    E* event;
    GLUcs2 data;

    bool operator==(const DMIEventEntryOf& other) const {
        return event == other.event && data.GetPureUcs2() == other.data.GetPureUcs2();
    }
};

// The event's provider EP is an object provider of E.
template <class E, class EP> class GLDMIEventEntryPVPOf : public GLPropertyValueProvider<DMIEventEntryOf<E>> {
public:
    typedef DMIEventEntryOf<E> Entry;
    typedef GLPropertyValueProvider<Entry> Base;
    using Base::Compare;
    using Base::LoadValue;
    using Base::Parse;
    using Base::SaveValue;
    using Base::ToString;

    GLDMIEventEntryPVPOf() : Base(Entry{nullptr, GLUcs2()}, Entry{nullptr, GLUcs2()}) {}

    GLStr GetDefinition(int) override { return GLStr::Ref("DMIEventEntry"); }
    GLStr GetSignature() override { return GLStr::Ref("DMIEventEntry"); }

    // "{event id,data}"; "None" for no event.
    GLStr ToString(GLEngine* engine, const Entry& value) override {
        GLStructured::TextBuilder text;
        text.Add("{", 1);
        if (value.event)
            text.Add(EventId(value.event));
        else
            text.Add("None", 4);
        text.Add(",", 1);
        GLStr data;
        data.Set(value.data.GetPureUcs2());
        text.Add(data.GetText(), data.GetLength());
        text.Add("}", 1);
        return text.Make(engine);
    }
    // Texts give no event and no data.
    Entry ParseValueInternal(GLEngine*, const Qo::PureString&) override { return this->m_InvalidValue; }
    void SaveValue(DataBufferIOHandler& io, const Entry& value, unsigned int version) override {
        static_cast<GLPropertyValueProvider<E*>&>(m_EventProvider).SaveValue(io, value.event, version);
        m_DataProvider.SaveValue(io, value.data, version);
    }
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, Entry& out, unsigned int version) override {
        static_cast<GLPropertyValueProvider<E*>&>(m_EventProvider).LoadValue(engine, io, out.event, version);
        m_DataProvider.LoadValue(engine, io, out.data, version);
    }
    // The events' ids in byte order (no event: the empty id).
    int Compare(const Entry& a, const Entry& b) override {
        return GLDefaultCompare<GLStr>::compare(EventId(a.event), EventId(b.event));
    }

private:
    static GLStr EventId(E* event) { return event ? static_cast<const GLTarget*>(event)->id : GLStr(); }

    EP m_EventProvider;
    GLUcs2PVP m_DataProvider;
};

typedef DMIEventEntryOf<Event> DMIEventEntry;
typedef GLDMIEventEntryPVPOf<Event, GLObjectPVPEvent> GLDMIEventEntryPVP;

// ---- matrices ----------------------------------------------------------------------------

class GLMatrixPVP : public GLPropertyValueProvider<Qo::Matrix_float> {
public:
    GLMatrixPVP();
    using GLPropertyValueProvider<Qo::Matrix_float>::Parse;
    using GLPropertyValueProvider<Qo::Matrix_float>::SaveValue;
    using GLPropertyValueProvider<Qo::Matrix_float>::LoadValue;
    using GLPropertyValueProvider<Qo::Matrix_float>::Compare;
    using GLPropertyValueProvider<Qo::Matrix_float>::ToString;

    GLStr GetDefinition(int) override { return GLStr::Ref("Matrix"); }
    GLStr GetSignature() override { return GLStr::Ref("Matrix"); }
    // Four rows of four "%f" numbers in braces; no "None" form.
    GLStr ToString(GLEngine* engine, const Qo::Matrix_float& value) override;
    // Numbers row by row over the identity; numbers past 16 are ignored. A count other than
    // 16 sets the error text; a word that is no number gives the invalid value.
    Qo::Matrix_float ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void SaveValue(DataBufferIOHandler& io, const Qo::Matrix_float& value, unsigned int) override;
    void LoadValue(GLEngine*, DataBufferIOHandler& io, Qo::Matrix_float& out, unsigned int) override;
    // 1 at the first element where a's is greater, -1 where smaller; NaNs equal.
    int Compare(const Qo::Matrix_float& a, const Qo::Matrix_float& b) override;
};

// ---- permanent-storage groups ------------------------------------------------------------

class GLPermanentStorageGroupPVP : public GLPropertyValueProvider<PermanentStorageGroup*> {
public:
    GLPermanentStorageGroupPVP() : GLPropertyValueProvider<PermanentStorageGroup*>(nullptr, nullptr) {}
    using GLPropertyValueProvider<PermanentStorageGroup*>::Parse;
    using GLPropertyValueProvider<PermanentStorageGroup*>::SaveValue;
    using GLPropertyValueProvider<PermanentStorageGroup*>::LoadValue;
    using GLPropertyValueProvider<PermanentStorageGroup*>::Compare;

    GLStr GetDefinition(int) override { return GLStr::Ref("PermanentStorageGroup()"); }
    GLStr GetSignature() override { return GLStr::Ref("PermanentStorageGroup"); }
    // "[name]{values}".
    GLStr ToStringInternal(GLEngine* engine, PermanentStorageGroup* const& value) override;
    // "[name]{ values }": the engine's storage group of that name, its values replaced.
    // Without a storage, or without the "[name]" head, null and the error flag.
    PermanentStorageGroup* ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    // Null writes one 0 byte (the empty name).
    void SaveValue(DataBufferIOHandler& io, PermanentStorageGroup* const& value,
                   unsigned int version) override;
    // An empty name leaves the property as it was.
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, PermanentStorageGroup*& out,
                   unsigned int version) override;
    int Compare(PermanentStorageGroup* const& a, PermanentStorageGroup* const& b) override;
};
