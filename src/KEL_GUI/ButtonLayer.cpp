/*
 * Runs a bar of shortcut buttons as a state machine driven by Process. ChangeButtons hands over a
 * set and Activate picks the movie and requests showing; Process then shows the movie, fills the
 * buttons from the set and plays the clips, moving on as the animation or the component group
 * finishes. Each button looks up its caption, measures itself for the row layout and tests touches
 * against itself. Touches reach the buttons once the bar is shown, and component events go back
 * through the set's callback. The layer holds a pointer to the set, plus a copy of what it
 * displays to detect changes.
 */
#include "KEL_GUI/ButtonLayer.h"

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RenderableTextObject.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
#include "Qo/Animation.h"
#include "Qo/Camera.h"
#include "Qo/Config.h"
#include "Qo/Scene.h"
#include "Qo/TransformableKinds.h"

#include <cstring>

tAbstractClassRTI cGUIShortcutButton::s_ClassRTI(Qo::PureString("cGUIShortcutButton"));
QO_GUI_LAYER_RTI_DEFINE(cButtonLayer, "cButtonLayer");

namespace {
// Runs during static initialisation and must stay below the definition of s_ClassRTI, because
// objects in one source file are constructed in order of definition.
const bool kShortcutParent = [] {
    cGUIShortcutButton::s_ClassRTI.m_Parents.add(&cGUIButtonComponent::s_ClassRTI);
    return true;
}();

// Upper bound for a hit along the touch ray, counted in lengths of the event's rayDirection.
constexpr float kHitLimit = 1.5f;
} // namespace

// ---- cGUIShortcutButton

cGUIShortcutButton::cGUIShortcutButton(GUI::cGUIComponentGroup* group,
                                       const Qo::SharedPointer<cGUIQOMovie>& movie,
                                       const Qo::PureString& nodeName, int id)
    : cGUIButtonComponent(group, movie, nodeName, id) {
    // SetupButtons activates the buttons one by one, so that those without an entry in the set
    // stay hidden.
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
}

cGUIShortcutButton::~cGUIShortcutButton() {
    DropTexture();
}

void cGUIShortcutButton::DropTexture() {
    delete m_Texture;
    m_Texture = nullptr;
}

void cGUIShortcutButton::SetupNodes() {
    cGUIButtonComponent::SetupNodes();
    Bind(m_Icon, "Icon");
    Bind(m_Caption, "Caption");
    if (m_NodeOwner.IsValid()) {
        m_NodeOwner.Hide();
        m_NodeOwner.m_Node->SetFlag(cGUIQOMovieNode::Flag_KeepsOwnVisibility, true);
    }
}

// Stores what the button is to show. An active button is redrawn at once; an inactive one is drawn
// by its next Activate, which is the order SetupButtons uses.
void cGUIShortcutButton::Setup(const cGUIQOTexture* texture, const Qo::PureString& caption, float iconSize,
                               bool touchable) {
    DropTexture();
    if (texture != nullptr) {
        m_Texture = new cGUIQOTexture;
        m_Texture->Create(*texture);
    }
    m_CaptionKey.set(caption);
    m_Touchable = touchable;
    // When the host frees textures from main memory, touches are tested against the caption strip
    // instead of the icon.
    const bool freeTextures = GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->FreeTexturesFromMainMemory();
    // A button without an icon has nothing but its caption to hit.
    m_IconHit = touchable && !freeTextures && m_Texture != nullptr;
    m_IconSize = iconSize;
    if (IsFlagSet(GUI::ComponentFlag_Active))
        ShowButton();
}

void cGUIShortcutButton::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    m_TouchNode.Activate();
    ShowButton();
}

// Draws the button and sets m_Width and m_Height, which the row layout reads through GetWidth and
// GetHeight. It must therefore run before the row is laid out.
void cGUIShortcutButton::ShowButton() {
    m_NodeOwner.Show();
    cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr;
    cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    Qo::PureUcs2 caption;
    if (GUI::gGUI.m_Host != nullptr && m_CaptionKey.getLength() > 0) {
        caption = GUI::gGUI.m_Host->GetText(m_CaptionKey.getPureString());
        // This limits the looked-up text, separately from the limit on the key.
        if (caption.getLength() > CaptionLength)
            caption = Qo::PureUcs2(caption.getUnits(), CaptionLength);
    }
    const bool withIcon = m_Texture != nullptr;
    if (withIcon) {
        if (icon != nullptr)
            icon->SetTexture(m_Texture);
        m_Icon.Show();
    } else {
        if (icon != nullptr)
            icon->SetDefaultTexture(true);
        m_Icon.Hide();
    }
    // Without a text node the button still takes up its icon's width, but reports no height.
    if (text == nullptr) {
        m_Width = withIcon ? m_IconSize + kIconGap : 0.0f;
        m_Height = 0.0f;
        return;
    }
    // For a text box 2 wide and an icon of 0.4 this gives -1 - (0.2 - 0.05) = -1.15; without an
    // icon it is -1.
    text->m_TextOffset.x = -(text->m_BoxWidth / 2) - (withIcon ? m_IconSize / 2 - kIconGap : 0.0f);
    // The text is set before m_TextInfo is read below, as the button's size must be that of this
    // caption.
    m_Caption.SetScaleText(caption, -1.0f, 12.0f);
    // A caption 1.2 wide with an icon of 0.4 gives 1.2 + 0.4 + 0.05 = 1.65.
    m_Width = text->m_TextInfo.m_Width + (withIcon ? m_IconSize + kIconGap : 0.0f);
    m_Height = text->m_TextInfo.m_Height;
}

void cGUIShortcutButton::HideButton() {
    m_NodeOwner.Hide();
    // Emptied, keeping the font: the next ShowButton draws with it again.
    if (cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr)
        text->InvalidateText();
    if (cGUIQOPlaneNode* icon = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        icon->SetDefaultTexture(true);
    m_Width = 0;
    m_Height = 0;
}

// Keeps the texture copy, so Activate can show the same button again without a new Setup.
// Deactivated drops the copy, and after it the icon needs Setup.
void cGUIShortcutButton::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
    HideButton();
}

void cGUIShortcutButton::Deactivated() {
    m_TouchNode.InvalidateTouch();
    m_TouchNode.Deactivate();
    // Hiding comes first: it puts the icon plane back on its default texture before the copy is
    // deleted.
    HideButton();
    DropTexture();
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating | ComponentFlag_Focused);
}

bool cGUIShortcutButton::CheckTouch(const GUI::sTouchEventData& event) const {
    if (m_IconHit)
        return m_Icon.IsValid() &&
               m_Icon.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < kHitLimit;
    cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    if (area == nullptr || area->m_Rectangle == nullptr)
        return false;
    const Qo::Fp::Transformable_MaxRectangle* rect = area->m_Rectangle;
    const float t = rect->intersectSegmentMin(event.rayOrigin, event.rayDirection);
    // Written as a negation so that a NaN result counts as a miss too.
    if (!(t < kHitLimit))
        return false;
    // The hit point's x along the rectangle, in its own units from its centre.
    const Qo::Matrix_float& world = rect->currentWorldMatrix();
    const float hit[3] = {event.rayOrigin.x + t * event.rayDirection.x,
                          event.rayOrigin.y + t * event.rayDirection.y,
                          event.rayOrigin.z + t * event.rayDirection.z};
    const float axis[3] = {world.m[0], world.m[1], world.m[2]};
    const float lengthSq = axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2];
    // A rectangle scaled to nothing has no x axis to measure along, and the division below would
    // be by zero.
    if (lengthSq <= 0.0f)
        return false;
    // Dividing by the squared length removes the axis scale: with an axis of length 2, a hit 1
    // world unit from the centre gives 2 / 4 = 0.5 in the rectangle's units.
    const float d = ((hit[0] - world.m[12]) * axis[0] + (hit[1] - world.m[13]) * axis[1] +
                     (hit[2] - world.m[14]) * axis[2]) /
                    lengthSq;
    const float a = rect->width();
    cRenderableTextObject* text = m_Caption.IsValid() ? m_Caption.AsText() : nullptr;
    const float covered = text != nullptr ? text->m_TextInfo.m_Width : 0.0f;
    // With an area 2 wide and a caption 0.8 wide, d from -1 to -0.2 is a hit. The icon's width is
    // not part of the covered strip.
    return -a / 2 <= d && d + a / 2 <= covered;
}

void cGUIShortcutButton::SetLayoutPosition(Qo::Fp::Space* parent, const Qo::Matrix_float& matrix) {
    cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(m_NodeOwner.m_Node);
    if (model == nullptr)
        return;
    Qo::Matrix_float placed = matrix;
    // With an icon the button moves left by kIconShift and its y becomes 0; without one the
    // layout's matrix is used as given.
    if (m_Texture != nullptr) {
        Qo::Point3_float t = placed.getTranslation();
        placed.setTranslation(Qo::Vector3_float{t.x - kIconShift, 0.0f, t.z});
    }
    model->m_PosSpace = parent;
    model->SetOffsetMatrix(placed);
    model->ValidateWorldMatrix();
}

// ---- cButtonLayer

void cButtonLayer::sButtonEntry::SetCaption(const Qo::PureString& key) {
    // The stored key has no terminator, so readers must go by m_CaptionLength.
    const int n = key.getLength() < cGUIShortcutButton::CaptionLength ? key.getLength()
                                                                      : cGUIShortcutButton::CaptionLength;
    if (n > 0)
        std::memcpy(m_Caption, key.getText(), size_t(n));
    m_CaptionLength = n;
}

cButtonLayer::cButtonLayer() {
    Init();
}

cButtonLayer::cButtonLayer(const Qo::PureString& name) : cVAVOZILayer(name) {
    Init();
}

// The delegate is bound to this object, so the layer must stay at its address while the group can
// send events.
void cButtonLayer::Init() {
    m_Group.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cButtonLayer, &cButtonLayer::OnComponentEvent>(*this));
}

cButtonLayer::~cButtonLayer() {
    // In a destructor the virtual call resolves to this class's own Destroy, even for a derived
    // layer.
    Destroy();
}

void cButtonLayer::SerializeCustom(const Qo::ConfigNode& node, cConfigSerializer*) {
    if (!(node.name == "Buttons") || !node.value.isArray())
        return;
    // Every slot is cleared first, so a new "Buttons" array replaces the earlier configuration
    // instead of adding to it.
    for (int i = 0; i < ImageSlots; ++i) {
        m_Textures[i].Destroy();
        m_IconSizes[i] = 0;
        m_SlotSet[i] = false;
    }
    for (int i = 0; i < node.value.getCount(); ++i) {
        const Qo::Config* entry = node.value[i].getStruct();
        if (entry == nullptr)
            continue;
        // Starts outside the valid range, so an entry that supplies no slot is refused.
        int slot = -1;
        entry->getl("Button", slot);
        if (!ValidSlot(slot)) {
            KELGUILogWarning("button layer: image slot %n is outside 0-7; refused", slot);
            continue;
        }
        float size = 0;
        entry->getl("Size", size);
        const Qo::ConfigValue* texture = entry->findConfigValue("Texture");
        // When two entries name the same slot the later one wins, and its image replaces the
        // earlier one.
        m_Textures[slot].Destroy();
        if (texture != nullptr && texture->isString())
            m_Textures[slot].Create(texture->getString(), false);
        m_IconSizes[slot] = size;
        m_SlotSet[slot] = true;
    }
}

void cButtonLayer::Destroy() {
    if (MovieShown())
        m_CurrentMovie->Hide();
    // This gives up one reference; the landscape and portrait pointers still hold their movies.
    m_CurrentMovie = Qo::SharedPointer<cGUIQOMovie>();
    m_Set = nullptr;
    for (int i = 0; i < ImageSlots; ++i)
        m_Textures[i].Destroy();
}

void cButtonLayer::Initialize(Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    // A scene given through SetScene has priority. If the host is of another type, the scene stays
    // null and is passed on like that.
    if (m_Scene == nullptr)
        if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
            m_Scene = &host->m_Scene;
    auto load = [&](const Qo::String& name) {
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(name, repository, graphics, m_Scene);
        return movie;
    };
    if (m_LandscapeName.getLength() > 0)
        m_LandscapeMovie = load(m_LandscapeName);
    if (m_PortraitName.getLength() > 0)
        m_PortraitMovie = load(m_PortraitName);
    // The landscape movie doubles as the starting movie when none is named. With just a portrait
    // movie this stays null until Activate switches to it.
    m_CurrentMovie = m_MovieName.getLength() > 0 ? load(m_MovieName) : m_LandscapeMovie;

    for (int i = 0; i < MaxButtons; ++i) {
        Qo::EmbeddedString<64> path;
        // Node names count from 1 while component ids count from 0: "Button1" has id 0, the index
        // of its entry in the set.
        path.format(Qo::PureString("Root.ButtonSet.Button%n"), Qo::FormatParameter(i + 1));
        m_Buttons[i] = new cGUIShortcutButton(&m_Group, m_CurrentMovie, path.getPureString(), i);
    }
    m_Linear = new GUI::cGUILayoutLinear;
    m_Linear->SetOrientation(0);
    m_Linear->SetVAlign(GUI::LayoutAlign_Centre);
    m_Linear->SetHAlign(GUI::LayoutAlign_Centre);
    m_Linear->m_Padding = m_Padding;
    m_Linear->m_FillParent = false;
    auto* params = new GUI::cGUILayoutParam;
    params->m_Weight = 1.0f;
    m_Linear->SetParams(params, true);
    // AreaId lies above every entry index, so OnComponentEvent ignores events from this component.
    m_AreaComponent = new cGUIAreaLayoutComponent(&m_Group, m_CurrentMovie,
                                                  Qo::PureString("Root.ButtonSet.Area"), AreaId, m_Linear);
    // The area is activated by SetupButtons, after the row has been filled.
    m_AreaComponent->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    m_Group.Initialize();

    if (GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->IsXOSwitch()) {
        // The confirm and cancel images trade places with the buttons they stand for.
        cGUIQOTexture zero;
        // A third texture is needed because slot 0 is destroyed before it takes the image of slot
        // 1.
        zero.Create(m_Textures[0]);
        m_Textures[0].Destroy();
        m_Textures[0].Create(m_Textures[1]);
        m_Textures[1].Destroy();
        m_Textures[1].Create(zero);
        // Size and set flag travel with the image, as SetupButtons looks up all three by slot.
        // Entries keep their slot numbers, so the callback's values do not change with the swap.
        const float size = m_IconSizes[0];
        m_IconSizes[0] = m_IconSizes[1];
        m_IconSizes[1] = size;
        const bool set = m_SlotSet[0];
        m_SlotSet[0] = m_SlotSet[1];
        m_SlotSet[1] = set;
    }
}

void cButtonLayer::Upload(Qo::UploadRepository& repository) {
    for (int i = 0; i < ImageSlots; ++i)
        if (m_SlotSet[i])
            m_Textures[i].Upload(repository);
}

void cButtonLayer::PostInitialize() {
    m_State = State_Inactive;
    for (int i = 0; i < ImageSlots; ++i)
        if (m_SlotSet[i])
            m_Textures[i].Upload();
    m_Orientation = GUI::gGUI.m_Orientation;
    // Both orientation movies are prepared here because Activate may later switch to either one.
    if (m_SupportOrientation) {
        if (m_LandscapeMovie)
            m_LandscapeMovie->PostInitialize();
        if (m_PortraitMovie)
            m_PortraitMovie->PostInitialize();
    } else if (m_CurrentMovie) {
        m_CurrentMovie->PostInitialize();
    }
    m_Group.PostInitialize();
    // A set handed over before this point is forgotten, so ChangeButtons has to come after
    // PostInitialize.
    m_Set = nullptr;
    SetupNodes();
}

// Binds the nodes to the current movie, and so must run again whenever m_CurrentMovie is switched
// to another one.
void cButtonLayer::SetupNodes() {
    m_Anim.Set(m_CurrentMovie, Qo::PureString("Root.Anim"));
    m_Background.Set(m_CurrentMovie, Qo::PureString("Root.ButtonBackground"));
    m_AreaNode.Set(m_CurrentMovie, Qo::PureString("Root.ButtonSet.Area"));
}

// A movie without the animation node counts as finished, so the states that wait for a clip go on
// at the next Process.
bool cButtonLayer::AnimRunning() const {
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    return anim != nullptr && anim->m_Playing;
}

void cButtonLayer::PlayAnim(const char* clip) {
    cGameGUIQOAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    if (anim == nullptr || anim->m_Animation == nullptr)
        return;
    const int i = anim->m_Animation->findClipIndexByName(Qo::PureString(clip));
    if (i < 0)
        return;
    anim->ActivateClip(i);
    // The clip must end by itself: Appearing and Disappearing last until m_Playing drops.
    anim->m_Loop = false;
    anim->m_Playing = true;
}

// A missing set or a negative count gives 0, and a count of 6 gives 4, so the result can index
// m_Buttons and m_Entries.
int cButtonLayer::EntryCount() const {
    if (m_Set == nullptr || m_Set->m_Count <= 0)
        return 0;
    return m_Set->m_Count > MaxButtons ? int(MaxButtons) : int(m_Set->m_Count);
}

// Fills the bar from m_Set. Process calls Deactivated on the group first and Activate after it.
// With no set, the bar ends up with no touch handlers, no background and a shown count of 0.
void cButtonLayer::SetupButtons() {
    m_TouchHandler.m_Handlers.removeAll();
    m_ShownCount = 0;
    if (m_Background.IsValid())
        m_Background.Hide();
    if (m_Set == nullptr)
        return;
    m_Linear->m_Objects.removeAll();
    const int count = EntryCount();
    if (m_Set->m_Count > MaxButtons)
        KELGUILogWarning("button layer: a set of %n buttons shows the first 4", int(m_Set->m_Count));
    for (int i = 0; i < count; ++i) {
        const sButtonEntry& entry = m_Set->m_Entries[i];
        // The set stays in the screen's hands and may be edited there, so ChangeButtons compares
        // against this copy of what was displayed.
        sShownEntry& shown = m_Shown[m_ShownCount++];
        shown.m_Button = entry.m_Button;
        // Limits the length to the caption field: -3 becomes 0 and 80 becomes 64.
        const int length = entry.m_CaptionLength < 0 ? 0
                           : entry.m_CaptionLength > cGUIShortcutButton::CaptionLength
                               ? int(cGUIShortcutButton::CaptionLength)
                               : int(entry.m_CaptionLength);
        shown.m_CaptionLength = length;
        std::memcpy(shown.m_Caption, entry.m_Caption, sizeof shown.m_Caption);
        const bool valid = ValidSlot(entry.m_Button);
        if (!valid)
            KELGUILogWarning("button layer: entry %n names image slot %n, outside 0-7; no image", i,
                             int(entry.m_Button));
        cGUIShortcutButton* button = m_Buttons[i];
        // A refused or unconfigured slot still gives a button, with its caption alone.
        const cGUIQOTexture* texture =
            entry.m_NoIcon || !valid || !m_SlotSet[entry.m_Button] ? nullptr : &m_Textures[entry.m_Button];
        button->Setup(texture, Qo::PureString(entry.m_Caption, length),
                      valid ? m_IconSizes[entry.m_Button] : 0.0f, entry.m_Touchable);
        m_Linear->AddObject(&button->m_Layout);
        button->Activate();
        if (entry.m_Touchable)
            button->AddTo(&m_TouchHandler);
    }
    // Comes after the loop because the buttons measure themselves in Activate, and the row's
    // measured size is read for the background just below.
    m_AreaComponent->Activate();
    if (m_Background.IsValid()) {
        m_Background.Show();
        // A measured size of 300 by 60 gives b = 1.5 and c = 0.3: the inner border runs from -1.5
        // to 1.5 across, the outer one from -1.8 to 1.8.
        const float b = float(m_Linear->m_MeasuredSize.m_Width) / 200.0f;
        const float c = float(m_Linear->m_MeasuredSize.m_Height) / 200.0f;
        m_Background.SetBorder(m_Background.m_Node, Qo::Point2_float{-0.3f - b, -0.1f - c},
                               Qo::Point2_float{-b, -c}, Qo::Point2_float{b, c},
                               Qo::Point2_float{b + 0.3f, c + 0.1f}, 0);
    }
}

void cButtonLayer::ChangeButtons(cButtonSet* set, const cGUIQOMovieNodeOwner* area) {
    m_Set = set;
    if (m_UseDynamicArea) {
        if (area != nullptr && area->IsValid())
            m_AreaComponent->SetArea(*area);
        else
            m_AreaComponent->SetArea(m_AreaNode);
    }
    // In the other states storing the set is enough: Requested and Changing both reach
    // SetupButtons later, which reads whatever m_Set holds by then.
    if (m_State != State_Appearing && m_State != State_Shown)
        return;
    bool same = set != nullptr && EntryCount() == m_ShownCount;
    for (int i = 0; same && i < m_ShownCount; ++i) {
        const sButtonEntry& entry = set->m_Entries[i];
        const sShownEntry& shown = m_Shown[i];
        // Whether a button takes touches or shows its icon is not compared.
        same = int(entry.m_Button) == shown.m_Button && entry.m_CaptionLength == shown.m_CaptionLength &&
               std::memcmp(entry.m_Caption, shown.m_Caption, sizeof shown.m_Caption) == 0;
    }
    // No set and nothing on display is no change; no set with buttons still showing goes on to
    // empty the bar.
    if (set == nullptr && m_ShownCount == 0)
        same = true;
    if (same)
        return;
    // This just starts the change. Process waits until the group is no longer processing, then
    // rebuilds the buttons.
    m_Group.Deactivate();
    m_State = State_Changing;
}

void cButtonLayer::OnComponentEvent(int kind, int id) {
    // The id is an index into the set's entries, while the callback receives the entry's image
    // slot: a click on entry 0 with slot 5 reports 5.
    if (m_Set == nullptr || id < 0 || id >= EntryCount())
        return;
    if (m_Set->m_Callback.hasFunction())
        m_Set->m_Callback(kind, m_Set->m_Entries[id].m_Button);
}

// Picks the movie and leaves the showing to Process. A call in any state but Inactive does
// nothing, so a bar that is still closing must finish first.
void cButtonLayer::Activate(unsigned int) {
    if (m_State != State_Inactive)
        return;
    m_Orientation = GUI::gGUI.m_Orientation;
    if (m_SupportOrientation) {
        const bool portrait = m_Orientation == 1 || m_Orientation == 3;
        const Qo::SharedPointer<cGUIQOMovie>& wanted = portrait ? m_PortraitMovie : m_LandscapeMovie;
        if (wanted.get() != m_CurrentMovie.get()) {
            if (MovieShown())
                m_CurrentMovie->Hide();
            m_CurrentMovie = wanted;
            SetupNodes();
            for (int i = 0; i < m_Group.GetComponentCount(); ++i) {
                // The cast relies on every component in m_Group deriving from cBasicGUIComponent,
                // which anything added to the group must keep to.
                auto* component = static_cast<cBasicGUIComponent*>(m_Group.m_Components[i]);
                if (component->AutoHandleMovieChange())
                    component->SetMovie(m_CurrentMovie);
            }
        }
    }
    // NoMovie has no step in Process: the layer counts as active but stays there until Deactivate.
    m_State = m_CurrentMovie ? State_Requested : State_NoMovie;
}

void cButtonLayer::Deactivate(unsigned int) {
    switch (m_State) {
    case State_Inactive:
    case State_Disappearing:
        return;
    case State_NoMovie:
        m_State = State_Closing;
        return;
    default:
        break;
    }
    // A visible bar slides out first. One that was requested but not yet shown has nothing to
    // animate and closes at the next Process.
    if (MovieShown()) {
        m_Group.Deactivate();
        PlayAnim("out");
        m_State = State_Disappearing;
    } else {
        m_State = State_Closing;
    }
}

// The set pointer is dropped so that the screen may free the set. For an orientation change it is
// kept, since ChangeOrientation needs it to bring the bar back.
void cButtonLayer::FinishClosing() {
    m_State = State_Inactive;
    if (m_OrientationPending)
        m_OrientationPending = false;
    else
        m_Set = nullptr;
}

void cButtonLayer::Process(float dt) {
    // The movie advances before the states are checked, so the end of a clip is noticed in the
    // same call.
    if (MovieShown()) {
        m_CurrentMovie->Process(dt);
        m_Group.Update(dt);
        m_TouchHandler.Update(dt);
    }
    switch (m_State) {
    case State_Requested:
        // Stays in Requested until the display has finished turning, then shows the bar.
        if (GUI::gGUI.m_OrientationChanging)
            break;
        m_State = State_Appearing;
        m_CurrentMovie->Show();
        // Clears leftovers from the previous showing before the buttons are filled again.
        m_Group.Deactivated();
        SetupButtons();
        PlayAnim("in");
        if (cGUIQOModelNode* root =
                cGUIQOMovieNode::AsModelNode(m_CurrentMovie->GetNode(Qo::PureString("Root"))))
            root->ValidateWorldMatrix();
        m_Group.Activate();
        break;
    case State_Appearing:
        if (!AnimRunning())
            m_State = State_Shown;
        break;
    case State_Changing:
        // The old buttons finish first, then the new ones replace them without a slide, so the
        // state goes straight to Shown.
        if (!m_Group.IsProcessing()) {
            m_Group.Deactivated();
            SetupButtons();
            m_Group.Activate();
            m_State = State_Shown;
        }
        break;
    case State_Closing:
        FinishClosing();
        break;
    case State_Disappearing:
        if (!AnimRunning()) {
            // The components are reset and the movie hidden only after the "out" clip, which still
            // needs them on screen.
            m_Group.Deactivated();
            if (m_CurrentMovie)
                m_CurrentMovie->Hide();
            FinishClosing();
        }
        break;
    default:
        break;
    }
}

// Prefers the scene's explicit camera, then the active one if its index is valid, then the first.
// The result is null without a scene or cameras.
const Qo::Fp::Camera* cButtonLayer::TouchCamera() const {
    if (m_Scene == nullptr)
        return nullptr;
    if (m_Scene->camera != nullptr)
        return m_Scene->camera;
    const int active = m_Scene->activeCameraIndex;
    if (active >= 0 && active < m_Scene->cameras.getCount())
        return m_Scene->cameras[active];
    return m_Scene->cameras.getCount() > 0 ? m_Scene->cameras[0] : nullptr;
}

bool cButtonLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    const Qo::Fp::Camera* camera = TouchCamera();
    // The event is converted in place, whatever the state, and CheckTouch later reads its ray.
    // Without a camera or host it goes on unconverted.
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    return m_State == State_Shown && m_TouchHandler.OnTouch(event);
}

void cButtonLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    const Qo::Fp::Camera* camera = TouchCamera();
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(gesture, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    if (m_State == State_Shown)
        m_TouchHandler.OnGesture(gesture);
}

void cButtonLayer::PrepareForOrientationChange() {
    if (IsActive() && m_SupportOrientation) {
        // Set before Deactivate because closing ends later, in FinishClosing, which reads the flag
        // to decide whether to keep the set.
        m_OrientationPending = true;
        Deactivate(0);
    }
}

// Closes at once, without the "out" clip. The set is kept for ChangeOrientation, and the released
// movie makes the next Activate bind the nodes and components again.
void cButtonLayer::BeReadyForOrientationChangeNow() {
    if (!m_SupportOrientation)
        return;
    m_Group.Deactivated();
    if (MovieShown())
        m_CurrentMovie->Hide();
    m_CurrentMovie = Qo::SharedPointer<cGUIQOMovie>();
    m_State = State_Inactive;
}

// The argument is not used: Activate reads the orientation from gGUI, which must already hold the
// new value.
void cButtonLayer::ChangeOrientation(int) {
    if (m_SupportOrientation && m_Set != nullptr)
        Activate(0);
}
