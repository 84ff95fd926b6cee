#pragma once

// The table switch: a linear dial whose options are table icons, the icon under the dial's
// centre being the selected table. Fillers pad both ends so the first and last tables can reach
// the centre. Owners (the trophy screen) steer it through cTableSwitchInterface and may add
// options of their own; selection changes come to them as component events 1, 2 and 4.
// cWIIUTableSwitchComponent places the icons on a model's spaces and drives its animation;
// cQP2TableSwitchComponent is a wrapping carousel of the tables of one group.

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Qo/Array.h"

namespace Qo {
class PlaneTexture;
}

class cTableSwitchInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cTableSwitchInterface() {}

    virtual bool IsActive() const = 0;
    virtual void Prev() = 0;
    virtual void Next() = 0;
    virtual void SetSelectedTable(int id) = 0;
    // The table id of the selected option, -1 when none.
    virtual int GetSelectedTable() const = 0;
    // Rebuilds the options keeping the selected table.
    virtual void RefreshList() = 0;
    virtual void RefreshSelection() = 0;
    virtual GUI::cGUINavigationNode* GetNavNode() = 0;
};

template <class C> class tTableSwitchInterface : public cTableSwitchInterface {
public:
    explicit tTableSwitchInterface(C* component) : m_Component(component) {}
    bool IsActive() const override { return m_Component->IsFlagSet(GUI::ComponentFlag_Active); }
    void Prev() override { m_Component->Prev(); }
    void Next() override { m_Component->Next(); }
    void SetSelectedTable(int id) override { m_Component->m_PreselectedID = id; }
    int GetSelectedTable() const override { return m_Component->GetSelectedTable(); }
    void RefreshList() override { m_Component->RefreshList(); }
    void RefreshSelection() override { m_Component->RefreshSelection(); }
    GUI::cGUINavigationNode* GetNavNode() override { return &m_Component->m_NavNode; }

    C* m_Component;
};

class cTableSwitchComponent : public cLinearSwitchBaseComponent {
public:
    QO_RTI_CONCRETE(cTableSwitchComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cLinearSwitchBaseComponent>(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(cTableSwitchInterface::s_ClassRTI, [](cObjectPtr o) {
                if (o.object == nullptr)
                    return cObjectPtr();
                cTableSwitchInterface* face = &static_cast<D*>(o.object)->m_SwitchInterface;
                return cObjectPtr(face, &cTableSwitchInterface::s_ClassRTI);
            }));
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Component flag: the axis follows the orientation (set by default).
    enum : uint32_t { ComponentFlag_AutoChangeAxis = 0x80 };
    enum eFilter { Filter_Visible = 0, Filter_Startable = 1, Filter_None = 2 };
    enum eAnimState {
        Anim_Reset = 0,
        Anim_Selecting = 1,
        Anim_Selected = 2,
        Anim_Deselecting = 3,
        Anim_FocusOn = 4,
        Anim_FocusOff = 5,
        Anim_Unused = 0xFF,
    };
    enum { MaxTrophyNodes = 5 };
    static constexpr float kButtonSwitchSpeed = 15.0f;

    struct sOption {
        float m_Position = 0.0f;
        float m_Size = 0.0f;
        int32_t m_TableID = -1; // -1: a filler
        Qo::PlaneTexture* m_Icon = nullptr;
    };

    struct sTableNode {
        cGUIQOMovieNodeOwner m_Node, m_Icon, m_Anim, m_FocusAnim, m_FlashAnim, m_Selection, m_Flash,
            m_Particle, m_Area;
        cGUIQOMovieNodeOwner m_Trophies[MaxTrophyNodes];
        int m_TrophyCount = 0;
        cGUIQOTexture m_IconTexture;
        int32_t m_TableID = -1;
        int32_t m_OptionIndex = -1;
        bool m_InUse = false;
        bool m_Selected = false;
        uint8_t m_AnimState = Anim_Unused;
    };

    // The owner's callback: may append options after the leading fillers.
    typedef void (*OptionCallback)(void* owner, Qo::DynamicArray<sOption>& options);

    cTableSwitchComponent();
    cTableSwitchComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                          const Qo::PureString& nodeName, int id);
    ~cTableSwitchComponent() override;

    // ---- owner set-up ----
    void SetFilter(int axis) { m_ConfiguredAxis = m_Axis = axis; }
    void SetAutoChangeFilter(bool on);

    // ---- component slots ----
    void SetupNodes() override;
    void SetMovie(const Qo::SharedPointer<cGUIQOMovie>& movie) override;
    void InitOptions() override;
    virtual int GetFillerNum(float pitch) const;
    void OnDialPositionChanged() override;
    void SetupVisibleOption(sVisibleOption& option, float offset) override;
    void UpdateVisibleOption(const sVisibleOption& option, float offsetFromCentre, float position) override;
    void DeactivateVisibleOption(int visibleIndex) override;
    void DeactivateVisibleOptions(bool reset) override;
    int GetOptionNum() const override { return m_Options.getCount(); }
    Qo::Point2_float GetOptionInfo(int optionIndex) const override;
    void OnScrollStarted() override;
    void OnScrollFinished() override;
    void Next() override;
    void Prev() override;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool IsNavigationActive() const override;
    virtual void RefreshSelection();

    // ---- own operations ----
    int GetSelectedTable() const;
    void RefreshList();
    void UpdateSelection(int optionIndex);
    // The node showing the option, or null.
    sTableNode* NodeOfOption(int optionIndex);
    void SetupTableNode(int optionIndex);
    void SetNodeSelected(sTableNode& node, bool animate);
    void SetNodeDeselected(sTableNode& node, bool animate);
    void ResetAnimState(sTableNode& node);
    void HideNode(sTableNode& node);
    bool HasTableOptions() const { return m_TableOptionCount > 0; }
    // The dial's "Area", for directional navigation; null without one.
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;
    // Lays options from the current count on with pitch p.
    void PlaceOptions(int from, float pitch);

    bool m_TapPending = false;
    bool m_SelectionDirty = false;
    uint8_t m_TableFilter = Filter_Visible;
    uint8_t m_TableOptionCount = 0;
    void* m_Owner = nullptr;
    OptionCallback m_OptionCallback = nullptr;
    Qo::DynamicArray<sOption> m_Options;
    int32_t m_ConfiguredAxis = Axis_Horizontal;
    bool m_ShowTrophies = false;
    bool m_FocusClips = false;
    float m_IconScale = 1.0f;
    cGUIQOMovieNodeOwner m_ClipArea;
    Qo::DynamicArray<sTableNode*> m_TableNodes;
    tTableSwitchInterface<cTableSwitchComponent> m_SwitchInterface{this};
    tKELAutoNavInterface<cTableSwitchComponent> m_AutoNav{this};
    int32_t m_PreselectedID = -1;
    int32_t m_SelectedIndex = -1;
    int16_t m_SelectClip = -1, m_DefaultClip = -1, m_FocusOnClip = -1, m_FocusOffClip = -1;
    int32_t m_FirstTableOption = 0;
    int32_t m_EndTableOption = 0;

protected:
    void Init();
    void ClearTableNodes();
    void FindClips(const char* select, const char* dflt);
    bool IsMovieShown() const;
    void SetParticle(sTableNode& node, bool on, bool reset = false);
    // "Anim" goes from "default" to "select" (or to the end of focus off when that is the look).
    void PlaySelect(sTableNode& node);
};

class cWIIUTableSwitchComponent : public cTableSwitchComponent {
public:
    QO_RTI_CONCRETE(cWIIUTableSwitchComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTableSwitchComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    cWIIUTableSwitchComponent() {}
    cWIIUTableSwitchComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                              const Qo::PureString& nodeName, int id)
        : cTableSwitchComponent(group, movie, nodeName, id) {}

    void Activate() override;
    void SetupNodes() override;
    int GetFillerNum(float pitch) const override;
    void OnDialPositionChanged() override;
    void UpdateVisibleOption(const sVisibleOption&, float, float) override {}
    // "Anim"'s time for the centred option's offset from the dial, in option sizes.
    float AnimTime(float x) const;

    cGUIQOMovieNodeOwner m_Anim;
    Qo::DynamicArray<Qo::Fp::Space*> m_Spaces;
    int32_t m_CentredOption = -1;
};

class cQP2TableSwitchComponent : public cTableSwitchComponent {
public:
    QO_RTI_CONCRETE(cQP2TableSwitchComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cTableSwitchComponent>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    cQP2TableSwitchComponent() {}
    cQP2TableSwitchComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                             const Qo::PureString& nodeName, int id)
        : cTableSwitchComponent(group, movie, nodeName, id) {}

    void SetupNodes() override;
    void Enable();
    void Disable();
    void InitOptions() override;
    void UpdateDialAnim(const Qo::Point2_float& touchValue) override;
    void OnDialPositionChanged() override;

    cGUIQOMovieNodeOwner m_Anim;
    // Nothing sets it: the tables without a collection group are shown.
    int32_t m_TableGroup = -1;
};
