/*
 * Gives tests a small class tree whose members can be read, written and called by name. Each
 * InitClass is a template on D, the class being registered, so a property inherited from a base is
 * still built for D; a derived class passes the same record and pointer on to its parent before
 * adding its own properties. Properties reach a field directly or go through a setter and getter,
 * while function properties reach methods that append to the calls log, which a test then
 * compares.
 */
#pragma once

// RTI classes for the GUI library's tests, fuzz target and benchmarks: an abstract base, a
// three-level concrete tree (Root <- Middle <- Leaf), an interface that the leaf offers,
// every property kind and a function property per signature, one of them taking an object
// of a named class. Every call is recorded on the object.

#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/Ucs2.h"

#include <string>
#include <vector>

namespace qotest {

// Pure virtual Answer makes this a true C++ interface. It has no InitClass, so it offers a record
// and a name but no properties of its own.
class cTestInterface {
public:
    static inline tAbstractClassRTI s_ClassRTI{Qo::PureString("cTestInterface")};
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cTestInterface() {}
    virtual int Answer() const = 0;
};

// Abstract for the RTI only: its record is built from a name, without create and destroy
// functions, although C++ itself could construct the class.
class cTestAbstract {
public:
    static inline tAbstractClassRTI s_ClassRTI{Qo::PureString("cTestAbstract")};
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cTestAbstract() {}

    // The unnamed pointer serves only to deduce D.
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("BaseInt", &cTestAbstract::BaseInt));
    }

    int BaseInt = 0;
    // Log in call order. SetLevel, SetManualLink and the methods behind function properties append
    // to it; SetLabel, SetWide, SetObject and the getters do not, so tests check those through the
    // stored values.
    std::vector<std::string> calls;
};

class cTestRoot : public cTestAbstract {
public:
    // The macro supplies the declarations of s_ClassRTI, InitClassRTI, CreateObject and
    // DestroyObject that the record definition near the end of this header relies on.
    QO_RTI_CONCRETE(cTestRoot)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTestAbstract>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Flag", &cTestRoot::Flag));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Tiny", &cTestRoot::Tiny));
        record->AddProperty(new tSimpleRTIProperty<D, unsigned char>("Byte", &cTestRoot::Byte));
        record->AddProperty(new tSimpleRTIProperty<D, short>("Short", &cTestRoot::Short));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Int", &cTestRoot::Int));
        record->AddProperty(new tSimpleRTIProperty<D, unsigned int>("UInt", &cTestRoot::UInt));
        record->AddProperty(new tSimpleRTIProperty<D, long long>("Big", &cTestRoot::Big));
        record->AddProperty(new tSimpleRTIProperty<D, unsigned long long>("UBig", &cTestRoot::UBig));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Float", &cTestRoot::Float));
        record->AddProperty(new tComplexRTIProperty<D>("Text", &cTestRoot::Text));
        record->AddProperty(
            new tManualRTIProperty<D, int>("Level", &cTestRoot::SetLevel, &cTestRoot::GetLevel));
        // Two type arguments are needed because the setter takes a const reference while the
        // getter returns by value.
        record->AddProperty(new tManualRTIProperty<D, const Qo::PureString&, Qo::PureString>(
            "Label", &cTestRoot::SetLabel, &cTestRoot::GetLabel));
        record->AddProperty(new tManualRTIProperty<D, const Qo::Ucs2&, Qo::Ucs2>("Wide", &cTestRoot::SetWide,
                                                                                 &cTestRoot::GetWide));
        record->AddProperty(new tManualRTIProperty<D, cObjectPtr>("Object", &cTestRoot::SetObject, nullptr));
        // Shares SetLevel with "Level" but has no getter: a write here is logged as SetLevel and
        // can be read back through "Level".
        record->AddProperty(new tManualRTIProperty<D, int>("WriteOnly", &cTestRoot::SetLevel, nullptr));
        record->AddProperty(new tObjPtrRTIProperty<D, cTestRoot>("Link", &cTestRoot::Link));
        record->AddProperty(
            new tManualObjPtrRTIProperty<D, cTestRoot>("ManualLink", &cTestRoot::SetManualLink, nullptr));
        record->AddProperty(new tPtrDynamicArrayRTIProperty<D, cTestRoot>("Objects", &cTestRoot::Objects));
        record->AddProperty(
            new tInterfaceDynamicArrayRTIProperty<D, cTestInterface>("Answers", &cTestRoot::Answers));
        record->AddProperty(new tSimpleDynamicArrayRTIProperty<D, int>("Numbers", &cTestRoot::Numbers));
        record->AddProperty(new tSimpleDynamicArrayRTIProperty<D, Qo::String>("Words", &cTestRoot::Words));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Reset>("Reset"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Say>("Say"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::SayN>("SayN"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::SetFlag>("SetFlag"));
        // The extra argument names the class of the object parameter. Sum also takes an object but
        // is registered without one, which covers both forms.
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Adopt>("Adopt", &middleRecord()));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::SetFloat>("SetFloat"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::SetInt>("SetInt"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::IsOn>("IsOn"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Has>("Has"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Sum>("Sum"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Name>("Name"));
        record->AddProperty(NewRTIFunctionProperty<D, &cTestRoot::Widen>("Widen"));
    }
    // Defined after cTestMiddle, because that class is still unknown here and its record could not
    // be named directly.
    static cClassRTIBase& middleRecord();

    // Constructing std::string from a null pointer is undefined, so a null text becomes an empty
    // string. Otherwise the given length decides, not a terminator.
    static std::string text(const Qo::PureString& s) {
        return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
    }

    void SetLevel(int v) {
        calls.push_back("SetLevel(" + std::to_string(v) + ")");
        level = v;
    }
    int GetLevel() const { return level; }
    void SetLabel(const Qo::PureString& s) { label = text(s); }
    Qo::PureString GetLabel() const { return Qo::PureString(label.c_str(), int(label.size())); }
    void SetWide(const Qo::Ucs2& s) { wide = s; }
    Qo::Ucs2 GetWide() const { return wide; }
    void SetObject(cObjectPtr o) { object = o; }
    void SetManualLink(cTestRoot* r) {
        calls.push_back("SetManualLink");
        manualLink = r;
    }

    void Reset() { calls.push_back("Reset()"); }
    void Say(const Qo::PureString& s) { calls.push_back("Say(" + text(s) + ")"); }
    // No space follows the comma: "hi" and 3 are logged as "SayN(hi,3)".
    void SayN(Qo::PureString s, int n) { calls.push_back("SayN(" + text(s) + "," + std::to_string(n) + ")"); }
    void SetFlag(bool b) { calls.push_back(b ? "SetFlag(true)" : "SetFlag(false)"); }
    // Logs the class name from the record the argument carries, so o.rti must not be null.
    void Adopt(cObjectPtr o) {
        calls.push_back("Adopt(" + text(o.rti->m_Name) + ")");
        adopted = o;
    }
    // std::to_string prints six decimals, so 1.5f is logged as "SetFloat(1.500000)".
    void SetFloat(float f) { calls.push_back("SetFloat(" + std::to_string(f) + ")"); }
    void SetInt(int i) { calls.push_back("SetInt(" + std::to_string(i) + ")"); }
    bool IsOn() {
        calls.push_back("IsOn()");
        return Flag;
    }
    // Compares with the label last stored by SetLabel; before that the label is empty and only an
    // empty text matches.
    bool Has(const Qo::PureString& s) {
        calls.push_back("Has(" + text(s) + ")");
        return text(s) == label;
    }
    // Logs just its name, not the arguments. The cast is unchecked, so o.object must point at a
    // cTestRoot; with a = 1, b = 2 and an Int of 10 the result is 13.
    int Sum(int a, int b, cObjectPtr o) {
        calls.push_back("Sum");
        return a + b + static_cast<cTestRoot*>(o.object)->Int;
    }
    Qo::PureString Name() {
        calls.push_back("Name()");
        return GetLabel();
    }
    Qo::Ucs2 Widen(const Qo::PureString& s) {
        calls.push_back("Widen(" + text(s) + ")");
        Qo::Ucs2 out;
        out.set(s.getText(), s.getLength());
        return out;
    }

    bool Flag = false;
    signed char Tiny = 0;
    unsigned char Byte = 0;
    short Short = 0;
    int Int = 0;
    unsigned int UInt = 0;
    long long Big = 0;
    unsigned long long UBig = 0;
    float Float = 0;
    Qo::String Text;
    // The lower-case fields from here on are not registered themselves; properties reach them
    // through the setters and getters, and "Level" and "WriteOnly" both end in this one.
    int level = 0;
    std::string label;
    Qo::Ucs2 wide;
    cObjectPtr object;
    cObjectPtr adopted;
    cTestRoot* Link = nullptr;
    cTestRoot* manualLink = nullptr;
    Qo::DynamicArray<cTestRoot*> Objects;
    // Holds interface pointers, not object pointers: within a cTestLeaf the cTestInterface part
    // lies at a different address from the cTestRoot part, so storing an element needs a pointer
    // adjustment.
    Qo::DynamicArray<cTestInterface*> Answers;
    Qo::DynamicArray<int> Numbers;
    Qo::DynamicArray<Qo::String> Words;
};

class cTestMiddle : public cTestRoot {
public:
    QO_RTI_CONCRETE(cTestMiddle)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTestRoot>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("MiddleInt", &cTestMiddle::MiddleInt));
    }

    int MiddleInt = 0;
};

// GetClass overrides the version from both bases, so a call through a cTestInterface pointer also
// yields the leaf's record.
class cTestLeaf : public cTestMiddle, public cTestInterface {
public:
    QO_RTI_CONCRETE(cTestLeaf)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTestMiddle>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("LeafInt", &cTestLeaf::LeafInt));
        tChildRTIClass::AddInterfaceOf<cTestInterface>(record, p);
    }
    // Depends on LeafInt so a test can tell which object answered: 42 by default, 45 when LeafInt
    // is 3.
    int Answer() const override { return 42 + LeafInt; }

    int LeafInt = 0;
};

// The records are defined once all three classes are complete; inline lets several source files
// include this header without duplicate definitions.
inline tClassRTI cTestRoot::s_ClassRTI(Qo::PureString("cTestRoot"), &cTestRoot::InitClassRTI,
                                       &cTestRoot::CreateObject, &cTestRoot::DestroyObject);
inline tClassRTI cTestMiddle::s_ClassRTI(Qo::PureString("cTestMiddle"), &cTestMiddle::InitClassRTI,
                                         &cTestMiddle::CreateObject, &cTestMiddle::DestroyObject);
inline tClassRTI cTestLeaf::s_ClassRTI(Qo::PureString("cTestLeaf"), &cTestLeaf::InitClassRTI,
                                       &cTestLeaf::CreateObject, &cTestLeaf::DestroyObject);
inline cClassRTIBase& cTestRoot::middleRecord() {
    return cTestMiddle::s_ClassRTI;
}

// Opens gSQVM and initialises the program's registry once, as the start-up does.
inline void initializeRTIOnce() {
    // The initialiser of a function static runs on the first call only, so any test may call this
    // again at no cost. The VM is initialised before the registry.
    static bool done = [] {
        gSQVM.Init();
        cClassRTIRegistry::GetInstance()->Initialize();
        return true;
    }();
    (void)done;
}

} // namespace qotest
