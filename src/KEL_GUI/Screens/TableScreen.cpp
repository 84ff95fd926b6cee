/*
 * Shows a page for one table, with its loading picture, high scores and a menu that follows the
 * table's state. Activate settles which table id the page works with and loads the picture;
 * StartActivation then fills the scores, runs the first state check and registers for table-list
 * changes. Later changes run CheckTableState again, and OnTableStateChanged picks the menu when
 * that reports a difference. The scripted variant overrides these two steps, comparing a record of
 * several properties and showing menu 0. m_InActivation marks the first check, which needs special
 * handling in both variants.
 */
#include "KEL_GUI/Screens/TableScreen.h"

#include "App/Applet.h"
#include "App/SmallProcesses.h"
#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovie.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/Events/ScreenEvents.h"
#include "Process/PlatformLib/Process.h"
#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/Texture.h"

QO_RTI_DEFINE(cTableScreenMenuInterface, "cTableScreenMenuInterface");
QO_RTI_DEFINE(cScriptedTableScreenMenuInterface, "cScriptedTableScreenMenuInterface");
QO_RTI_DEFINE(cTableScreen, "cTableScreen");
QO_RTI_DEFINE(cScriptedTableScreen, "cScriptedTableScreen");

// ---- interfaces ----

cObjectPtr cTableScreenMenuInterface::ScreenCast(cObjectPtr p) {
    // The cast does not check the type, so p must hold this interface or null. An interface
    // without a screen gives an empty pointer as well.
    auto* self = static_cast<cTableScreenMenuInterface*>(p.object);
    if (self == nullptr || self->m_Screen == nullptr)
        return cObjectPtr();
    return cObjectPtr(self->m_Screen, &cTableScreen::s_ClassRTI);
}

cObjectPtr cScriptedTableScreenMenuInterface::ScreenCast(cObjectPtr p) {
    auto* self = static_cast<cScriptedTableScreenMenuInterface*>(p.object);
    if (self == nullptr || self->m_Screen == nullptr)
        return cObjectPtr();
    return cObjectPtr(self->m_Screen, &cScriptedTableScreen::s_ClassRTI);
}

// ---- cTableScreen ----

cTableScreen::cTableScreen() {}

cTableScreen::~cTableScreen() {
    // The registered delegate points at this object, so it has to be gone before the object is.
    m_TableListHandler.Unregister();
    delete m_PictureTexture;
}

void cTableScreen::OnInitialize(Qo::LoadRepository& repository) {
    cMenuScreen::OnInitialize(repository);
    // The table interface is a default: a custom interface derived from cGUIMenuInterface stays in
    // place.
    if (m_MenuSet != nullptr && !m_CustomInterface.IsInstanceOf(&cGUIMenuInterface::s_ClassRTI))
        m_MenuSet->SetInterface(TableInterface());
    if (m_Screen == nullptr)
        return;
    m_Picture.Set(m_Screen->m_Movie, Qo::PureString("Root.Picture"));
    for (int i = 0; i < ScoreRows; ++i) {
        Qo::EmbeddedString<32> path;
        // Node names count from 1 and the arrays from 0, so m_ScoreNames[0] binds
        // "Root.Scores.Name1".
        path.format("Root.Scores.Name%n", i + 1);
        m_ScoreNames[i].Set(m_Screen->m_Movie, path.getPureString());
        path.format("Root.Scores.Score%n", i + 1);
        m_ScoreValues[i].Set(m_Screen->m_Movie, path.getPureString());
    }
}

void cTableScreen::Activate(int flags) {
    cMenuScreen::Activate(flags);
    m_TableId = gActiveTableID;
    m_InActivation = false;
    m_Skinned = false;
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    // For a base table the page switches to the active skin's id, so picture, scores and state
    // come from the skin. Without an active skin the base id stays. The caption key is built from
    // the base entry's short name: "ABC" gives "ABC_SELECT_SKIN".
    if (entry && entry->IsBaseTable()) {
        m_Skinned = true;
        m_CaptionKey.format("%n_SELECT_SKIN", entry->GetShortName());
        if (Qo::SharedPointer<cTableInfoBase> skin = entry->GetActiveSkin())
            m_TableId = skin->contextId;
    }
    ShowPicture();
}

void cTableScreen::ShowPicture() {
    cGUIQOPlaneNode* plane = m_Picture.IsValid() ? m_Picture.AsPlane() : nullptr;
    if (plane == nullptr)
        return;
    // The plane goes back to its default texture before the old picture is deleted, so it does not
    // keep using it. The default also remains when one of the returns below is taken.
    plane->SetDefaultTexture(true);
    delete m_PictureTexture;
    m_PictureTexture = nullptr;
    const Qo::SharedPointer<cTableInfoBase> info = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    if (!info || Qo::fileSystem == nullptr)
        return;
    Qo::String path;
    path.format(Qo::PureString("%nmeta/loading.qot"), info->GetDataPath());
    // read at once: the picture lies inside the table's package
    Qo::InputStream* stream = Qo::fileSystem->eopen(path);
    Qo::Texture* texture = stream ? Qo::BitmapLoader::sloadTexture(*stream, nullptr, nullptr) : nullptr;
    // Closed before the texture is tested, so a picture that fails to load does not leave the
    // stream open.
    if (stream)
        Qo::fileSystem->close(*stream);
    if (texture == nullptr)
        return;
    // Keeps a reference to the new texture until the function ends, while it is handed to the
    // repository and the picture object.
    Qo::SharedPointer<Qo::Texture> hold(texture);
    texture->name = path;
    m_PictureTexture = new cGUIQOTexture;
    m_PictureTexture->m_RepositoryIndex = Qo::bitmapRepository.add(*texture, true);
    m_PictureTexture->m_Texture = texture;
    m_PictureTexture->Upload();
    plane->SetTexture(m_PictureTexture);
}

void cTableScreen::ShowHighScores() {
    const Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    // the profile's list; a table not played yet shows the defaults its table.cfg names
    const bool hasNode =
        entry && entry->contextId >= 0 && entry->contextId <= TableInfo::kMaxProfileContextId;
    const sTableNodeBase* node = hasNode ? userProfile.tableNode(entry->contextId) : nullptr;
    const TableInfo* info = entry ? &entry->record : nullptr;
    const bool fromProfile = node != nullptr && node->highScoreCount > 0;
    const int count = fromProfile ? node->highScoreCount : info != nullptr ? info->highScoreCount : 0;
    for (int i = 0; i < ScoreRows; ++i) {
        Qo::Ucs2 name;
        unsigned short digits[64];
        Qo::StaticUcs2 score(digits, 64);
        // Rows from count onwards get empty strings, which clears what another table left there:
        // with a count of 3, rows 0 to 2 are filled. A row below count without a profile list
        // implies that info is not null, because count would otherwise be 0.
        if (i < count) {
            if (fromProfile) {
                const Qo::PureUcs2 stored = node->highScores[i].GetName();
                name.set(stored.getUnits(), stored.getLength());
            } else {
                name.set(info->highScores[i].name.getText(), info->highScores[i].name.getLength());
            }
            getScoreString(fromProfile ? node->highScores[i].score : info->highScores[i].score, score);
        }
        if (KELWidgets::TextNodeOf(m_ScoreNames[i]) != nullptr)
            m_ScoreNames[i].SetScaleText(Qo::PureUcs2(name.getUnits(), name.getLength()), 0, 12);
        if (KELWidgets::TextNodeOf(m_ScoreValues[i]) != nullptr)
            m_ScoreValues[i].SetScaleText(score, 0, 12);
    }
}

void cTableScreen::StartActivation() {
    ShowHighScores();
    ActivateButtonLayer();
    if (cGameGUIQOAnim* anim = KELWidgets::AnimOf(m_Anim)) {
        // Puts the page straight into the last pose of its "in" clip instead of playing it. The
        // world matrices are then brought up to date for the new pose.
        KELWidgets::PoseAtEnd(anim, KELWidgets::ClipIndex(anim, "in"));
        if (m_Screen != nullptr && m_Screen->m_Movie && m_Screen->m_Movie->m_Root != nullptr)
            m_Screen->m_Movie->m_Root->ValidateWorldMatrix();
    }
    // Resetting the state makes the first check compare against nothing shown. A startable table
    // therefore reports a change even if the page showed the same state last time.
    m_TableState = State_None;
    m_PendingMenu = -1;
    m_MenuSwitchPending = false;
    // the first check shows the state's menu at once
    m_InActivation = true;
    const bool changed = CheckTableState();
    if (changed)
        OnTableStateChanged();
    m_InActivation = false;
    // no table: the page goes back once its components are idle
    if (!changed && m_TableState == State_None)
        cMenuScreen::ActivateMenu(State_None);
    m_TableListHandler.Register(
        gTableInfoHolder.changed,
        Qo::Delegate<void()>::create<cTableScreen, &cTableScreen::OnTableListChanged>(*this));
    if (m_NavigationLayout != nullptr)
        m_NavigationLayout->SetFocused(nullptr);
}

void cTableScreen::OnTableListChanged() {
    // Changes that arrive while the page is not fully active are ignored; StartActivation makes
    // its own check.
    if (m_Screen == nullptr || !m_Screen->IsActive() || !IsFullyActive())
        return;
    if (CheckTableState())
        OnTableStateChanged();
}

bool cTableScreen::CheckTableState() {
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    int state = State_None;
    if (entry && entry->IsStartable())
        state = entry->IsUpdateAvailable() ? State_Update : State_Installed;
    // Reports a difference once and remembers it. If an update appears for an installed table, the
    // first call stores State_Update and returns true, and the next returns false.
    if (state == m_TableState)
        return false;
    m_TableState = state;
    return true;
}

void cTableScreen::ShowMenu(int index) {
    // a page without a menu never leaves from inside its activation
    if (m_InActivation && index >= 0) {
        if (m_MenuSet != nullptr)
            m_MenuSet->ActivateMenu(index, GetOrientation(), m_MenuComponents);
        return;
    }
    cMenuScreen::ActivateMenu(index);
}

void cTableScreen::OnTableStateChanged() {
    ShowMenu(m_TableState);
}

void cTableScreen::Deactivate(int flags) {
    gGroupSelected = false;
    // Unregistering comes before the base call, so a table-list change cannot switch menus on a
    // page that is closing.
    m_TableListHandler.Unregister();
    cMenuScreen::Deactivate(flags);
    m_InActivation = false;
}

void cTableScreen::Deactivated() {
    // This can follow the call in Deactivate, and the destructor makes another, so Unregister has
    // to accept being repeated.
    m_TableListHandler.Unregister();
    cMenuScreen::Deactivated();
    m_InActivation = false;
}

void cTableScreen::TriggerActivationEvent() {
    if (m_Screen == nullptr)
        return;
    cVudavivOnEnterScreenWithTableNameEvent event(m_Screen->GetName());
    event.Trigger();
}

Qo::PureUcs2 cTableScreen::GetSkinSelectorCaption(const Qo::PureString&) {
    // The argument is not used: the text comes from the key Activate built, and without a host the
    // caption is empty.
    if (GUI::gGUI.m_Host == nullptr)
        return Qo::PureUcs2();
    return GUI::gGUI.m_Host->GetText(m_CaptionKey.getPureString());
}

// ---- cScriptedTableScreen ----

bool cScriptedTableScreen::CheckTableState() {
    sTableState record;
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    if (entry) {
        record.type = entry->type;
        record.isPackage = entry->IsRealGroup();
        record.isStartable = entry->IsStartable();
        record.updateAvailable = entry->IsUpdateAvailable();
        record.trailerDisabled = entry->IsTrailerDisabled();
        // True for a base table and for a skin of one, since Activate may have replaced the base
        // id with the skin's.
        record.isSkinned = entry->IsBaseTable() || entry->baseEntry != nullptr;
    }
    // the activation always starts from no record
    if (m_TableState == State_None && m_InActivation)
        m_HasRecord = false;
    // A difference in one field is enough to count as a change. A missing table compares as a
    // default record, so its disappearance is normally noticed too.
    if (m_HasRecord && record == m_Record)
        return false;
    m_Record = record;
    m_HasRecord = true;
    return true;
}

void cScriptedTableScreen::OnTableStateChanged() {
    // The menu number stays the same for whatever changed; showing menu 0 again is how the page
    // responds to the new record.
    ShowMenu(0);
}

bool cScriptedTableScreen::CheckTableVersionScript() {
    Qo::SharedPointer<cTableInfoBase> entry = gTableInfoHolder.FindTableInfoPtrByContextID(m_TableId);
    // An unknown table counts as failing the version check.
    if (!entry)
        return false;
    return CheckTableVersion(entry->GetRequiredAppVersion());
}

void cScriptedTableScreen::StartSkillzGame() {
    // registers itself with the process manager, which keeps it running
    PlatformLib::PPtr<cQPSkillzGameProcess> process(new cQPSkillzGameProcess());
    (void)process;
}
