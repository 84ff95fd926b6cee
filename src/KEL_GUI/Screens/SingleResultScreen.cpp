/*
 * Runs the screen after a single game: it counts up the scores, shows a leaderboard excerpt, and
 * offers a restart, the leaderboards, the main menu and publishing. OnGameEnd hands over the
 * finishing process and the table, and StartActivation then either prepares a new result or
 * restores the one already shown. For a new result OnUpdate waits until the process is finished,
 * lets SetupEvents queue the counting lines, the place change and the story to publish, and from
 * then on drives the event handler. Confirm or a touch skips the counting while it runs. Leaving
 * the screen releases the textures, the promotion and the catalogue handler.
 */
#include "KEL_GUI/Screens/SingleResultScreen.h"

#include "App/Applet.h"
#include "App/FinishSingleGameProcess.h"
#include "App/PlatformUtilities.h"
#include "App/SmallProcesses.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/Layout/GUILayout.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "KEL_GUI/GUIButtons.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Layers/KELScreenLayer.h"
#include "KEL_GUI/MsgBox/GUIMsgBoxProcess.h"

QO_RTI_DEFINE(cSingleResultScreen, "cSingleResultScreen");

namespace {

// The rating question: a notice-kind box of priority 1.
enum { kRateKind = 0, kRatePriority = 1 };
// Pad codes the screen takes.
enum { kConfirm = 0, kBack = 1, kLeaderboards = 2, kPublish = 3, kSystemBack = 12 };
// Touches that skip the counting: a tap, or a release after a drag.
enum { kGestureRelease = 9 };

// Used to probe for nodes that some movies lack, so that no component is made for them.
bool Exists(const Qo::SharedPointer<cGUIQOMovie>& movie, const char* path) {
    cGUIQOMovieNodeOwner probe;
    probe.Set(movie, Qo::PureString(path));
    return probe.IsValid();
}

struct sLabel {
    int id;
    const char* node;
};
// Nodes and ids of the labels that OnInitialize creates in one go; labels for optional nodes are
// made separately there.
const sLabel kLabels[] = {
    {cSingleResultScreen::Id_Score, "Root.Panel.Score"},
    {cSingleResultScreen::Id_DisabledMsg, "Root.Panel.DisabledMsg"},
    {cSingleResultScreen::Id_TableName, "Root.Panel.TableName"},
    {cSingleResultScreen::Id_TableTopScore, "Root.Panel.TableTopScore"},
    {cSingleResultScreen::Id_SumScore, "Root.Panel.SumScore"},
    {cSingleResultScreen::Id_OtherTables, "Root.Panel.OtherTables"},
    {cSingleResultScreen::Id_OtherTablesScore, "Root.Panel.OtherTablesScore"},
    {cSingleResultScreen::Id_SuperScore, "Root.Panel.SuperScore"},
    {cSingleResultScreen::Id_SuperScoreScore, "Root.Panel.SuperScoreScore"},
    {cSingleResultScreen::Id_SuperScore2, "Root.Panel.SuperScore2"},
    {cSingleResultScreen::Id_SuperScore2Score, "Root.Panel.SuperScore2Score"},
    {cSingleResultScreen::Id_FriendsSuperScore, "Root.Panel.FriendsSuperScore"},
    {cSingleResultScreen::Id_FriendsSuperScoreScore, "Root.Panel.FriendsSuperScoreScore"},
    {cSingleResultScreen::Id_OwnedTables, "Root.Panel.OwnedTables"},
    {cSingleResultScreen::Id_OwnedTablesScore, "Root.Panel.OwnedTablesScore"},
    {cSingleResultScreen::Id_WizardScore, "Root.Panel.WizardScore"},
    {cSingleResultScreen::Id_WizardScoreScore, "Root.Panel.WizardScoreScore"},
    {cSingleResultScreen::Id_ListBoxTitle, "Root.Panel.ListBox.Title"},
};

// Null when the group, the component or the label type is not there. SetLabel accepts null, so an
// absent label needs no test by its callers.
cSimpleLabelComponent* LabelOf(GUI::cGUIComponentGroup* group, int id) {
    return group != nullptr ? dynamic_cast<cSimpleLabelComponent*>(group->GetComponent(id, nullptr))
                            : nullptr;
}

// The node is shown even for an empty text, so a cleared label stays visible but blank. Colours
// are set on each call, which takes back the highlight of an earlier record message.
void SetLabel(cSimpleLabelComponent* label, const Qo::PureUcs2& text, bool highlight) {
    if (label == nullptr)
        return;
    label->m_NodeOwner.Show();
    label->SetText(text);
    if (KELWidgets::TextNodeOf(label->m_NodeOwner) != nullptr) {
        if (highlight)
            label->m_NodeOwner.SetSelectionTextColor(false);
        else
            label->m_NodeOwner.SetDefaultTextColor(false);
    }
}

// Covers the components already in the group, so it has to run after all of them have been
// created.
void RegisterTouch(GUI::cGUIComponentGroup* group, GUI::cGUITouchHandler* touch) {
    if (group == nullptr || touch == nullptr)
        return;
    for (int i = 0; i < group->GetComponentCount(); ++i)
        if (auto* nav = dynamic_cast<cBasicNavComponent*>(group->GetComponentByIndex(i, nullptr)))
            nav->AddTo(touch);
}

} // namespace

cSingleResultScreen::cSingleResultScreen() : m_Excerpt(new SingleResultLBDesc) {}

cSingleResultScreen::~cSingleResultScreen() {
    // The handler is bound to this object and must not outlive it. The flag keeps the screen from
    // removing a handler it did not set.
    if (m_CatalogueRegistered)
        GetResultServices().SetCatalogueChangedHandler(Qo::Delegate<void()>());
}

void cSingleResultScreen::OnInitialize(Qo::LoadRepository& repository) {
    cDelayedActivationScreen::OnInitialize(repository);
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    GUI::cGUIComponentGroup* group = m_ComponentGroup;
    for (const sLabel& label : kLabels)
        new cSimpleLabelComponent(group, movie, Qo::PureString(label.node), label.id, false);
    m_Excerpt->m_ShowTop = m_ShowTop;
    // The list shows every excerpt row at once: no cursor, no row-scroll animation (a slide moves
    // the row texts itself), no choosing; the list keys of the menus scroll it.
    cGUIListBox::sDescriptor descriptor;
    descriptor.m_SelectButton = -1;
    descriptor.m_PrevButton = 30;
    descriptor.m_NextButton = 31;
    descriptor.m_Wrap = false;
    descriptor.m_Animated = false;
    descriptor.m_CursorOnlyWhenFocused = true;
    descriptor.m_NoCursor = true;
    // The list box gets a pointer to the same excerpt the screen keeps, so rows the screen fills
    // are the rows the list box shows.
    Qo::SharedPointer<cGUIListBox::cHandlerInterface> source(m_Excerpt.get());
    m_ListBox =
        new cGUIListBox(group, descriptor, source, movie, Qo::PureString("Root.Panel.ListBox"), Id_ListBox);
    if (Exists(movie, "Root.Panel.SuperScoreBoxText"))
        new cSimpleLabelComponent(group, movie, Qo::PureString("Root.Panel.SuperScoreBoxText"),
                                  Id_SuperScoreBoxText, false);
    new cSimpleLabelComponent(group, movie, Qo::PureString("Root.Panel.DisabledWizardScore"),
                              Id_DisabledWizardScore, false);
    new cSimpleLabelComponent(group, movie, Qo::PureString("Root.Panel.DisabledLB"), Id_DisabledLB, false);
    auto* restart = new cButtonSetButton(group, movie, Qo::PureString("Root.Restart"), Id_Restart, 0.05f);
    new cButtonSetButton(group, movie, Qo::PureString("Root.Leaderboards"), Id_Leaderboards, 0.10f);
    new cButtonSetButton(group, movie, Qo::PureString("Root.Home"), Id_Home, 0.15f);
    if (Exists(movie, "Root.Facebook"))
        new cButtonSetButton(group, movie, Qo::PureString("Root.Facebook"), Id_Facebook, 0.20f);
    // The layout collects the buttons present in the group at this point, all but Home. The
    // promotion button is created after this block, which keeps it out of the row.
    if (Exists(movie, "Root.Area")) {
        auto* linear = new GUI::cGUILayoutLinear;
        auto* params = new GUI::cGUILayoutParam;
        params->m_Weight = 1.0f;
        linear->SetParams(params, true);
        for (int i = 0; i < group->GetComponentCount(); ++i) {
            auto* button = dynamic_cast<cButtonSetButton*>(group->GetComponentByIndex(i, nullptr));
            if (button != nullptr && button->m_ID != Id_Home)
                linear->AddObject(&button->m_Layout);
        }
        new cGUIAreaLayoutComponent(group, movie, Qo::PureString("Root.Area"), Id_Area, linear);
    }
    if (Exists(movie, "Root.CrossPromotion")) {
        auto* promotion = new cButtonSetButton(group, movie, Qo::PureString("Root.CrossPromotion"),
                                               Id_CrossPromotion, 0.0f);
        // Without the flag cleared, the button could come up with the screen before there is a
        // promotion; UpdatePromotionButton switches it on and off instead.
        promotion->m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate);
    }
    // Restart takes the focus first: the player who ends a game with the pad plays again with Enter.
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->m_DefaultNode = &restart->m_NavNode;
    RegisterTouch(group, m_TouchHandler);
    m_Events.SetComponentGroup(group);
    m_Events.m_Pause = cResultEventHandler::DefaultPause;
}

void cSingleResultScreen::OnPostInitialize() {
    // There is no table until OnGameEnd. Code that reads m_TableInfo allows for null, with a best
    // score of 0, an empty name or a leaderboard id of -1.
    m_TableInfo = nullptr;
    cDelayedActivationScreen::OnPostInitialize();
}

void cSingleResultScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    m_Icon.Set(m_Screen->m_Movie, Qo::PureString("Root.Panel.Icon"));
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
}

// Has to come before the activation for a new result, which reads the score, the record kind and
// the table icon from what is stored here.
void cSingleResultScreen::OnGameEnd(cVudavivFinishSingleGameProcess* process, TableInfo* info) {
    m_Process = process;
    m_TableInfo = info;
    m_Events.ResetEvents(false);
}

void cSingleResultScreen::Sound(int field) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(field));
}

void cSingleResultScreen::ClearLabel(int id) {
    if (cSimpleLabelComponent* label = LabelOf(m_ComponentGroup, id))
        SetLabel(label, Qo::PureUcs2(), false);
}

void cSingleResultScreen::SetLabelKey(int id, const char* key, bool highlight) {
    SetLabel(LabelOf(m_ComponentGroup, id), KELWidgets::Text(Qo::PureString(key)), highlight);
}

// Reads the profile and not the score counter, so it gives the best score stored at the time of
// the call, or 0 for a table without a profile node.
long long cSingleResultScreen::BestScoreNow() const {
    if (m_TableInfo == nullptr)
        return 0;
    const sTableNodeBase* node = userProfile.tableNode(m_TableInfo->contextId);
    return node != nullptr ? node->bestScore : 0;
}

// NewResultFlags starts a result from nothing: story, excerpt and events are emptied and OnUpdate
// builds them later. With other flags the screen returns to the result it had, so the events are
// restored and the messages set again from the kept excerpt.
void cSingleResultScreen::StartActivation() {
    // A touch that began before this activation can no longer match, so its release does not skip
    // the counting.
    m_GestureTouch = -1;
    cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr;
    if (plane != nullptr) {
        // The plane is given a pointer to the texture holder, which is why the holder is a member
        // and not a local.
        m_IconTexture.m_Texture =
            m_TableInfo != nullptr ? m_TableInfo->icon : Qo::SharedPointer<Qo::Texture>();
        if (m_IconTexture.m_Texture)
            plane->SetTexture(&m_IconTexture);
        else
            plane->SetDefaultTexture(true);
    }
    // Relies on the ids from Id_TableName to Id_WizardScoreScore being consecutive. A label added
    // outside that range is not cleared here.
    for (int id = Id_TableName; id <= Id_WizardScoreScore; ++id)
        ClearLabel(id);
    const cVudavivScoreCounter* counter = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    {
        unsigned short digits[64];
        Qo::StaticUcs2 score(digits, 64);
        getScoreString(counter != nullptr ? counter->gameScore : 0, score);
        Qo::EmbeddedUcs2<128> text;
        text.format(KELWidgets::Text(Qo::PureString("SR_SCORE")), score);
        SetLabel(LabelOf(m_ComponentGroup, Id_Score), text, false);
    }
    SetRecordMessage();
    ClearLabel(Id_SuperScoreBoxText);
    if (m_ActivationFlags == NewResultFlags) {
        // The story has to be reset before SetButtons below, which picks the button set by it;
        // otherwise the last game's story would offer publishing for this one.
        m_Story.m_Kind = -1;
        m_Excerpt->Reset();
        // Makes OnUpdate wait for the process and call SetupEvents once more.
        m_EventsReady = 0;
        m_Events.ResetEvents(false);
    } else {
        m_Events.RestoreEvents();
        SetWizardMessage();
        SetLBTexts();
        ClearLabel(Id_SuperScoreBoxText);
    }
    SetButtons();
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 0);
    if (m_ActivationFlags == NewResultFlags && !gApplet.IsTVDevice())
        RequestRating();
    // The flag lasts until Deactivated, so one activation registers the handler once.
    if (!m_CatalogueRegistered) {
        GetResultServices().SetCatalogueChangedHandler(
            Qo::Delegate<void()>::create<cSingleResultScreen, &cSingleResultScreen::OnPTSEvent>(*this));
        m_CatalogueRegistered = true;
    }
    UpdatePromotionButton();
}

// A mode of 2 or 1 takes the line for its own notice, and a record is announced in mode 0 alone.
// The notices are plain and the records highlighted.
void cSingleResultScreen::SetRecordMessage() {
    const cVudavivScoreCounter* counter = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    const int mode = counter != nullptr ? counter->mode : 0;
    const int kind = m_Process ? m_Process->GetRecordKind() : 0;
    if (mode == 2) {
        SetLabelKey(Id_DisabledMsg, "GAMEOVER_NOT_DEFAULT", false);
    } else if (mode == 1) {
        SetLabelKey(Id_DisabledMsg, "GAMEOVER_SLOW_KEY", false);
    } else if (mode == 0 && kind == cVudavivFinishSingleGameProcess::Record_Tournament) {
        SetLabelKey(Id_DisabledMsg, "GAMEOVER_TOURNAMENTRECORD", true);
    } else if (mode == 0 && kind == cVudavivFinishSingleGameProcess::Record_Weekly) {
        SetLabelKey(Id_DisabledMsg, "GAMEOVER_WEEKLYRECORD", true);
    } else if (mode == 0 && kind == cVudavivFinishSingleGameProcess::Record_AllTime) {
        SetLabelKey(Id_DisabledMsg, "GAMEOVER_ALLTIMERECORD", true);
    } else {
        ClearLabel(Id_DisabledMsg);
    }
}

// Counts new results in the profile and asks for a rating at a few fixed counts. counter is a
// reference into the profile, so the increment changes it directly, and it is written before the
// box opens and so does not depend on an answer.
void cSingleResultScreen::RequestRating() {
    uint8_t& counter = userProfile.aaSection().values.ratingPrompt;
    // A player who answered "NEVER" (or let the last box pass) is not counted or asked again.
    if (counter == NeverCounter)
        return;
    counter = uint8_t(counter + 1);
    userProfile.write();
    // The tenth new result takes the counter from 9 to 10 and opens the box; the eleventh counts
    // on without asking, up to 30.
    if (counter != 10 && counter != 30 && counter != 50 && counter != LastRequest)
        return;
    const cVudavivScoreCounter* scores = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    // The event reads the counter just written.
    cRateUsPopupEvent event(scores != nullptr ? scores->gameScore : 0,
                            scores != nullptr ? scores->previousBest : 0);
    event.Trigger();
    PlatformLib::RCOReference<cGUIMsgBoxProcess> box(
        new cGUIMsgBoxProcess(Qo::PureString("RATEUS"), kRateKind, kRatePriority, 0));
    box->AddFunction(
        Qo::PureString("MBOK"), 0,
        cGUIMsgBoxProcess::Callback::create<cSingleResultScreen, &cSingleResultScreen::OnRateOK>(*this));
    // While a later request is still to come the second button postpones the question; at the last
    // one it declines for good.
    if (counter < LastRequest)
        box->AddFunction(
            Qo::PureString("LATER"), 1,
            cGUIMsgBoxProcess::Callback::create<cSingleResultScreen, &cSingleResultScreen::OnRateLater>(
                *this));
    else
        box->AddFunction(
            Qo::PureString("NEVER"), 1,
            cGUIMsgBoxProcess::Callback::create<cSingleResultScreen, &cSingleResultScreen::OnRateNever>(
                *this));
}

// Raises one of the answer events with the same two scores the popup event carried.
template <class Event> void cSingleResultScreen::RaiseRating() {
    const cVudavivScoreCounter* scores = m_Process ? &m_Process->GetScoreCounter() : nullptr;
    Event event(scores != nullptr ? scores->gameScore : 0, scores != nullptr ? scores->previousBest : 0);
    event.Trigger();
}

void cSingleResultScreen::OnRateOK(cGUIMsgBoxProcess*) {
    rate();
    // The event is raised while the profile still holds the count at which the box appeared; the
    // counter is replaced after it.
    RaiseRating<cRateUsCompletedEvent>();
    userProfile.aaSection().values.ratingPrompt = RatedCounter;
    userProfile.write();
}

// Leaves the counter as it is, so a player who postpones at 10 is asked again at 30.
void cSingleResultScreen::OnRateLater(cGUIMsgBoxProcess*) {
    RaiseRating<cRateUsLaterEvent>();
}

void cSingleResultScreen::OnRateNever(cGUIMsgBoxProcess*) {
    RaiseRating<cRateUsNeverEvent>();
    userProfile.aaSection().values.ratingPrompt = NeverCounter;
    userProfile.write();
}

// Called at activation and again after SetupEvents, because a new result has no story until its
// scores are final. A story kind of -1 means there is nothing to publish, and both the button set
// and the publish button follow it.
void cSingleResultScreen::SetButtons() {
    GUI::cGUIComponent* publish =
        m_ComponentGroup != nullptr ? m_ComponentGroup->GetComponent(Id_Facebook, nullptr) : nullptr;
    if (m_Story.m_Kind == -1) {
        ActivateButtonLayer();
        if (publish != nullptr)
            publish->Deactivated();
    } else {
        ActivateButtonLayer(&m_SecondButtonSet);
        if (publish != nullptr)
            publish->Activate();
    }
    cResultServices& services = GetResultServices();
    if (!(services.IsUserOnline() && services.IsInternet()) && m_ComponentGroup != nullptr)
        if (GUI::cGUIComponent* leaderboards = m_ComponentGroup->GetComponent(Id_Leaderboards, nullptr))
            leaderboards->Deactivated();
}

// Holds the activation until the opening clip has ended; a movie without that animation is ready
// at once.
bool cSingleResultScreen::OnActivate(float) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    return anim == nullptr || KELWidgets::Finished(anim);
}

void cSingleResultScreen::OnUpdate(float dt) {
    cDelayedActivationScreen::OnUpdate(dt);
    // The scores are read only after the process has finished. m_EventsReady is set before the
    // setup, so it runs once for a result, and SetButtons follows because the setup may have found
    // a story.
    if (m_EventsReady == 0) {
        if (!m_Process || !m_Process->IsFinished())
            return;
        m_EventsReady = 1;
        SetupEvents();
        SetButtons();
        m_Events.StartProcessing();
    }
    m_Events.ProcessEvents();
}

// Queues the lines in the order of a written sum, each with the sign in front of its value. The
// values come ready from the counter and the profile and are not added up here. The place change
// goes in after the counting lines.
void cSingleResultScreen::SetupEvents() {
    const cVudavivScoreCounter& c = m_Process->GetScoreCounter();
    m_Story.m_Table = m_TableInfo != nullptr ? m_TableInfo->contextId : -1;
    // A better personal score is the lowest kind of story. SetFacebookStoryboard, at the end,
    // replaces it if the player has taken a first place.
    if (c.previousBest < c.gameScore && c.mode == 0) {
        m_Story.m_Kind = 1;
        m_Story.m_Value = c.gameScore;
    }
    const Qo::PureUcs2 tableName = m_TableInfo != nullptr ? Qo::PureUcs2(m_TableInfo->name) : Qo::PureUcs2();
    auto text = [](const char* key) { return KELWidgets::Text(Qo::PureString(key)); };
    m_Events.AddScoreCountEvent(Id_TableName, Id_TableTopScore, tableName, 0, BestScoreNow(),
                                KELGUI::SFX_SrCsatt2, false, 0);
    m_Events.AddScoreCountEvent(Id_OtherTables, Id_OtherTablesScore, text("SR_OTHERTABLES"), '+',
                                c.otherTablesTotal, KELGUI::SFX_SrCsatt2, false, 0);
    // The id of -1 leaves the sum without a name label; it has only its sign and value.
    m_Events.AddScoreCountEvent(-1, Id_SumScore, Qo::PureUcs2(), '=', c.superScore, KELGUI::SFX_SrCsatt2,
                                false, 0);
    // Until the scores add up to one point of super score there is none to show: no "= 0" line.
    if (c.superScoreShown > 0)
        m_Events.AddScoreCountEvent(Id_SuperScore, Id_SuperScoreScore, text("SR_YOURSUPERSCORE"), '=',
                                    c.superScoreShown, KELGUI::SFX_SrCsatt1, true, 0);
    ClearLabel(Id_SuperScoreBoxText);
    // The wizard score's sum the same way: no "0" super score line when there is none, and no sum at
    // all while neither the player nor the friends have a super score to multiply.
    if (c.validated && c.superScoreShown > 0)
        m_Events.AddScoreCountEvent(Id_SuperScore2, Id_SuperScore2Score, text("SR_YOURSUPERSCORE"), 0,
                                    c.superScoreShown, KELGUI::SFX_SrCsatt2, false, 0);
    // Together with the line before, the signs read super score + friends' total * multiplier =
    // wizard score.
    if (c.validated && c.wizardScore > 0) {
        m_Events.AddScoreCountEvent(Id_FriendsSuperScore, Id_FriendsSuperScoreScore,
                                    text("SR_FRIENDSSUPERSCORE"), '+', c.friendsTotal, KELGUI::SFX_SrCsatt2,
                                    false, 0);
        // The cast keeps the low byte and reads it as unsigned, so the value shown lies between 0
        // and 255; a multiplier of -56 would appear as 200.
        m_Events.AddScoreCountEvent(Id_OwnedTables, Id_OwnedTablesScore, text("SR_MULTIPLIER"), '*',
                                    int64_t(uint8_t(c.multiplier)), KELGUI::SFX_SrCsatt2, false, 0);
        m_Events.AddScoreCountEvent(Id_WizardScore, Id_WizardScoreScore, text("YOURWIZARDSCORE"), '=',
                                    c.wizardScore, KELGUI::SFX_SrCsatt1, true, 0);
    }
    SetWizardMessage();
    SetupLB();
    if (c.mode == 0)
        SetFacebookStoryboard();
}

// Gives the first reason that applies for an absent wizard score: no internet, then not signed in,
// then restricted online use. When none applies the label stays blank.
void cSingleResultScreen::SetWizardMessage() {
    const bool present = m_Process && m_Process->GetScoreCounter().validated;
    cResultServices& services = GetResultServices();
    if (present)
        ClearLabel(Id_DisabledWizardScore);
    else if (!services.IsInternet())
        SetLabelKey(Id_DisabledWizardScore, "SR_OFFLINE_TEAMFORCE", false);
    else if (!services.IsUserOnline())
        SetLabelKey(Id_DisabledWizardScore, "SR_SIGN_IN_TEAMFORCE", false);
    else if (services.IsOnlineRestricted())
        SetLabelKey(Id_DisabledWizardScore, "SYS_ONLINE_PARENT", false);
    else
        ClearLabel(Id_DisabledWizardScore);
}

// Outside mode 0, and for a copied profile, the board is shown as it stands, with no climb.
// Otherwise the table's board is tried first, with the scores before and after the game.
void cSingleResultScreen::SetupLB() {
    const cVudavivScoreCounter& c = m_Process->GetScoreCounter();
    const int allTime = m_TableInfo != nullptr ? m_TableInfo->leaderboardIdAllTime : -1;
    if (c.mode != 0 || userProfile.isCopied()) {
        m_Excerpt->SetScoreboard(allTime);
    } else {
        m_Excerpt->Reset();
        const bool shown = m_Excerpt->CheckLB(allTime, c.previousBest, c.gameScore);
        // The super-score board stands in only for a player who has a super score: below one point it
        // would show the player's own row at 0.
        if ((!shown || !m_Excerpt->m_PlaceChangePending) && c.superScoreShown > 0)
            m_Excerpt->CheckLB(SuperScoreLeaderboard, c.previousSuperScoreShown, c.superScoreShown);
    }
    // The texts depend on the board finally chosen, so they are set after both attempts. If the
    // second attempt found no climb, CheckLB kept the table's rows and the title stays the
    // table's.
    SetLBTexts();
    // The event gets the rows CheckLB worked out and the excerpt itself, whose list is still in
    // the old order at this point.
    if (m_Excerpt->m_PlaceChangePending)
        m_Events.AddPlaceChangeEvent(m_Excerpt->m_FromRow, m_Excerpt->m_ToRow, m_Excerpt.get(), m_ListBox);
}

void cSingleResultScreen::SetLBTexts() {
    cResultServices& services = GetResultServices();
    // m_ShownLeaderboard tells which board filled the rows; -1 means neither did, and the label
    // then gives the reason under the table's title.
    if (m_Excerpt->m_ShownLeaderboard == SuperScoreLeaderboard) {
        SetLabelKey(Id_ListBoxTitle, "LBMODEARCADE", false);
        ClearLabel(Id_DisabledLB);
    } else {
        Qo::EmbeddedUcs2<128> title;
        title.format(KELWidgets::Text(Qo::PureString("SR_ALLTIMETITLE")),
                     m_TableInfo != nullptr ? Qo::PureUcs2(m_TableInfo->name) : Qo::PureUcs2());
        SetLabel(LabelOf(m_ComponentGroup, Id_ListBoxTitle), title, false);
        if (m_Excerpt->m_ShownLeaderboard != -1)
            ClearLabel(Id_DisabledLB);
        else if (!services.IsInternet())
            SetLabelKey(Id_DisabledLB, "SR_OFFLINE_SCOREBOARD", false);
        else if (services.IsUserOnline()) {
            const bool noSuperScore = m_Process && m_Process->GetScoreCounter().superScoreShown <= 0;
            if (services.IsOnlineRestricted())
                SetLabelKey(Id_DisabledLB, "SYS_ONLINE_PARENT", false);
            else if (noSuperScore)
                // no board to show and no super score to rank by: say so rather than leave the box blank
                SetLabelKey(Id_DisabledLB, "LBNOTRANKEDYET", false);
            else
                ClearLabel(Id_DisabledLB);
        } else {
            SetLabelKey(Id_DisabledLB, "SR_SIGN_IN_SCOREBOARD", false);
        }
    }
    // A board can have data and still yield no rows, since SetScoreboard leaves out scores of 0.
    // This comes last because the branches above have cleared the label in that case.
    if (m_Excerpt->m_ShownLeaderboard != -1 && m_Excerpt->GetRowCount() == 0)
        SetLabelKey(Id_DisabledLB, "LBNOTRANKEDYET", false);
}

// Tells whether this game took the player to the top. The board may or may not contain the new
// score yet, so both states are handled. Fewer than two entries give no first place, as there
// would be nobody to overtake.
bool cSingleResultScreen::IsNewFirstPlace(int leaderboardId, long long newValue, long long oldValue) {
    if (newValue <= oldValue)
        return false;
    Qo::SharedPointer<cFriendsLBNode> data = GetResultServices().GetLBData(leaderboardId, -1);
    if (!data || !data->HasData() || data->GetCount() < 2)
        return false;
    const int own = data->GetOwnIndex();
    const long long top = data->GetEntry(0).m_Score;
    // The player is not listed, so beating the top entry is enough.
    if (own < 0 || own >= data->GetCount())
        return top < newValue;
    // The player leads. If the top score differs from the old one, the board already has the new
    // score, and the runner-up tells who led before: with an old score of 500 and a runner-up at
    // 800 the lead is new, with a runner-up at 400 it is not.
    if (own == 0)
        return top != oldValue && data->GetEntry(1).m_Score > oldValue;
    // The player is listed lower down. If the entry still has an old score, the new one is
    // compared with the top: 1000 against a top of 800 is a new first place. An entry that already
    // holds the new score was not enough to lead.
    return data->GetEntry(own).m_Score != newValue && top < newValue;
}

// First place by super score outranks first place on the table. If neither was won, the kind set
// by SetupEvents remains.
void cSingleResultScreen::SetFacebookStoryboard() {
    const cVudavivScoreCounter& c = m_Process->GetScoreCounter();
    const int allTime = m_TableInfo != nullptr ? m_TableInfo->leaderboardIdAllTime : -1;
    if (IsNewFirstPlace(SuperScoreLeaderboard, c.superScoreShown, c.previousSuperScoreShown)) {
        m_Story.m_Kind = 3;
        m_Story.m_Value = c.superScoreShown;
    } else if (IsNewFirstPlace(allTime, c.gameScore, c.previousBest)) {
        m_Story.m_Kind = 2;
        m_Story.m_Value = c.gameScore;
    }
}

// Keeps the current promotion while it is available and looks for another only when there is none,
// so repeated calls do not swap it.
void cSingleResultScreen::UpdatePromotionButton() {
    GUI::cGUIComponent* button =
        m_ComponentGroup != nullptr ? m_ComponentGroup->GetComponent(Id_CrossPromotion, nullptr) : nullptr;
    if (button == nullptr)
        return;
    if (m_Promotion && !m_Promotion->IsAvailable())
        m_Promotion = Qo::SharedPointer<cCrossPromotionBase>();
    if (!m_Promotion)
        m_Promotion = GetResultServices().FindActivePromotion();
    // Without a promotion the button is switched off, as it may still be active from an earlier
    // call.
    if (!m_Promotion) {
        button->Deactivated();
        return;
    }
    if (m_Screen != nullptr) {
        cGUIQOMovieNodeOwner icon;
        icon.Set(m_Screen->m_Movie, Qo::PureString("Root.CrossPromotion.Icon"));
        if (cGUIQOPlaneNode* plane = icon.IsValid() ? icon.AsPlane() : nullptr) {
            m_PromotionTexture.m_Texture = m_Promotion->GetTexture();
            plane->SetTexture(&m_PromotionTexture);
        }
        cGUIQOMovieNodeOwner caption;
        caption.Set(m_Screen->m_Movie, Qo::PureString("Root.CrossPromotion.Caption"));
        if (KELWidgets::TextNodeOf(caption) != nullptr)
            caption.SetScaleText(m_Promotion->GetText(), 0, 0);
    }
    button->Activate();
    m_Promotion->OnActivated();
}

void cSingleResultScreen::Deactivate(int flags) {
    // Kept for Deactivated, which receives no flags of its own but decides by them whether to
    // write the profile.
    m_DeactivateFlags = flags;
    cDelayedActivationScreen::Deactivate(flags);
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 1);
}

bool cSingleResultScreen::OnDeactivate(float dt) {
    cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim);
    // The base class gets its turn after the closing clip, so the screen does not vanish in the
    // middle of it.
    if (!KELWidgets::Finished(anim))
        return false;
    return cDelayedActivationScreen::OnDeactivate(dt);
}

void cSingleResultScreen::Deactivated() {
    if (m_DeactivateFlags == 0)
        userProfile.forceWrite(true);
    // Drops the references so that the textures and the promotion are not held while the screen is
    // away; the next activation fetches them again.
    m_IconTexture.m_Texture = Qo::SharedPointer<Qo::Texture>();
    cDelayedActivationScreen::Deactivated();
    m_PromotionTexture.m_Texture = Qo::SharedPointer<Qo::Texture>();
    m_Promotion = Qo::SharedPointer<cCrossPromotionBase>();
    // Clearing the flag as well lets the next StartActivation register the handler again.
    if (m_CatalogueRegistered) {
        GetResultServices().SetCatalogueChangedHandler(Qo::Delegate<void()>());
        m_CatalogueRegistered = false;
    }
}

void cSingleResultScreen::SkipAll() {
    Sound(KELGUI::SFX_SrCsatt1);
    m_Events.SkipEvents();
}

void cSingleResultScreen::NavForward(const char* name) {
    if (cKELScreenLayer* layer = GetLayer())
        layer->NavForward(Qo::PureString(name), 0, 0);
}

// The event goes out while the process is still referenced. After that m_Process is null, which
// OnUpdate and the score readers allow for, and the table restarts only if OnResumeGame agrees.
void cSingleResultScreen::Restart() {
    cVudavivRestartTableEvent event;
    event.Trigger();
    m_Process = PlatformLib::RCOReference<cVudavivFinishSingleGameProcess>();
    if (OnResumeGame())
        RestartTable(true);
}

bool cSingleResultScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.flags != GUI::ButtonFlag_Press)
        return false;
    switch (event.button) {
    case kConfirm:
        // The first confirm during the counting only skips it, so an impatient press does not
        // start a new game. Once the counting is over, the focused button gets the press, and a
        // restart follows if the navigation does not take it.
        if (m_Events.IsRunning()) {
            SkipAll();
        } else if (m_NavigationLayout == nullptr || !m_NavigationLayout->OnButtonEvent(event)) {
            Sound(KELGUI::SFX_ButtonPress);
            Restart();
        }
        return true;
    case kBack:
    case kSystemBack:
        Sound(KELGUI::SFX_ButtonPress);
        ChangeToMainMenu();
        return true;
    case kLeaderboards:
        // A true result means it can go on at once. Otherwise the sign-in callback continues, and
        // opens the leaderboards if the sign-in succeeds.
        if (GetResultServices().ForceSignInIfNeeded(
                Qo::Delegate<void(bool)>::create<cSingleResultScreen,
                                                 &cSingleResultScreen::SigninCB_Leaderboard>(*this))) {
            NavForward("LBScreen");
            Sound(KELGUI::SFX_ButtonPress);
        }
        return true;
    case kPublish:
        // The press is taken even when there is no story, but then nothing happens.
        if (m_Story.m_Kind != -1) {
            Sound(KELGUI::SFX_ButtonPress);
            if (GetResultServices().ForceSignInIfNeeded(
                    Qo::Delegate<void(bool)>::create<cSingleResultScreen,
                                                     &cSingleResultScreen::SigninCB_Facebook>(*this)))
                SigninCB_Facebook(true);
        }
        return true;
    default:
        return false;
    }
}

void cSingleResultScreen::OnGestureEvent(GUI::sGestureData& gesture) {
    if (gesture.kind == GUI::Gesture_Start) {
        // Remembers which touch began on this screen; the test below accepts no other.
        m_GestureTouch = gesture.id;
        return;
    }
    if (gesture.kind != GUI::Gesture_Tap && gesture.kind != kGestureRelease)
        return;
    // A touch already consumed elsewhere, such as by a button, must not also skip the counting.
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0 || !m_Events.IsRunning() ||
        gesture.id != m_GestureTouch)
        return;
    SkipAll();
}

void cSingleResultScreen::OnComponentEvent(int event, int id) {
    // Component events other than 0 are ignored. The cases below lead to the same actions as the
    // pad codes, plus the promotion.
    if (event != 0)
        return;
    switch (id) {
    case Id_Restart:
        Restart();
        break;
    case Id_Leaderboards:
        if (GetResultServices().ForceSignInIfNeeded(
                Qo::Delegate<void(bool)>::create<cSingleResultScreen,
                                                 &cSingleResultScreen::SigninCB_Leaderboard>(*this)))
            NavForward("LBScreen");
        break;
    case Id_Facebook:
        if (m_Story.m_Kind != -1 &&
            GetResultServices().ForceSignInIfNeeded(
                Qo::Delegate<void(bool)>::create<cSingleResultScreen,
                                                 &cSingleResultScreen::SigninCB_Facebook>(*this)))
            SigninCB_Facebook(true);
        break;
    case Id_Home:
        ChangeToMainMenu();
        break;
    case Id_CrossPromotion:
        if (m_Promotion)
            m_Promotion->OnClick();
        break;
    default:
        break;
    }
}

void cSingleResultScreen::SigninCB_Leaderboard(bool ok) {
    if (ok)
        NavForward("LBScreen");
}

// Reached directly when the user is already signed in, or through the sign-in callback. The story
// lies in m_Story, so it is still there when the callback comes later.
void cSingleResultScreen::SigninCB_Facebook(bool ok) {
    if (!ok)
        return;
    cKELScreenLayer* layer = GetLayer();
    GUI::cGUIScreen* target =
        layer != nullptr ? layer->GetScreenByName(Qo::PureString("PublishToFBScreen")) : nullptr;
    auto* receiver = target != nullptr ? dynamic_cast<cResultStoryReceiver*>(target->GetHandler()) : nullptr;
    // The target screen may be absent or its handler may not accept stories; the screen then stays
    // where it is and logs the story kind.
    if (receiver == nullptr) {
        KELGUILogWarning("result screen: no \"PublishToFBScreen\" for story %n", m_Story.m_Kind);
        return;
    }
    // The story is handed over before the navigation, so the publishing screen has it by the time
    // it opens.
    receiver->SetStory(
        m_Story.m_Kind, m_Story.m_Table, m_Story.m_Value,
        Qo::Delegate<void()>::create<cSingleResultScreen, &cSingleResultScreen::OnFBPublishFinished>(*this));
    NavForward("PublishToFBScreen");
}
