/*
 * Runs configuration text through the serializer into a menu set and turns what the set then does
 * into strings a test can compare. In MenuSetRig, build fills the set, pool makes the components
 * and activate hands them over. Options log to one static list, while interface calls, placements
 * and target calls are kept on the objects that receive them. The switch
 * cTestMenuOption::s_Recording gates the option, interface and placement logs alike, but not the
 * target's list.
 */
#pragma once

// Menu-set fixtures without a movie: plain components of two test classes, a test option that
// records its set-up, a recording menu interface whose class offers a second target class
// through its interface table, and a menu set that records where it places components. Sets
// are built from configuration text by the real serializer.

#include "GUI/RTISystem/ConfigSerializer.h"
#include "KEL_GUI/MenuSets/GUIMenuOptions.h"

#include "gui/support/ConfigFixtures.h"
#include "gui/support/RTITestClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A poolable component: the active flag and nothing else.
class cTestMenuComponent : public GUI::cGUIComponent {
public:
    QO_RTI_CONCRETE(cTestMenuComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<GUI::cGUIComponent>(record, p);
    }
    cTestMenuComponent() {}
    explicit cTestMenuComponent(int id) { m_ID = id; }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Activation is the flag alone. Deactivate and Deactivated clear the same bit, so a component
    // is inactive at once, with no closing phase for a test to wait out.
    void Activate() override { m_Flags |= GUI::ComponentFlag_Active; }
    void Deactivate() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
    void Deactivated() override { m_Flags &= ~uint32_t(GUI::ComponentFlag_Active); }
};

// Behaves like its base in everything but GetClass, so code that picks components by class record
// can tell the two kinds apart.
class cTestOtherMenuComponent : public cTestMenuComponent {
public:
    QO_RTI_CONCRETE(cTestOtherMenuComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTestMenuComponent>(record, p);
    }
    using cTestMenuComponent::cTestMenuComponent;
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
};

// Records "name@id delay" on set-up while recording is on (off for allocation counts).
class cTestMenuOption : public cGUIMenuOption {
public:
    QO_RTI_MENU_OPTION(cTestMenuOption)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuOption>(record, p);
        // The quoted names are the keys used in configuration text; renaming one breaks the texts
        // that set it, not the build.
        record->AddProperty(new tSimpleRTIProperty<D, bool>("Active", &D::m_Active));
        record->AddProperty(new tFixedTextRTIProperty<D, 32>("Name", &D::m_Name));
    }
    // Both statics are shared by every option, and the switch also by the interface and the menu
    // set below. They are only declared here, so one source file has to define them.
    static bool s_Recording;
    static std::vector<std::string> s_Log;

    // Starts the option on the plain test class, so a pool meant for it needs cTestMenuComponent
    // objects.
    cTestMenuOption() { m_Component = &cTestMenuComponent::s_ClassRTI; }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // The component is recorded before the switch is looked at, so turning the log off does not
    // change what the option remembers. The index serves only to work out the delay; the number
    // after the @ is the component's own id.
    void SetupOption(int index, GUI::cGUIComponent* component, cGUIMenuInterface*) override {
        RecordComponent(component);
        if (s_Recording)
            s_Log.push_back(std::string(m_Name.getText(), size_t(m_Name.getLength())) + "@" +
                            std::to_string(component->GetID()) + " " + std::to_string(AnimationDelay(index)));
    }
    // Goes to the same list as the set-ups, so a test sees the order of set-ups and refreshes
    // together.
    void Refresh(cGUIMenuInterface*) override {
        if (s_Recording)
            s_Log.push_back("refresh " + std::string(m_Name.getText(), size_t(m_Name.getLength())));
    }
    bool IsActive(cGUIMenuInterface*) override { return m_Active; }
    // Logs the names of the nodes that reach this hook. Class is left out, since it only says
    // which type to make.
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer*) override {
        if (s_Recording && node.name != "Class")
            s_Log.push_back("custom " + std::string(node.name.getText(), size_t(node.name.getLength())));
    }

    bool m_Active = true;
    // The capacity of 32 is repeated in the property registered in InitClass; change both
    // together.
    Qo::EmbeddedString<32> m_Name;
};

// A target reached only through the interface table of the recording interface.
class cTestMenuTarget {
public:
    QO_RTI_CONCRETE(cTestMenuTarget)
    template <class D> static void InitClass(cClassRTIBase* record, D*) {
        record->AddProperty(new tSimpleRTIProperty<D, int>("Value", &D::m_Value));
        record->AddProperty(NewRTIFunctionProperty<D, &D::Took>("Took"));
    }
    virtual ~cTestMenuTarget() {}
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    // Kept on the target itself and not gated by s_Recording, so calls are noted even while the
    // other logs are off.
    void Took(int v) { m_Calls.push_back("target " + std::to_string(v)); }

    int m_Value = 0;
    std::vector<std::string> m_Calls;
};

// Records every interface call and every function its targets receive.
class cTestMenuInterface : public cGUIMenuInterface {
public:
    QO_RTI_CONCRETE(cTestMenuInterface)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIMenuInterface>(record, p);
        record->AddProperty(NewRTIFunctionProperty<D, &D::Record>("Record"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::RecordFloat>("RecordFloat"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::RecordObject>("RecordObject"));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Int", &D::m_Int));
        record->AddProperty(new tSimpleRTIProperty<D, float>("Float", &D::m_Float));
        record->AddProperty(NewRTIFunctionProperty<D, &D::Caption>("Caption"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::Disabled>("Disabled"));
        record->AddProperty(NewRTIFunctionProperty<D, &D::Shown>("Shown"));
        // Bound through the setter and getter instead of the field, so that each write by way of
        // the property is counted in m_VolumeWrites.
        record->AddProperty(new tManualRTIProperty<D, float>("Volume", &D::SetVolume, &D::GetVolume));
        // The answer is neither clamped nor wrapped: index 3 with step 1 gives 5, and index 1 with
        // step -1 gives -1.
        record->AddProperty(NewRTIFunctionProperty<D, &D::Step>("Step"));
        // The target is a member and not a base class, so no pointer conversion leads to it;
        // TargetCast supplies the way.
        record->AddInterface(new cInterfaceDefinitionBase(cTestMenuTarget::s_ClassRTI, &TargetCast));
    }
    // Expects p to hold a cTestMenuInterface, as the cast is unchecked. A null object gives an
    // empty pointer. Otherwise the result points inside the interface and is valid only as long as
    // that lives.
    static cObjectPtr TargetCast(cObjectPtr p) {
        auto* self = static_cast<cTestMenuInterface*>(p.object);
        return self == nullptr ? cObjectPtr() : cObjectPtr(&self->m_Target, &cTestMenuTarget::s_ClassRTI);
    }

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Keeps only the latest component, without owning it.
    void SetDefaultFocused(GUI::cGUIComponent* component) override { m_Focused = component; }
    // Logs the question, then answers from a flag the test may set beforehand. CheckTable works
    // the same way with m_Table.
    bool CheckOnline(cGUIMenuOption*) override {
        log("CheckOnline");
        return m_Online;
    }
    bool CheckTable() override {
        log("CheckTable");
        return m_Table;
    }
    // A call with the name Shop and flags 2 is logged as "NavToScreen Shop 2".
    void NavToScreen(const Qo::PureString& name, int flags) override {
        log("NavToScreen " + std::string(name.getText(), size_t(name.getLength())) + " " +
            std::to_string(flags));
    }
    void NavBack(int flags) override { log("NavBack " + std::to_string(flags)); }
    void StartPurchase(int flag) override { log("StartPurchase " + std::to_string(flag)); }
    void StartGame(int players) override { log("StartGame " + std::to_string(players)); }
    void OpenEula() override { log("OpenEula"); }
    void OpenPrivacyPolicy() override { log("OpenPrivacyPolicy"); }
    void OpenCodeOfConduct() override { log("OpenCodeOfConduct"); }
    void RestorePurchases() override { log("RestorePurchases"); }

    void Record(int v) { log("Record " + std::to_string(v)); }
    // std::to_string prints six decimals, so 0.5 is logged as "RecordFloat 0.500000".
    void RecordFloat(float v) { log("RecordFloat " + std::to_string(v)); }
    // The class is checked before the cast; only a cTestMenuTarget has its value logged, and a
    // different object gives "RecordObject other".
    void RecordObject(cObjectPtr v) {
        log(v.IsInstanceOf(&cTestMenuTarget::s_ClassRTI)
                ? "RecordObject " + std::to_string(static_cast<cTestMenuTarget*>(v.object)->m_Value)
                : std::string("RecordObject other"));
    }
    // Answers "Hi" whatever the name. The array has no terminator, so the length 2 must go with
    // it.
    Qo::PureUcs2 Caption(const Qo::PureString& name) {
        log("Caption " + std::string(name.getText(), size_t(name.getLength())));
        return Qo::PureUcs2(m_CaptionText, 2);
    }
    // Disabled and Shown ignore the name and log nothing, so m_Calls stays free of these queries.
    bool Disabled(const Qo::PureString&) { return m_Disabled; }
    bool Shown(const Qo::PureString&) { return m_Shown; }
    // Counts writes, not changes: setting the same volume twice adds two.
    void SetVolume(float v) {
        m_Volume = v;
        ++m_VolumeWrites;
    }
    float GetVolume() const { return m_Volume; }
    // The target decides a chooser's step: two entries per step.
    int Step(int index, int step, cGUIChooserBase*) { return index + 2 * step; }
    void log(const std::string& line) {
        if (cTestMenuOption::s_Recording)
            m_Calls.push_back(line);
    }

    GUI::cGUIComponent* m_Focused = nullptr;
    bool m_Online = true;
    bool m_Table = true;
    bool m_Disabled = false;
    bool m_Shown = true;
    int m_Int = 0;
    float m_Float = 0;
    float m_Volume = 0;
    int m_VolumeWrites = 0;
    unsigned short m_CaptionText[2] = {'H', 'i'};
    cTestMenuTarget m_Target;
    std::vector<std::string> m_Calls;
};

// Records "id:dummy" for each placement.
class RecordingMenuSet : public cGUIMenuSet {
public:
    // Replaces the placing altogether, as the base method is not called. Component 2 on the dummy
    // Btn is noted as "2:Btn". The list grows over several activations until the test clears it.
    void PlaceComponent(GUI::cGUIComponent* component, const Qo::PureString& dummyName) override {
        if (cTestMenuOption::s_Recording)
            placed.push_back(std::to_string(component->GetID()) + ":" +
                             std::string(dummyName.getText(), size_t(dummyName.getLength())));
    }
    std::vector<std::string> placed;
};

namespace qotest {

class MenuSetRig : public testing::Test {
protected:
    void SetUp() override {
        initializeRTIOnce();
        // The statics outlive a test, so switch and log are reset here. The other lists need no
        // reset, because a new fixture object is made for each test.
        cTestMenuOption::s_Recording = true;
        cTestMenuOption::s_Log.clear();
        set.SetInterface(&menu);
    }
    // The set owns what was made inside it.
    void TearDown() override {
        // TearDown runs before the members are destroyed, so both lists are already empty when the
        // serializer goes.
        serializer.m_Objects.removeAll();
        serializer.m_CreatedObjects.removeAll();
    }

    // Fills the set from "Set = { Class = cGUIMenuSet ... }" around body.
    void build(const std::string& body) {
        // A failed read ends build only, not the calling test, which goes on with an unfilled set
        // unless it checks for the failure.
        ASSERT_TRUE(loadText(config, "Set = { Class = cGUIMenuSet\n" + body + "\n}\n")) << body;
        // Fills the existing member instead of making a new set. RecordingMenuSet has no class
        // record of its own, so it is passed under that of cGUIMenuSet, the class the text names.
        serializer.SerializeRoot(config, cObjectPtr(&set, &cGUIMenuSet::s_ClassRTI));
    }
    // n test components with ids from 0, then the others.
    void pool(int n, int others = 0) {
        // pool(2, 1) makes ids 0 and 1 of the plain class and id 2 of the other. A second call
        // appends and starts again from id 0.
        for (int i = 0; i < n + others; ++i) {
            owned.push_back(i < n ? std::make_unique<cTestMenuComponent>(i)
                                  : std::make_unique<cTestOtherMenuComponent>(i));
            components.add(owned.back().get());
        }
    }
    void activate(int menuIndex, int orientation = 0) {
        set.ActivateMenu(menuIndex, orientation, components);
    }

    Qo::Config config;
    cConfigSerializer serializer;
    RecordingMenuSet set;
    cTestMenuInterface menu;
    std::vector<std::unique_ptr<cTestMenuComponent>> owned;
    // Plain pointers to the objects in owned, in the same order; owned has to keep them alive
    // while the set uses them.
    Qo::DynamicArray<GUI::cGUIComponent*> components;
};

} // namespace qotest
