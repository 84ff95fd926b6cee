#pragma once

// The popup screens and their boxes: the picture notice ("TexturedInformScreen"), the progress
// popup of downloads ("ProgressPopupScreen", with an optional cancel button) and the two terms
// popups with their own buttons. What they need of subsystems not built yet (the push
// notifications' pictures, the catalogue's links) goes through the seam cPopupServices
// (offline: no picture, no link).

#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/Layers/PopupScreenLayer.h"

#include "Qo/Delegate.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

class cMenuButtonComponent;
class cProgressWaitPopupScreen;

class cPopupServices {
public:
    virtual ~cPopupServices() {}
    // The push notification's picture of that name and style; null when there is none.
    virtual cGUIQOTexture* GetTextureForNotification(const Qo::PureString& picture, int style) {
        (void)picture;
        (void)style;
        return nullptr;
    }
    // A link of the downloaded catalogue data ("PrivacyPolicyLink", "CodeOfConductLink");
    // empty when unknown.
    virtual Qo::String GetCatalogueLink(const Qo::PureString& key) {
        (void)key;
        return Qo::String();
    }
};

// The installed services; the offline defaults while none (or null) is installed.
cPopupServices& GetPopupServices();
void SetPopupServices(cPopupServices* services);

// ---- boxes ------------------------------------------------------------------------------------

class cTexturedInformMsgBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128 };
    // A style outside 1..3 becomes 1.
    cTexturedInformMsgBoxInstance(const Qo::PureString& picture, int style, const Qo::PureString& textKey);

    int m_Style = 1;
    Qo::String m_PictureName;
    Qo::String m_TextKey;
};

class cProgressWaitMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    enum { kFlags = 128, kPriority = 100, kKeyLength = 64 };
    using Callback = Qo::Delegate<void(cGUIMsgBoxInstance*)>;

    explicit cProgressWaitMBoxInstance(const Qo::PureString& titleKey);

    // Takes effect at once on a showing screen.
    void SetCancelable(const Qo::PureString& captionKey, const Callback& callback);
    // Clamped to 0..1; takes effect at once on a showing screen.
    void UpdateProgress(float value);

    Qo::EmbeddedString<kKeyLength> m_TitleKey;
    Qo::Ucs2 m_TitleText;
    Qo::EmbeddedString<kKeyLength> m_CancelCaptionKey;
    Callback m_CancelCallback;
    float m_Progress = 0.0f;
    // Set only between the screen's StartActivation and Deactivated.
    cProgressWaitPopupScreen* m_Screen = nullptr;
};

// The terms popups' boxes; the screens read nothing of them.
class cShowEULAStartMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    using cGUIPopupScreenMBoxInstance::cGUIPopupScreenMBoxInstance;
};
class cShowEULAMBoxInstance : public cGUIPopupScreenMBoxInstance {
public:
    using cGUIPopupScreenMBoxInstance::cGUIPopupScreenMBoxInstance;
};

// ---- screens ----------------------------------------------------------------------------------

class cTexturedInformScreen : public cPopupScreenBase {
public:
    QO_RTI_CONCRETE(cTexturedInformScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    bool OnActivate(float dt) override;
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void Deactivate(int flags) override;
    bool OnDeactivate(float dt) override;
    void Deactivated() override;

    cGUIQOMovieNodeOwner m_Panel, m_Area, m_Icon, m_Text, m_DarkenPlaneAnim;
    PlatformLib::RCOReference<cTexturedInformMsgBoxInstance> m_Instance;

protected:
    // Whether a touch (its ray set) meets the panel's area; without the area every touch is inside.
    virtual bool TouchInsidePanel(const GUI::sTouchEventData& event) const;
};

class cProgressWaitPopupScreen : public cPopupScreenBase {
public:
    QO_RTI_CONCRETE(cProgressWaitPopupScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    enum { CancelId = 0 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void SetupNodes() override;
    void StartActivation() override;
    void OnComponentEvent(int kind, int id) override;
    void Deactivated() override;

    void SetupTitle();
    void SetupProgress();
    void SetupCancelButton();
    // "51%" for 0.506: the progress in per cent, rounded half to even.
    static void FormatPercent(float progress, Qo::Ucs2& out);

    cGUIQOMovieNodeOwner m_Title, m_ProgressAnim, m_ProgressText;
    cMenuButtonComponent* m_CancelButton = nullptr; // the screen's group owns it
    PlatformLib::RCOReference<cProgressWaitMBoxInstance> m_Instance;
};

class cShowEULAStartPopupScreen : public cPopupScreenBase {
public:
    QO_RTI_CONCRETE(cShowEULAStartPopupScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    enum { ContinueId = 0, InfoId = 1, ExitId = 2 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void StartActivation() override;
    // Continue, Info and Exit answer 0, 1 and 2.
    void OnComponentEvent(int kind, int id) override;

    PlatformLib::RCOReference<cGUIPopupScreenMBoxInstance> m_Instance;
};

// Accept answers 6: the box's "closed" code. A caller that opens this popup must read 6 from it
// as "accepted"; every other way out leaves the popup open.
class cShowEULAPopupScreen : public cPopupScreenBase {
public:
    QO_RTI_CONCRETE(cShowEULAPopupScreen)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cPopupScreenBase>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    enum { AcceptId = 0, CodeOfConductId = 1, PrivacyPolicyId = 2, EULAId = 3 };

    void OnInitialize(Qo::LoadRepository& repository) override;
    void StartActivation() override;
    void OnComponentEvent(int kind, int id) override;
    // The terms must be accepted: a notice box, the popup stays.
    void OnDefaultBack() override;

    PlatformLib::RCOReference<cGUIPopupScreenMBoxInstance> m_Instance;
};

// The terms popups' button: "Area", "Anim" ("select", "default", optionally "in"), "Selection"
// and "Caption" below its node; a disabled button's caption is dimmed to 0.4.
class cEULAPopupScreenButton : public cGUIButtonComponent {
public:
    QO_RTI_CONCRETE(cEULAPopupScreenButton)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
        AddAutoNavInterface<D>(record);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    static constexpr float kDisabledAlpha = 0.4f;

    cEULAPopupScreenButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                           const Qo::PureString& nodeName, int id, bool autoActivate);
    cEULAPopupScreenButton() {}

    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    void Update(float) override {}
    void OnFocused() override;
    void OnFocusLost() override;
    void Enable() override;
    void Disable() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;

    float CaptionAlpha() const;

    cGUIQOMovieNodeOwner m_Anim, m_Selection, m_Caption;
    tKELAutoNavInterface<cEULAPopupScreenButton> m_AutoNav{this};
    int m_SelectClip = -1;
    int m_DefaultClip = -1;

private:
    void ApplyCaptionAlpha();
};
