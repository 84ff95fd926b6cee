/*
 * Drives the screen with a state held in m_State: activation enters preparing or idle, a click
 * starts editing or publishing, and OnUpdate polls the process belonging to the current state
 * until it is finished. SetStory supplies the result, from which CreateStoryText composes two
 * versions of one story, a preview for the label and a text for the post. Clicks and pad buttons
 * meet in OnClicked, which acts only in the idle state. A turn of the device passes through
 * deactivation and activation without losing the message, the story or a running process.
 */
#include "KEL_GUI/Screens/PublishToFBScreen.h"

#include "App/Applet.h"
#include "App/ShellSeams.h"
#include "App/SocialSeams.h"
#include "App/TableInfoHolder.h"
#include "GUI/Components/GUITextComponents.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUICodes.h"
#include "Qo/Random.h"

QO_RTI_DEFINE(cPublishToFBScreen, "cPublishToFBScreen");

namespace {

const char* const kEditKey = "EDIT_TEXT_MSG";

// Dereferences the process, so callers test their pointer first.
bool Finished(const PlatformLib::Process* process) {
    return process->GetState() == PlatformLib::eProcessState::Finished;
}

} // namespace

cPublishToFBScreen::cPublishToFBScreen() {
    for (cGUIMsgBoxButton& button : m_Buttons)
        button.SetTarget(&m_ClickTarget);
}

cPublishToFBScreen::~cPublishToFBScreen() {
    // Deactivated leaves the keyboard running on a turn of the device, so a screen destroyed after
    // one still has a dialog to cancel here.
    StopEditing();
}

void cPublishToFBScreen::StopEditing() {
    // The keyboard dialog would go on taking the player's keys for a screen that is gone.
    if (m_KeyboardProcess) {
        m_KeyboardProcess->Cancel();
        m_KeyboardProcess = PlatformLib::PPtr<cVudavivOSKDialogProcess>();
    }
    // Only editing falls back to idle; a screen that is preparing or publishing keeps its state
    // and goes on polling.
    if (m_State == State_Editing)
        m_State = State_Idle;
}

void cPublishToFBScreen::OnInitialize(Qo::LoadRepository&) {
    // Without a screen or a component group no label is made, which is why the label pointers are
    // tested before each use.
    if (m_Screen == nullptr || m_ComponentGroup == nullptr)
        return;
    Qo::SharedPointer<cGUIQOMovie>& movie = m_Screen->m_Movie;
    m_MessageLabel = new cSimpleLabelComponent(m_ComponentGroup, movie, Qo::PureString("Root.Panel.MsgText"),
                                               Id_Message, false);
    m_StoryLabel = new cSimpleLabelComponent(m_ComponentGroup, movie, Qo::PureString("Root.Panel.StoryText"),
                                             Id_Story, false);
    SetupNodes();
    if (m_TouchHandler != nullptr)
        for (cGUIMsgBoxButton& button : m_Buttons)
            m_TouchHandler->AddEventHandler(&button);
}

void cPublishToFBScreen::SetupNodes() {
    if (m_Screen == nullptr)
        return;
    for (int i = 0; i < Buttons; ++i) {
        Qo::EmbeddedString<32> path;
        // Index 1 gives "Root.Panel.Button01".
        path.format("Root.Panel.Button0%n", Qo::fs32(i));
        m_Buttons[i].Initialize(m_Screen->m_Movie, Qo::PureString(path.getText(), path.getLength()));
    }
    m_Anim.Set(m_Screen->m_Movie, Qo::PureString("Root.Anim"));
}

void cPublishToFBScreen::SetPlayerName(const Qo::PureUcs2& name) {
    // A longer name is cut to the 256 units the embedded buffer holds, and the length is set only
    // after the units are in place.
    const int n = name.getLength() < MaxPlayerName ? name.getLength() : MaxPlayerName;
    for (int i = 0; i < n; ++i)
        m_PlayerName.getBuffer()[i] = name[i];
    m_PlayerName.setLength(n);
}

void cPublishToFBScreen::StartActivation() {
    ActivateButtonLayer();
    // Everything in this block starts a fresh visit. After a turn of the device it is skipped, so
    // the typed message, the drawn story variant and the state stay as they were, and only the
    // buttons, labels and clip are set up again.
    if (m_ActivationFlags != KELGUI::Activation_Reorientation) {
        m_Message = Qo::Ucs2();
        // With the name known from an earlier visit the story is composed right here, so SetStory
        // has to be called before activation. Otherwise composing waits for OnUpdate.
        if (m_NamePrepared) {
            if (m_PlayerName.getLength() == 0)
                SetPlayerName(Seams::current.online->userOnlineName());
            CreateStoryText();
            m_State = State_Idle;
        } else {
            SetPlayerName(Seams::current.online->userOnlineName());
            // The result may be null; OnUpdate then composes the story with the online name at its
            // next call.
            m_PrepareProcess = Seams::current.online->createPrepareFBPublishProcess();
            m_State = State_Preparing;
        }
    }
    m_Buttons[0].Set(Code_Publish, 0, nullptr, Qo::PureString("PUBLISH"), 0, 0);
    m_Buttons[1].Set(Code_Edit, 0, nullptr, Qo::PureString(kEditKey), 1, 0);
    m_Buttons[2].Set(Code_Cancel, 0, nullptr, Qo::PureString("MBCANCEL"), 2, 0);
    m_Buttons[0].Show();
    m_Buttons[2].Show();
    // the edit button stays hidden; its code still works from the pad
    m_Buttons[1].TakeDown();
    SetupPreview();
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 0);
}

// Draws by rejection: masked random bits above the limit are thrown away and drawn again, so the
// accepted values stay evenly spread, which clamping them would spoil. Each block of 1024 values
// then maps to one variant. For a best score, 3000 gives (3000 + 1024) / 1024 = 3, and the limit
// 5120 gives 6.
int cPublishToFBScreen::DrawVariant(int kind) {
    const uint32_t mask = kind == Story_Best ? 0x1FFFu : 0xFFFu;
    const uint32_t limit = kind == Story_Best ? 5120u : 2048u;
    const int highest = kind == Story_Best ? 6 : 3;
    uint32_t bits;
    do
        bits = Qo::fastRandom.step() & mask;
    while (bits > limit);
    int variant = int((bits + 1024u) / 1024u);
    variant = variant < 1 ? 1 : (variant > highest ? highest : variant);
    return variant;
}

// A kind without numbered variants, unknown ones included, gets the general story and ignores the
// variant.
Qo::String cPublishToFBScreen::StoryKey(int kind, int variant) {
    Qo::String key;
    switch (kind) {
    case Story_Best:
        key.format("BEST_SCORE_POST0%n", Qo::fs32(variant));
        break;
    case Story_FriendsFirst:
        key.format("FRIENDS_FIRST_POST0%n", Qo::fs32(variant));
        break;
    case Story_SuperScore:
        key.format("TESSAL_HERO_POST0%n", Qo::fs32(variant));
        break;
    default:
        key = Qo::String(Qo::PureString("GENERAL_SCORE_POST01"));
        break;
    }
    return key;
}

// Only stores the values; the texts change when CreateStoryText runs next. The callback is kept
// until the screen is left.
void cPublishToFBScreen::SetStory(int32_t kind, int32_t table, int64_t value,
                                  const Qo::Delegate<void()>& finished) {
    m_Story.kind = kind;
    m_Story.contextId = table;
    m_Story.value = value;
    m_FinishCallback = finished;
}

void cPublishToFBScreen::CreateStoryText() {
    unsigned short scoreUnits[64];
    Qo::StaticUcs2 score(scoreUnits, 64);
    getScoreString(m_Story.value, score);
    Qo::Ucs2 tableName;
    // A context id of -1 means no table; the name then stays empty, as it does when the id is not
    // found.
    if (m_Story.contextId != -1) {
        const Qo::SharedPointer<cTableInfoBase> table =
            gTableInfoHolder.FindTableInfoPtrByContextID(m_Story.contextId);
        if (table.get() != nullptr)
            tableName = table->GetName();
    }
    const Qo::Ucs2 actor = Seams::current.catalogue->facebookActor();
    const Qo::PureUcs2 player = m_PlayerName.getPureUcs2();
    // The post names the catalogue's actor if there is one, while the preview always names the
    // player.
    const Qo::PureUcs2 poster = actor.getLength() > 0 ? Qo::PureUcs2(actor) : player;
    const int kind = m_Story.kind;
    // Drawn once for both texts, so that preview and post use the same wording. Calling this
    // method again may change the variant.
    const int variant = kind == Story_General ? 1 : DrawVariant(kind);
    const Qo::String key = StoryKey(kind, variant);
    const Qo::Ucs2 text(KELWidgets::Text(key));
    const Qo::PureUcs2 scoreText(score);
    // The super score story is formatted without a table name; the others receive it as their last
    // argument.
    if (kind == Story_SuperScore) {
        m_PreviewStory.format(text, player, scoreText);
        m_PostedStory.format(text, poster, scoreText);
    } else {
        m_PreviewStory.format(text, player, scoreText, Qo::PureUcs2(tableName));
        m_PostedStory.format(text, poster, scoreText, Qo::PureUcs2(tableName));
    }
}

void cPublishToFBScreen::ShowMessage(const Qo::PureUcs2& message) {
    // The prompt replaces an empty message on the label only. m_Message stays empty, so the prompt
    // is not published as the player's words.
    m_MessageShown = message.getLength() > 0 ? message : KELWidgets::Text(Qo::PureString(kEditKey));
    if (m_MessageLabel != nullptr)
        m_MessageLabel->SetText(m_MessageShown);
}

void cPublishToFBScreen::SetupPreview() {
    ShowMessage(m_Message);
    if (m_StoryLabel != nullptr)
        m_StoryLabel->SetText(m_PreviewStory);
}

void cPublishToFBScreen::OnUpdate(float) {
    switch (m_State) {
    case State_Preparing:
        if (m_PrepareProcess) {
            if (!Finished(m_PrepareProcess.Get()))
                return;
            // A failed preparation releases the process and leaves the screen, as there is no
            // prepared name to compose with.
            if (m_PrepareProcess->GetErrorCode() != 0) {
                m_PrepareProcess = PlatformLib::PPtr<cVudavivPrepareFBPublishProcess>();
                if (m_Collection != nullptr)
                    m_Collection->NavBack(1, 0, 0);
                return;
            }
            // A process that succeeds with an empty name falls back to the online name.
            if (m_PrepareProcess->m_Name.getLength() > 0)
                SetPlayerName(m_PrepareProcess->m_Name);
            else
                SetPlayerName(Seams::current.online->userOnlineName());
            // Set only after a successful preparation, so later visits skip the process. Without a
            // process it stays false and the next visit asks again.
            m_NamePrepared = true;
            m_PrepareProcess = PlatformLib::PPtr<cVudavivPrepareFBPublishProcess>();
            m_State = State_Idle;
            CreateStoryText();
            SetupPreview();
        } else {
            if (m_PlayerName.getLength() == 0)
                SetPlayerName(Seams::current.online->userOnlineName());
            CreateStoryText();
            SetupPreview();
            m_State = State_Idle;
        }
        return;
    case State_Editing:
        if (m_KeyboardProcess) {
            if (!Finished(m_KeyboardProcess.Get())) {
                // the keyboard has no view of its own: the message follows the typed text
                ShowMessage(m_KeyboardProcess->GetEditedText());
                return;
            }
            // An error keeps the message from before the editing, and SetupPreview puts it back
            // over the text that was shown while typing.
            if (m_KeyboardProcess->GetErrorCode() == 0)
                m_Message = m_KeyboardProcess->GetText();
            SetupPreview();
        }
        m_State = State_Idle;
        m_KeyboardProcess = PlatformLib::PPtr<cVudavivOSKDialogProcess>();
        return;
    case State_Publishing:
        // No process was created, so the screen becomes usable again without running the callback.
        if (!m_PublishProcess) {
            m_State = State_Idle;
            return;
        }
        if (!Finished(m_PublishProcess.Get()))
            return;
        // After a failure the screen stays open in idle, with message and story unchanged, and the
        // player can publish again.
        if (m_PublishProcess->GetErrorCode() != 0) {
            m_State = State_Idle;
        } else {
            // Runs before the navigation, because leaving the screen ends in Deactivated, which
            // clears the callback.
            if (!m_FinishCallback.isNull())
                m_FinishCallback();
            if (m_Collection != nullptr)
                m_Collection->NavBack(1, 0, 0);
        }
        m_PublishProcess = PlatformLib::PPtr<PlatformLib::Process>();
        return;
    default:
        return;
    }
}

void cPublishToFBScreen::OnClicked(int code) {
    // Cancel is ignored too while a process is being polled, so the screen is not left by a click
    // in the middle of publishing.
    if (m_State != State_Idle)
        return;
    switch (code) {
    case Code_Edit:
        KELWidgets::PlaySound(KELGUI::SFX_ButtonPress);
        m_State = State_Editing;
        // The dialog starts with the current message, so a second edit continues the first.
        m_KeyboardProcess = cVudavivOSKDialogProcess::Create(m_Message);
        break;
    case Code_Cancel:
        OnDefaultBack();
        break;
    case Code_Publish:
        m_State = State_Publishing;
        m_PublishProcess = Seams::current.online->createFBPublishProcess(m_Message, m_PostedStory,
                                                                         m_Story.contextId, m_Story.value);
        KELWidgets::PlaySound(KELGUI::SFX_ButtonPress);
        break;
    default:
        break;
    }
}

// Accepts only an event whose flags are exactly a press. A matching code counts as handled even if
// OnClicked ignores it because the screen is busy.
bool cPublishToFBScreen::OnButtonEvent(GUI::sButtonEventData& event) {
    if (event.flags != GUI::ButtonFlag_Press)
        return false;
    for (const cGUIMsgBoxButton& button : m_Buttons)
        if (button.m_Code == event.button) {
            OnClicked(event.button);
            return true;
        }
    return false;
}

void cPublishToFBScreen::Deactivate(int flags) {
    m_DeactivationFlags = flags;
    // the base screen's deactivation is not run: only the clip leaves
    KELWidgets::PlayClip(KELWidgets::AnimOf(m_Anim), 1);
}

// Holds the screen until the leaving clip started by Deactivate has ended.
bool cPublishToFBScreen::OnDeactivate(float) {
    return KELWidgets::Finished(KELWidgets::AnimOf(m_Anim));
}

void cPublishToFBScreen::Deactivated() {
    // A turn of the device keeps the state, the typing included.
    if (m_DeactivationFlags != KELGUI::Activation_Reorientation) {
        m_FinishCallback = Qo::Delegate<void()>();
        StopEditing();
    }
    cDelayedActivationScreen::Deactivated();
}
