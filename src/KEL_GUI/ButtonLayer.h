#pragma once

// The shortcut-button bar: a game layer showing up to four buttons (an optional icon and a
// caption each) side by side in an area of its movie. A screen hands the layer a button set
// when it activates and gets the clicks back through the set's callback; the bar slides in and
// out with its movie's "Anim" clips and follows the display orientation when configured to.

#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"
#include "GUI/GUITouchInputHandler.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/KELMenuObject.h"
#include "Qo/Delegate.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace Qo::Fp {
class Scene;
} // namespace Qo::Fp

// One button of the bar: its icon texture and caption come from the bar's set; it measures
// itself by its caption (and icon) for the bar's row.
class cGUIShortcutButton : public cGUIButtonComponent {
public:
    static tAbstractClassRTI s_ClassRTI;
    enum { CaptionLength = 64 };
    // Icons are placed this far left of the laid-out position, and the caption starts this far
    // right of the icon.
    static constexpr float kIconShift = 0.16f;
    static constexpr float kIconGap = 0.05f;

    cGUIShortcutButton(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                       const Qo::PureString& nodeName, int id);
    ~cGUIShortcutButton() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cGUIButtonComponent>(record, p);
    }
    void SetupNodes() override;
    void Activate() override;
    void Deactivate() override;
    void Deactivated() override;
    // With the icon-hit flag the icon counts; otherwise only the part of "Area" the caption
    // covers, measured from the area's left edge.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    float GetWidth() const override { return m_Width; }
    float GetHeight() const override { return m_Height; }
    void SetLayoutPosition(Qo::Fp::Space* parent, const Qo::Matrix_float& matrix) override;
    bool NeedPivotCorrection() const override { return false; }

    // A copy of the texture (none: caption only); the caption is a string-table key.
    void Setup(const cGUIQOTexture* texture, const Qo::PureString& caption, float iconSize, bool touchable);
    void ShowButton();
    void HideButton();

    cGUIQOMovieNodeOwner m_Icon, m_Caption;
    cGUIQOTexture* m_Texture = nullptr; // owned
    Qo::EmbeddedString<CaptionLength> m_CaptionKey;
    float m_IconSize = 0;
    bool m_Touchable = false;
    bool m_IconHit = false;
    float m_Width = 0;
    float m_Height = 0;

private:
    void DropTexture();
};

class cButtonLayer : public cVAVOZILayer {
public:
    QO_GUI_LAYER_RTI(cButtonLayer)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        cVAVOZILayer::InitClass(record, p);
        GUI::cGUILayer::InitClass(record, p);
        record->AddProperty(
            new tSimpleRTIProperty<D, bool>("SupportOrientationChange", &D::m_SupportOrientation));
        record->AddProperty(new tSimpleRTIProperty<D, bool>("UseDynamicArea", &D::m_UseDynamicArea));
        record->AddProperty(new tSimpleRTIProperty<D, signed char>("Padding", &D::m_Padding));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "LandscapeMovie", &D::SetLandscapeMovie, nullptr));
        record->AddProperty(new tManualRTIProperty<D, const Qo::String&, Qo::String>(
            "PortraitMovie", &D::SetPortraitMovie, nullptr));
        record->AddProperty(
            new tManualRTIProperty<D, const Qo::String&, Qo::String>("Movie", &D::SetMovie, nullptr));
    }

    enum { MaxButtons = 4, ImageSlots = 8, AreaId = 128 };
    enum eStates {
        State_Inactive = 0,
        State_Requested = 1,
        State_Appearing = 2,
        State_Shown = 3,
        State_Changing = 4,
        State_NoMovie = 5,
        State_Closing = 6,
        State_Disappearing = 7,
    };

    struct sButtonEntry {
        int8_t m_Button = 0;
        bool m_Touchable = true;
        bool m_NoIcon = false;
        int32_t m_CaptionLength = 0;
        char m_Caption[cGUIShortcutButton::CaptionLength] = {};

        // The caption key, cut to the field's 64 characters.
        void SetCaption(const Qo::PureString& key);
    };

    class cButtonSet {
    public:
        sButtonEntry m_Entries[MaxButtons];
        int32_t m_Count = 0;
        // (event kind, button slot of the entry clicked)
        Qo::DelegateBaseVoid2<int, int> m_Callback;
    };

    cButtonLayer();
    explicit cButtonLayer(const Qo::PureString& name);
    ~cButtonLayer() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    void SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer* serializer) override;
    void Destroy() override;
    void Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) override;
    void Upload(Qo::UploadRepository& repository) override;
    void PostInitialize() override;
    void Process(float dt) override;
    bool IsActive() const override { return m_State != State_Inactive; }
    bool HandleInput() const override { return true; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void OnGestureEvent(GUI::sGestureData& gesture) override;
    void PrepareForOrientationChange() override;
    bool IsReadyForOrientationChange() const override {
        return !m_SupportOrientation || m_State == State_Inactive;
    }
    void BeReadyForOrientationChangeNow() override;
    void ChangeOrientation(int orientation) override;
    void SetOwner(cKELMenuObject*) override {}

    virtual void Activate(unsigned int flags);
    virtual void Deactivate(unsigned int flags);
    // The set is kept, not copied: the screen keeps it alive while the layer holds it. With
    // "UseDynamicArea" a valid area owner takes the place of the movie's own area.
    void ChangeButtons(cButtonSet* set, const cGUIQOMovieNodeOwner* area);
    void OnComponentEvent(int kind, int id);

    void SetLandscapeMovie(const Qo::String& name) { m_LandscapeName = name; }
    void SetPortraitMovie(const Qo::String& name) { m_PortraitName = name; }
    void SetMovie(const Qo::String& name) { m_MovieName = name; }
    // The scene the movies draw into; without one set, Initialize takes the game host's.
    void SetScene(Qo::Fp::Scene* scene) { m_Scene = scene; }
    cGUIShortcutButton* Button(int i) const { return m_Buttons[i]; }
    const cGUIQOTexture& Texture(int slot) const { return m_Textures[slot]; }
    float IconSize(int slot) const { return m_IconSizes[slot]; }

    bool m_SupportOrientation = false;
    bool m_UseDynamicArea = false;
    signed char m_Padding = 15;
    Qo::String m_LandscapeName, m_PortraitName, m_MovieName;
    Qo::SharedPointer<cGUIQOMovie> m_LandscapeMovie, m_PortraitMovie, m_CurrentMovie;
    Qo::Fp::Scene* m_Scene = nullptr;
    GUI::cGUIComponentGroup m_Group;
    GUI::cGUITouchHandler m_TouchHandler;
    cGUIQOMovieNodeOwner m_Anim, m_Background, m_AreaNode;
    cGUIShortcutButton* m_Buttons[MaxButtons] = {};     // owned by the group
    cGUIAreaLayoutComponent* m_AreaComponent = nullptr; // owned by the group
    GUI::cGUILayoutLinear* m_Linear = nullptr;          // owned by the area component
    cGUIQOTexture m_Textures[ImageSlots];
    float m_IconSizes[ImageSlots] = {};
    // Slots the configuration named: the others stay empty and are skipped at upload.
    bool m_SlotSet[ImageSlots] = {};
    cButtonSet* m_Set = nullptr; // not owned
    struct sShownEntry {
        int32_t m_Button = 0;
        int32_t m_CaptionLength = 0;
        char m_Caption[cGUIShortcutButton::CaptionLength] = {};
    };
    sShownEntry m_Shown[MaxButtons];
    int32_t m_ShownCount = 0;
    int32_t m_Orientation = 0;
    bool m_OrientationPending = false;
    int32_t m_State = State_Inactive;

protected:
    void SetupNodes();
    void SetupButtons();
    bool MovieShown() const { return m_CurrentMovie && m_CurrentMovie->m_Shown; }
    bool AnimRunning() const;
    void PlayAnim(const char* clip);
    // The set's entries the bar shows: at most four.
    int EntryCount() const;
    static bool ValidSlot(int slot) { return slot >= 0 && slot < ImageSlots; }

private:
    void Init();
    void FinishClosing();
    const Qo::Fp::Camera* TouchCamera() const;
};
