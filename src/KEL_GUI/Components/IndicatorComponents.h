#pragma once

// Page indicators of paged views: a mark that sits on the current page of an "Area" and follows
// a scroll continuously (squeezing out at either end), and a circular variant whose pie segment
// turns to the page and which doubles as a loading spinner. Paged views find them through the
// RTI interface cIndicatorInterface of a component of their group.

#include "GUI/GUIBasicComponent.h"

class cGameGUIQOAnim;

class cIndicatorInterface {
public:
    static tAbstractClassRTI s_ClassRTI;
    virtual cClassRTIBase* GetClass() const { return &s_ClassRTI; }
    virtual ~cIndicatorInterface() {}

    virtual void Activate() = 0;
    virtual void Deactivated() = 0;
    // The page count.
    virtual void SetSize(int pages) = 0;
    virtual void SetLoading(bool on) = 0;
    // The current page, -1 for none.
    virtual void SetSelected(int page) = 0;
    // A scroll in progress: position within a total length.
    virtual void SetPosition(float position, float range) = 0;
    virtual void OnScrollFinished() = 0;
    // The mark's minimum width in GUI units.
    virtual void SetSizeLimit(float limit) = 0;
};

// Forwards the interface to its component; counts and pages travel as 8-bit values.
template <class C> class tIndicatorInterface : public cIndicatorInterface {
public:
    explicit tIndicatorInterface(C* component) : m_Component(component) {}
    void Activate() override { m_Component->Activate(); }
    void Deactivated() override { m_Component->Deactivated(); }
    void SetSize(int pages) override { m_Component->SetSize(uint8_t(pages)); }
    void SetLoading(bool on) override { m_Component->SetLoading(on); }
    void SetSelected(int page) override { m_Component->SetSelected(int8_t(page)); }
    void SetPosition(float position, float range) override { m_Component->SetPosition(position, range); }
    void OnScrollFinished() override { m_Component->OnScrollFinished(); }
    void SetSizeLimit(float limit) override { m_Component->SetSizeLimit(limit); }

    C* m_Component;
};

// Publishes a component's indicator interface (its member m_Indicator).
template <class D> void AddIndicatorInterface(cClassRTIBase* record) {
    record->AddInterface(new cInterfaceDefinitionBase(cIndicatorInterface::s_ClassRTI, [](cObjectPtr p) {
        if (p.object == nullptr)
            return cObjectPtr();
        cIndicatorInterface* face = &static_cast<D*>(p.object)->m_Indicator;
        return cObjectPtr(face, &cIndicatorInterface::s_ClassRTI);
    }));
}

class cIndicatorHandlerComponent : public cBasicGUIComponent {
public:
    QO_RTI_CONCRETE(cIndicatorHandlerComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        AddIndicatorInterface<D>(record);
    }

    enum eStates { State_Idle = 0, State_FadingOut = 1, State_FadingIn = 2, State_Following = 3 };
    enum eClips { Clip_Appear = 0, Clip_Idle = 1, Clip_Disappear = 2 };

    cIndicatorHandlerComponent();
    cIndicatorHandlerComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                               const Qo::PureString& nodeName, int id);

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    void SetSize(uint8_t pages);
    void SetLoading(bool) {}
    void SetSelected(int8_t page);
    void SetPosition(float position, float range);
    void OnScrollFinished();
    void SetSizeLimit(float limit) { m_SizeLimit = limit; }
    // Puts the mark on the selected page (hidden for none).
    void SetIndicatorPosSize();

    uint8_t m_PageCount = 0;
    int8_t m_Selected = -1;
    int32_t m_State = State_Idle;
    float m_SizeLimit = 0.34f;
    cGUIQOMovieNodeOwner m_Area;
    cGUIQOMovieNodeOwner m_Mark;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_SizeAnim;
    tIndicatorInterface<cIndicatorHandlerComponent> m_Indicator{this};

private:
    float AreaWidth() const;
    // Offsets the mark along the area's x axis.
    void PlaceMark(float x);
    // Poses "SizeAnim" so that the mark is that wide.
    void SizeMark(float width);
    void ShowComponent(bool shown);
};

class cCircleIndicatorHandlerComponent : public cBasicGUIComponent {
public:
    QO_RTI_CONCRETE(cCircleIndicatorHandlerComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cBasicGUIComponent>(record, p);
        AddIndicatorInterface<D>(record);
    }

    enum eStates { State_Idle = 0, State_LoadingStarts = 1, State_LoadingLoops = 2, State_LoadingEnds = 3 };
    enum eClips { Clip_Start = 0, Clip_Loop = 1, Clip_End = 2 };

    cCircleIndicatorHandlerComponent();
    cCircleIndicatorHandlerComponent(GUI::cGUIComponentGroup* group,
                                     const Qo::SharedPointer<cGUIQOMovie>& movie,
                                     const Qo::PureString& nodeName, int id);

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    void SetSize(uint8_t pages);
    void SetLoading(bool on);
    void SetSelected(int8_t page);
    void SetPosition(float position, float range);
    void OnScrollFinished() {}
    void SetSizeLimit(float) {}
    void SetIndicatorPosSize();

    uint8_t m_PageCount = 0;
    int8_t m_Selected = -1;
    int32_t m_State = State_Idle;
    bool m_Loading = false;
    // The turn of "Indicator" last set, degrees.
    float m_Angle = 0.0f;
    cGUIQOMovieNodeOwner m_Mark;
    cGUIQOMovieNodeOwner m_MarkAnim;
    cGUIQOMovieNodeOwner m_LoadingNode;
    cGUIQOMovieNodeOwner m_LoadingAnim;
    tIndicatorInterface<cCircleIndicatorHandlerComponent> m_Indicator{this};

private:
    void Rotate(float degrees);
    bool Placing() const {
        return IsFlagSet(GUI::ComponentFlag_Active) && !m_Loading && m_State == State_Idle;
    }
};
