/*
 * Runs four buttons that sit in the played table's own GUI model and turns their events into bits
 * of the game's pressed mask. Initialize and PostInitialize create the buttons, load the pictures
 * and route the group's events to OnComponentEvent. Activate then binds the buttons to the current
 * table, registers the key handler, shows the cursor and sets the controller's touchDisabled;
 * Deactivate or Destroy takes this back. m_Active pairs the two sides, so a repeated call changes
 * nothing.
 */
#include "KEL_GUI/Layers/OpMenuModeLayer.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "KEL_GUI/Layers/InGameTable.h"
#include "Qo/Model.h"
#include "Table/PlayTable.h"

QO_RTI_DEFINE(cOpMenuIconButton, "cOpMenuIconButton");
QO_GUI_LAYER_RTI_DEFINE(cOpMenuModeLayer, "cOpMenuModeLayer");

// The first value is the id that OnComponentEvent receives and BitOf turns into a bit; the names
// are looked up in the table's model. Ids are not row numbers: the confirm button is row 2 with id
// 0, and Activate picks buttons by row.
const cOpMenuModeLayer::sButtonDesc cOpMenuModeLayer::s_Buttons[ButtonCount] = {
    {6, "icon_left", "icon_left_select", "rectangle_icon_left"},
    {5, "icon_right", "icon_right_select", "rectangle_icon_right"},
    {0, "icon_ok", "icon_ok_select", "rectangle_icon_ok"},
    {2, "icon_cancel", "icon_cancel_select", "rectangle_icon_cancel"},
};

cOpMenuModeLayer::cOpMenuModeLayer() : cVAVOZILayer(Qo::PureString("OpMenuLayer")) {}

cOpMenuModeLayer::~cOpMenuModeLayer() {
    // The host's dispatcher keeps a pointer to m_KeyHandler, a member of this layer, which must
    // not stay there after the layer is gone.
    RemoveKeyHandler();
}

void cOpMenuModeLayer::Initialize(Qo::LoadRepository&, cGraphicsLib*) {
    for (int i = 0; i < ButtonCount; ++i) {
        m_ButtonsByIndex[i] = new cOpMenuIconButton(&m_Group, s_Buttons[i].id);
        m_TouchHandler.AddEventHandler(&m_ButtonsByIndex[i]->m_TouchNode);
    }
    m_OkTexture.Create(Qo::PureString("gui_icon_ok.qot"), true);
    m_CancelTexture.Create(Qo::PureString("gui_icon_cancel.qot"), true);
    m_Group.Initialize();
}

void cOpMenuModeLayer::PostInitialize() {
    m_OkTexture.Upload();
    m_CancelTexture.Upload();
    m_KeyHandler.m_Id = KeyHandlerId;
    // The layer's priority is read once here, so a later change of it does not reach the key
    // handler. It has to fit a signed char, -128 to 127.
    m_KeyHandler.m_Priority = (signed char)GetPriority();
    m_Active = false;
    m_Group.PostInitialize();
    m_Group.SetEventReceiver(
        Qo::DelegateBaseVoid2<int, int>::create<cOpMenuModeLayer, &cOpMenuModeLayer::OnComponentEvent>(
            *this));
}

// Harmless when the handler is not registered. Walking from the end keeps the indexes still to be
// visited valid after a removeAt, and takes out duplicates too.
void cOpMenuModeLayer::RemoveKeyHandler() {
    if (GUI::gGUI.m_Host == nullptr)
        return;
    if (GUI::cGUIKeyboardEventDispatcher* root = GUI::gGUI.m_Host->GetKeyEventHandlersRoot()) {
        for (int i = root->m_Handlers.getCount() - 1; i >= 0; --i)
            if (root->m_Handlers[i] == &m_KeyHandler)
                root->m_Handlers.removeAt(i);
    }
}

void cOpMenuModeLayer::Activate(int) {
    if (m_Active)
        return;
    if (GUI::gGUI.m_Host != nullptr) {
        if (GUI::cGUIKeyboardEventDispatcher* root = GUI::gGUI.m_Host->GetKeyEventHandlersRoot()) {
            // Removing first keeps the handler from being listed twice.
            RemoveKeyHandler();
            root->AddHandler(&m_KeyHandler, true);
        }
    }
    controller.touchDisabled = 1;
    gApplet.ShowCursor();
    m_Active = true;
    PlayTable* table = InGameTable::Played(false);
    // Bound again at each activation, since the table may not be the one of last time. Without a
    // table the buttons are bound to nothing.
    BindToModel(table != nullptr ? &table->tableGuiModel : nullptr);
    // Swapped confirm and cancel keys swap the pictures; the buttons keep their bits.
    const bool swap = GUI::gGUI.m_Host != nullptr && GUI::gGUI.m_Host->IsXOSwitch();
    m_ButtonsByIndex[2]->ChangeTexture(swap ? m_CancelTexture : m_OkTexture);
    m_ButtonsByIndex[3]->ChangeTexture(swap ? m_OkTexture : m_CancelTexture);
    m_Group.Activate();
}

// A null model gives every button three null spaces, which also replaces pointers into a model
// bound earlier.
void cOpMenuModeLayer::BindToModel(Qo::Fp::Model* model) {
    for (int i = 0; i < ButtonCount; ++i) {
        Qo::Fp::Space* icon = nullptr;
        Qo::Fp::Space* select = nullptr;
        Qo::Fp::Space* rectangle = nullptr;
        if (model != nullptr) {
            icon = model->findSpaceByName(Qo::PureString(s_Buttons[i].icon));
            select = model->findSpaceByName(Qo::PureString(s_Buttons[i].select));
            rectangle = model->findSpaceByName(Qo::PureString(s_Buttons[i].rectangle));
        }
        m_ButtonsByIndex[i]->BindToSpace(icon, select, rectangle);
    }
}

void cOpMenuModeLayer::Deactivate(int) {
    if (!m_Active)
        return;
    RemoveKeyHandler();
    gApplet.HideCursor();
    m_Active = false;
    m_Group.Deactivate();
    m_Group.Deactivated();
    controller.enableTouch();
}

void cOpMenuModeLayer::Destroy() {
    // The layer may be destroyed while still active, so the cursor, touch and key handler are
    // given back here as well. Clearing m_Active makes a later Deactivate do nothing, while the
    // textures are released in either case.
    if (m_Active) {
        m_Group.Deactivated();
        controller.enableTouch();
        gApplet.HideCursor();
        RemoveKeyHandler();
        m_Active = false;
    }
    m_OkTexture.Destroy();
    m_CancelTexture.Destroy();
}

void cOpMenuModeLayer::Process(float dt) {
    m_TouchHandler.Update(dt);
    m_Group.Update(dt);
}

bool cOpMenuModeLayer::OnTouchEvent(GUI::sTouchEventData& event) {
    PlayTable* table = InGameTable::Played(false);
    // The buttons lie in the table's 3D scene, so a screen touch is first converted through the
    // table camera and the display size. The event is changed in place; one already flagged as a
    // ray is left alone, and without a table or host it goes on unconverted.
    if (table != nullptr && GUI::gGUI.m_Host != nullptr && (event.flags & GUI::TouchFlag_Ray) == 0)
        GUI::cGUIInput::ConvertTouchTo(event, table->tableCamera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    return m_TouchHandler.OnTouch(event);
}

void cOpMenuModeLayer::OnGestureEvent(GUI::sGestureData& gesture) {
    PlayTable* table = InGameTable::Played(false);
    // Gestures need the same conversion as touches, so that both hit the buttons at the same
    // place.
    if (table != nullptr && GUI::gGUI.m_Host != nullptr && (gesture.flags & GUI::GestureFlag_Ray) == 0)
        GUI::cGUIInput::ConvertTouchTo(gesture, table->tableCamera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
    m_TouchHandler.OnGesture(gesture);
}

void cOpMenuModeLayer::OnComponentEvent(int kind, int id) {
    if (kind != 0)
        return;
    // The bit is added with OR, so buttons with ids 0 and 5 pressed together both count and bits
    // set elsewhere survive. Nothing in this layer clears them.
    InGameTable::Node(false)->pressed |= BitOf(id);
}
