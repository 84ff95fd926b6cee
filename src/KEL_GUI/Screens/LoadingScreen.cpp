/*
 * Keeps the next flow object while picture and tips are on show, and hands it over from OnUpdate
 * as soon as nothing stands in the way. Activate prepares the skin and the picture,
 * StartActivation shuffles the tips and starts the animations. After a table was handed over,
 * OnUpdate no longer looks at m_Pending but follows the change: if that ends while this screen is
 * still being updated, it counts as failed. Deactivated then resets the state of the load, so the
 * screen can be used again.
 */
#include "KEL_GUI/Screens/LoadingScreen.h"

#include "App/Applet.h"
#include "App/GameObject.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUI.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Random.h"
#include "Qo/Texture.h"
#include "ZIvozo/MOK/GameFlowObject_Table.h"

QO_RTI_DEFINE(cLoadingScreen, "cLoadingScreen");

namespace {

const char* const kDefaultPicture = "loading.qot";
enum { kFailureKind = 1, kFailurePriority = 1 };

// Without a frame object nothing counts as changing, so the hand-over is not held up.
bool FlowChanging() {
    return Seams::current.guiFrame != nullptr && Seams::current.guiFrame->flowChangeRunning();
}

} // namespace

cLoadingScreen::cLoadingScreen() {}

// The pending object is deleted here if it was not handed over; OnUpdate clears the pointer before
// it gives the object away.
cLoadingScreen::~cLoadingScreen() {
    PlatformLib::CancelProcess(m_FailureBox);
    delete m_Pending;
    delete m_Texture;
}

// Setting the same object again keeps it. Setting null destroys the one that waits.
void cLoadingScreen::SetGFObject(GameFlowObject* object) {
    if (m_Pending != nullptr && m_Pending != object)
        delete m_Pending;
    m_Pending = object;
}

void cLoadingScreen::OnInitialize(Qo::LoadRepository&) {
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_Tip = new cDynamicTextComponent(m_ComponentGroup, movie, Qo::PureString("Root.Panel.Tip"), Id_Tip);
    cGUIQOMovieNodeOwner loading;
    loading.Set(movie, Qo::PureString("Root.Panel.Loading"));
    // The blinking label is made when no title key is set and the movie has the node; the owner
    // above serves just to find that out.
    if (m_TitleKey.getLength() == 0 && loading.IsValid()) {
        cBlinkingLabelComponent::sDescriptor blink{0.5f, 1.0f, 2.0f};
        new cBlinkingLabelComponent(m_ComponentGroup, movie, Qo::PureString("Root.Panel.Loading"), blink,
                                    Id_Loading);
    }
    // Left open by the design: more tips than the order holds keep the first ones.
    if (m_Tips.getCount() > MaxTips) {
        KELGUILogWarning("loading screen: %n tips, only the first 64 are shown", m_Tips.getCount());
        // Removing from the end keeps the indices of the first 64 tips, which m_TipOrder refers
        // to.
        while (m_Tips.getCount() > MaxTips)
            m_Tips.removeAt(m_Tips.getCount() - 1);
    }
    BindNodes();
}

void cLoadingScreen::SetupNodes() {
    BindNodes();
}

void cLoadingScreen::BindNodes() {
    if (m_Screen == nullptr)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_Panel.Set(movie, Qo::PureString("Root.Panel"));
    m_Logo.Set(movie, Qo::PureString("Root.Panel.Logo"));
    m_Anim.Set(movie, Qo::PureString("Root.Anim"));
    m_AnimPanel.Set(movie, Qo::PureString("Root.AnimPanel"));
    m_LoadingBG.Set(movie, Qo::PureString("Root.Panel.LoadingBG"));
    m_LoadingTextBG.Set(movie, Qo::PureString("Root.Panel.LoadingTextBG"));
    m_InfoBar.Set(movie, Qo::PureString("Root.Panel.InfoBar"));
}

// Asks for the table's skin early, because OnUpdate holds the flow object back until that skin is
// prepared.
void cLoadingScreen::Activate(int flags) {
    cDelayedActivationScreen::Activate(flags);
    DeactivateButtonLayer();
    ActivateGUISkin(gActiveTableID);
    LoadPicture();
    const bool limited = gApplet.IsLimitedDevice();
    // With a LoadingBG node a limited device loses both backgrounds and the logo but keeps the
    // info bar. A movie without that node shows or hides the whole panel instead.
    if (m_LoadingBG.IsValid()) {
        if (limited) {
            m_LoadingBG.Hide();
            if (m_LoadingTextBG.IsValid())
                m_LoadingTextBG.Hide();
            if (m_InfoBar.IsValid())
                m_InfoBar.Show();
            if (m_Logo.IsValid())
                m_Logo.Hide();
        } else {
            m_LoadingBG.Show();
            for (cGUIQOMovieNodeOwner* node : {&m_LoadingTextBG, &m_InfoBar, &m_Logo})
                if (node->IsValid())
                    node->Show();
        }
    } else if (m_Panel.IsValid()) {
        if (limited)
            m_Panel.Hide();
        else
            m_Panel.Show();
    }
}

void cLoadingScreen::LoadPicture() {
    cGUIQOPlaneNode* plane = m_Logo.IsValid() ? m_Logo.AsPlane() : nullptr;
    if (plane == nullptr)
        return;
    Qo::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(gActiveTableID);
    // A base table gives way to its active skin, so the picture comes from the skin's data path.
    if (info && info->IsBaseTable()) {
        Qo::SharedPointer<cTableInfoBase> skin = info->GetActiveSkin();
        if (skin)
            info = skin;
    }
    // A limited device gets the default texture, and so does a table that is not known; no picture
    // is read for either.
    if (!info || gApplet.IsLimitedDevice()) {
        plane->SetDefaultTexture(true);
        return;
    }
    delete m_Texture;
    m_Texture = nullptr;
    Qo::String path;
    const Qo::PureString picture = m_Picture.getLength() > 0 ? static_cast<const Qo::PureString&>(m_Picture)
                                                             : Qo::PureString(kDefaultPicture);
    // No separator is put between the data path and "meta/", so the path has to bring its own.
    path.format(Qo::PureString("%nmeta/%n"), info->GetDataPath(), picture);
    // Read through the file system at once: the picture lies inside the table's package.
    Qo::InputStream* stream = Qo::fileSystem != nullptr ? Qo::fileSystem->eopen(path) : nullptr;
    Qo::Texture* texture = stream ? Qo::BitmapLoader::sloadTexture(*stream, nullptr, nullptr) : nullptr;
    // The stream is closed whether or not a texture came out of it.
    if (stream)
        Qo::fileSystem->close(*stream);
    if (texture == nullptr) {
        KELGUILogWarning("loading screen: no picture %n", static_cast<const Qo::PureString&>(path));
        plane->SetDefaultTexture(true);
        return;
    }
    // Holds a reference of its own while the texture goes to the repository and to m_Texture.
    Qo::SharedPointer<Qo::Texture> hold(texture);
    texture->name = path;
    m_Texture = new cGUIQOTexture;
    m_Texture->m_RepositoryIndex = Qo::bitmapRepository.add(*texture, true);
    m_Texture->m_Texture = texture;
    m_Texture->Upload();
    plane->SetTexture(m_Texture);
}

// Draws a new tip order on each activation and shows the first tip at once, before the animations
// start.
void cLoadingScreen::StartActivation() {
    HideTitle(true);
    SetTitle(Qo::PureUcs2(), 0);
    // Each tip once, in a random order, before any repeats.
    const int n = m_Tips.getCount() < MaxTips ? m_Tips.getCount() : int(MaxTips);
    // A byte is enough for an index, since at most 64 tips are taken.
    uint8_t remaining[MaxTips];
    for (int i = 0; i < n; ++i)
        remaining[i] = uint8_t(i);
    int left = n;
    m_TipCount = 0;
    while (left > 0) {
        const int pick = int(Qo::fastRandom.getU16(uint16_t(left - 1)));
        m_TipOrder[m_TipCount++] = remaining[pick];
        // The last open entry fills the gap, so no tip is drawn twice. From 0, 1, 2, 3 with pick
        // 1, tip 1 goes into the order and 0, 3, 2 remain.
        remaining[pick] = remaining[--left];
    }
    m_NextTip = 0;
    SetNextTip();
    OnStartLoad();
    PlayAnims("in");
    m_LoadedEvent.Start(false);
}

void cLoadingScreen::SetNextTip() {
    // Counts updates and not seconds: OnUpdate counts 480 down to 1 in 479 updates and asks for
    // the next tip on the 480th, about eight seconds at 60 updates a second. It is set even
    // without tips, so the call is not repeated on each update.
    m_Countdown = TipUpdates;
    // Left open by the design: without tips nothing is shown.
    if (m_TipCount == 0 || m_Tip == nullptr)
        return;
    const int index = m_TipOrder[m_NextTip];
    m_Tip->SetText(KELWidgets::Text(static_cast<const Qo::PureString&>(m_Tips[index])));
    // After the last tip the same random order starts over; it is not shuffled again.
    m_NextTip = m_NextTip + 1 < m_TipCount ? m_NextTip + 1 : 0;
}

void cLoadingScreen::PlayAnims(const char* clip) {
    for (cGUIQOMovieNodeOwner* node : {&m_Anim, &m_AnimPanel}) {
        cGameGUIQOAnim* anim = KELWidgets::AnimOf(*node);
        KELWidgets::PlayClip(anim, KELWidgets::ClipIndex(anim, clip));
    }
}

// The wait ends with the first of the two animations to finish. If either node is missing there is
// no wait at all.
bool cLoadingScreen::AnimsDone() const {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    cGameGUIQOAnim* panel = KELWidgets::AnimOf(m_AnimPanel);
    if (anim == nullptr || panel == nullptr)
        return true;
    return KELWidgets::Finished(anim) || KELWidgets::Finished(panel);
}

bool cLoadingScreen::OnActivate(float) {
    return AnimsDone();
}

bool cLoadingScreen::OnDeactivate(float) {
    return AnimsDone();
}

// The tips keep turning in whatever state the load is, also while the failure box is up.
void cLoadingScreen::OnUpdate(float dt) {
    m_LoadedEvent.Advance(dt);
    if (m_Countdown > 1)
        --m_Countdown;
    else
        SetNextTip();
    // Once a table was handed over or the box is up, nothing else is handed over; an object set
    // meanwhile stays in m_Pending.
    if (m_ChangeRequested || m_FailureBox) {
        FollowChange();
        return;
    }
    if (m_Pending == nullptr || FlowChanging() || !isGuiSkinChangePrepared())
        return;
    gTableInfoHolder.HandleTableIconsForLimitedDevice();
    // The kind has to be found out before the hand-over, because afterwards the object no longer
    // belongs to this screen.
    m_PendingWasTable = dynamic_cast<GameFlowObject_Table*>(m_Pending) != nullptr;
    GameFlowObject* object = m_Pending;
    // Cleared before the call, so neither the destructor nor SetGFObject can delete an object that
    // was given away.
    m_Pending = nullptr;
    // Only a table's failure is followed: what to return to when the way back from a table
    // fails is not defined.
    m_ChangeRequested = m_PendingWasTable;
    GetScreenServices().ChangeFlowTo(object);
}

// Called on each update after the hand-over and works in two steps: first it waits for the change
// to end and opens the box, then it waits for the answer.
void cLoadingScreen::FollowChange() {
    if (m_ChangeRequested) {
        if (FlowChanging())
            return;
        // Cleared so that the box is opened once; from now on m_FailureBox brings OnUpdate back
        // here.
        m_ChangeRequested = false;
        KELGUILogWarning("loading screen: the table cannot be loaded; back to the collection");
        m_FailureBox =
            new cGUIMsgBoxProcess(Qo::PureString("TABLE_LOAD_FAILED"), kFailureKind, kFailurePriority, 0);
        // The callback is empty because the answer is read from the box's instance below.
        m_FailureBox->AddFunction(Qo::PureString("MBOK"), 0, cGUIMsgBoxProcess::Callback());
        return;
    }
    // Answered, or refused by a channel that does not run.
    const cGUIDefaultMsgBoxInstance* box = m_FailureBox->GetInstance();
    // Keeps waiting while the box is open or has no result yet.
    if (box->m_Open || box->m_Result == cGUIMsgBoxInstance::kResultNone)
        return;
    m_FailureBox = nullptr;
    if (cKELScreenLayer* layer = GetLayer())
        layer->NavToEntryPoint(Qo::PureString("CollectionScreen"), 0, 0);
}

void cLoadingScreen::Deactivate(int flags) {
    // The flags are kept so that a turn of the device does not send the enter event again.
    cDelayedActivationScreen::Deactivate(flags);
    PlayAnims("out");
}

void cLoadingScreen::Deactivated() {
    cDelayedActivationScreen::Deactivated();
    m_ChangeRequested = false;
    PlatformLib::CancelProcess(m_FailureBox);
    // The plane has to let go of the picture before m_Texture is deleted.
    if (cGUIQOPlaneNode* plane = m_Logo.IsValid() ? m_Logo.AsPlane() : nullptr)
        plane->SetDefaultTexture(true);
    delete m_Texture;
    m_Texture = nullptr;
    OnLoadEnd();
    // Reported for a table alone; the way back to the menus ends without it.
    if (m_PendingWasTable)
        m_LoadedEvent.Finished();
    m_PendingWasTable = false;
    // The frames of the load do not count in the frame-rate window of what follows.
    GetScreenServices().FlushMetrics();
}

void cLoadingScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenWithTableNameEvent event(m_Screen->GetName());
    event.Trigger();
}
