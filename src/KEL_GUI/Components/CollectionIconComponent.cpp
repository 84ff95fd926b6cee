/*
 * Fills one cell's movie with the picture and marks of a table or group, and animates the cell in
 * and out of selection. SetupNodes binds the movie's nodes first. SetTableID then stores the id
 * and sets the pictures and marks from it; Update polls for newer achievement and friends data.
 * OnSelect and OnDeselect merely arm a wait in m_SelectionState and m_FrameCounter, and Update,
 * called once per frame, counts it down, starts the clip and returns to idle when the clip stops.
 * Button, touch and gesture handlers change no pictures: they alter focus and raise events for the
 * owner.
 */
#include "KEL_GUI/Components/CollectionIconComponent.h"

#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "App/UserProfileSection.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/GraphicsLib.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Animation.h"
#include "Qo/Mesh.h"
#include "Qo/ParticleEmitter.h"
#include "Qo/Texture.h"
#include "Qo/TransformableKinds.h"

QO_RTI_DEFINE(cCollectionIconComponent, "cCollectionIconComponent");

namespace {

// Set while a selection change is waiting or its clip is running; Update clears it once the cell
// is idle.
constexpr uint32_t kBusy = GUI::ComponentFlag_Deactivating;
constexpr uint32_t kEnabled = ComponentFlag_NavEnabled;
// The friends' view of a leaderboard is refreshed when older than this (seconds).
constexpr int kFriendsMaxAge = 300;
// Bit 0 of a table's profile node: the player was first among friends.
constexpr uint32_t kFirstPlaceBit = 1u;

// Gives -1 for a missing animation or clip name. Play ignores negative clips, so the result can be
// passed on untested.
int ClipIndex(cGameGUIQOAnim* anim, const char* name) {
    if (anim == nullptr || anim->m_Animation == nullptr)
        return -1;
    return anim->m_Animation->findClipIndexByName(Qo::PureString(name));
}

// An unusable animation or clip index leaves whatever is running untouched, so callers need not
// check for optional animations.
void Play(cGameGUIQOAnim* anim, int clip, bool loop) {
    if (anim == nullptr || clip < 0 || clip >= anim->GetClipCount())
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = true;
    anim->m_Loop = loop;
}

cGameGUIQOAnim* AnimOf(const cGUIQOMovieNodeOwner& owner) {
    return owner.IsValid() ? owner.AsAnim() : nullptr;
}

// Does nothing for an unbound node. The marks are optional in the movie, and this check lets the
// code below switch them without testing each one.
void SetShown(cGUIQOMovieNodeOwner& owner, bool shown) {
    if (!owner.IsValid())
        return;
    if (shown)
        owner.Show();
    else
        owner.Hide();
}

// The profile node of a table that has one (context ids 0 to 127), else null.
sTableNodeBase* ProfileNode(int contextId) {
    // Also rejects -1, the id of an empty cell. Without a node the first place mark can still be
    // shown from live data, but it is not remembered.
    if (contextId < 0 || contextId >= UserProfileTablesSection::kNodes)
        return nullptr;
    return userProfile.tableNode(contextId);
}

} // namespace

cCollectionIconComponent::cCollectionIconComponent(GUI::cGUIComponentGroup* group,
                                                   const Qo::SharedPointer<cGUIQOMovie>& movie, int index)
    : cBasicNavComponent(group, movie, Qo::PureString("Root"), index) {
    Init();
}

cCollectionIconComponent::cCollectionIconComponent() {
    Init();
}

void cCollectionIconComponent::Init() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_AutoActivate | GUI::ComponentFlag_FollowsMovie);
    m_NavNode.m_StepSound = GetGUISFX().GetSound(KELGUI::SFX_Navigation2);
}

cCollectionIconComponent::~cCollectionIconComponent() {
    FreeStatusTexture();
}

void cCollectionIconComponent::Bind(cGUIQOMovieNodeOwner& owner, const char* path) {
    KELWidgets::BindBelow(m_NodeOwner, owner, path);
}

// A missing required node is just logged, not fatal, so later code must keep testing IsValid
// before it uses one.
void cCollectionIconComponent::SetupNodes() {
    Bind(m_Group, "Group");
    Bind(m_Icon, "Icon");
    Bind(m_Anim, "Anim");
    Bind(m_Area, "Area");
    if (!m_Icon.IsValid() || !m_Anim.IsValid() || !m_Area.IsValid())
        GUILogMovie("collection icon: the movie lacks Root.Icon, Root.Anim or Root.Area");
    // A movie may lack any of these without a log line; whatever uses them has to cope with an
    // unbound owner.
    struct {
        cGUIQOMovieNodeOwner* owner;
        const char* name;
    } const optional[] = {
        {&m_Selection, "Selection"},
        {&m_SelectionGroup, "SelectionGroup"},
        {&m_PackSelection, "PackSelection"},
        {&m_Particle, "Particle"},
        {&m_Flash, "Flash"},
        {&m_Background, "Background"},
        {&m_Border, "Border"},
        {&m_FlashAnim, "FlashAnim"},
        {&m_RestoreIcon, "RestoreIcon"},
        {&m_UpdateIcon, "UpdateIcon"},
        {&m_UpdateAnim, "UpdateAnim"},
        {&m_DarkenPlane, "DarkenPlane"},
        {&m_TournamentIcon, "TournamentIcon"},
        {&m_FirstPlaceIcon, "FirstPlaceIcon"},
        {&m_New, "New"},
        {&m_NewBackground, "New.Background"},
        {&m_NewText, "New.Text"},
        {&m_GroupNew, "GroupNew"},
        {&m_GroupNewBackground, "GroupNew.Background"},
        {&m_GroupNewText, "GroupNew.Text"},
        {&m_StatusAnim, "StatusAnim"},
        {&m_Status, "Status"},
    };
    for (const auto& entry : optional)
        Bind(*entry.owner, entry.name);
    // Counts the trophy nodes from Trophy01 up to the first gap: with 01, 02 and 04 present the
    // count is 2. UpdateAchis chooses its layout by this count.
    m_TrophyCount = 0;
    for (int n = 1; n <= TrophyNodes; ++n) {
        Qo::String name;
        name.format(Qo::PureString("Trophy0%n"), n);
        cGUIQOMovieNode* node = m_NodeOwner.IsValid() ? m_NodeOwner.FindNodeByName(name) : nullptr;
        if (node == nullptr)
            break;
        m_Trophies[m_TrophyCount++].Set(m_NodeOwner.m_Movie, node);
    }
    // Drops bindings left from an earlier setup, so that no entry past the count refers to an old
    // node.
    for (int i = m_TrophyCount; i < TrophyNodes; ++i)
        m_Trophies[i].Invalidate();
}

const Qo::Fp::Transformable_MaxRectangle* cCollectionIconComponent::GetAutoNavRectangle() const {
    cGUIQORectangleAreaNode* area = m_Area.IsValid() ? m_Area.AsArea() : nullptr;
    return area ? area->m_Rectangle : nullptr;
}

cGameGUIQOAnim* cCollectionIconComponent::RootAnim() const {
    return AnimOf(m_Anim);
}

void cCollectionIconComponent::FreeStatusTexture() {
    if (m_StatusTexture == nullptr)
        return;
    // The plane holds a plain pointer to the texture, so it has to let go before the delete. The
    // comparison leaves a different custom texture in place.
    if (cGUIQOPlaneNode* plane = m_Status.IsValid() ? m_Status.AsPlane() : nullptr)
        if (plane->m_CustomTexture == m_StatusTexture)
            plane->SetDefaultTexture(true);
    delete m_StatusTexture;
    m_StatusTexture = nullptr;
}

// Resets the emitter on showing and on hiding alike, so a new selection does not resume the old
// burst. A particle node of another type is simply shown or hidden.
void cCollectionIconComponent::ResetEmitter(bool on) {
    if (!m_Particle.IsValid())
        return;
    if (m_Particle.m_Node->m_TypeCode == cGUIQOMovieNode::Type_SpaceOwner)
        if (auto* emitter = dynamic_cast<Qo::Fp::ParticleEmitter*>(m_Particle.AsSpace()))
            emitter->reset();
    SetShown(m_Particle, on);
}

void cCollectionIconComponent::GiveClonesTheirOwnMaterials(cGUIQOMovie& movie, cGraphicsLib& lib) {
    GiveClonesTheirOwnMaterials(movie.m_Root, lib);
}

void cCollectionIconComponent::GiveClonesTheirOwnMaterials(cGUIQOMovieNode* modelNode, cGraphicsLib& lib) {
    const cGUIQOModelNode* model = cGUIQOMovieNode::AsModelNode(modelNode);
    if (model == nullptr)
        return;
    // The model list belongs to the whole library, so the bounds check and the writes happen under
    // one lock. The flags are set on the library's record, not on the node passed in.
    PlatformLib::ScopedLock<PlatformLib::PLock> guard(lib.GetLock());
    if (model->m_ModelIndex < 0 || model->m_ModelIndex >= lib.m_ModelNodes.getCount())
        return;
    // the meshes too: a mesh's surfaces hold the materials (the geometry stays shared)
    cGraphicsLib::sModelNode& node = lib.m_ModelNodes[model->m_ModelIndex];
    node.m_CopyFlags |= int32_t(Qo::Fp::Transformable_Mesh::cloneMesh);
    node.m_CopyMaterial = true;
}

// Can be called again on a live cell, so each mark of the previous table is either recomputed or
// hidden. The id is stored first because UpdateAchis and UpdateFirstPlaceMark read it from the
// member.
void cCollectionIconComponent::SetTableID(int contextId, Qo::Texture* texture,
                                          sTableCollectionClipArea* area) {
    m_TableID = contextId;
    m_IconTexture.Destroy();
    // A null texture or one of another class leaves m_IconTexture empty, and the planes below fall
    // back to their default picture.
    if (auto* plane = dynamic_cast<Qo::PlaneTexture*>(texture))
        m_IconTexture.CreateRef(plane);
    // Both planes get the picture, since which of them is visible is decided further down. They
    // keep the address of m_IconTexture, which therefore must not be destroyed for good while they
    // still use it.
    for (cGUIQOMovieNodeOwner* owner : {&m_Icon, &m_Group})
        if (cGUIQOPlaneNode* plane = owner->IsValid() ? owner->AsPlane() : nullptr) {
            if (m_IconTexture.GetTexture() != nullptr)
                plane->SetTexture(&m_IconTexture);
            else
                plane->SetDefaultTexture(true);
        }

    SetShown(m_TournamentIcon, contextId != -1 && GetCollectionServices().HasTournament(contextId));

    const Qo::SharedPointer<cTableInfoBase> info =
        contextId != -1 ? gTableInfoHolder.FindTableInfoPtrByContextID(contextId)
                        : Qo::SharedPointer<cTableInfoBase>();
    // An empty cell or an unknown id has no info and counts as a single table here, so the Icon
    // node is shown and the Group node hidden.
    m_IsGroup = info.get() != nullptr && info->IsGroup();
    SetShown(m_Group, m_IsGroup);
    SetShown(m_Icon, !m_IsGroup);

    // Forgets the previous table's friends data before new data is requested; otherwise Update
    // could apply the old board to the new table.
    SetShown(m_FirstPlaceIcon, false);
    m_FriendsNode = Qo::SharedPointer<cFriendsLBNode>();
    m_FriendsStamp = 0;
    if (info.get() != nullptr && info->IsStartable()) {
        m_FriendsNode = GetCollectionServices().GetLBData(info->allTimeLeaderboardId, kFriendsMaxAge);
        // Called at once even if the board has no data yet: the mark then comes from the bit
        // remembered in the profile.
        UpdateFirstPlaceMark();
    }

    // Kept as a pointer and read in each Update that places the darkening, so the caller's array
    // has to stay alive until Deactivated clears it or another area is set.
    m_ClipArea = area;
    UpdateAchis();

    SetShown(m_New, false);
    SetShown(m_GroupNew, false);
    // A group is new if its category holds a new table. A single table is marked new only while it
    // cannot be started.
    if (info.get() != nullptr) {
        if (m_IsGroup)
            SetShown(m_GroupNew, gTableInfoHolder.IsNewTableInThisGroup(info->guiCategory));
        else if (!info->IsStartable())
            SetShown(m_New, info->IsNewTable());
    }

    bool update = false;
    if (info.get() != nullptr)
        update = m_IsGroup ? gTableInfoHolder.IsUpdateAvailableInThisGroup(info->guiCategory)
                           : info->IsUpdateAvailable();
    SetShown(m_UpdateIcon, update);
    const bool restore = info.get() != nullptr && !m_IsGroup && !info->IsStartable();
    SetShown(m_RestoreIcon, restore);
    // The update and the restore mark share this one animation.
    if (update || restore)
        Play(AnimOf(m_UpdateAnim), 0, false);

    // The play status texture is loaded once per icon and kept for the next rebuilds, so that
    // a rebuild loads nothing.
    cGUIQOPlaneNode* status = m_Status.IsValid() ? m_Status.AsPlane() : nullptr;
    // Takes the play picture off the plane before the new content is judged, so a cell that turns
    // from a table into a group does not keep it.
    if (status != nullptr && status->m_CustomTexture != nullptr && status->m_CustomTexture == m_StatusTexture)
        status->SetDefaultTexture(true);
    // StartSelection reads this flag to decide whether the status node appears.
    m_ShowsStatus = false;
    if (contextId == -1) {
        SetShown(m_Status, false);
    } else if (info.get() != nullptr && !m_IsGroup && info->IsStartable() && m_Status.IsValid()) {
        if (m_StatusTexture == nullptr) {
            m_StatusTexture = new cGUIQOTexture();
            m_StatusTexture->Create(Qo::PureString("icon_status_play.qot"), true);
            m_StatusTexture->Upload();
        }
        if (cGUIQOPlaneNode* plane = m_Status.AsPlane())
            plane->SetTexture(m_StatusTexture);
        m_ShowsStatus = true;
        m_Status.Show();
    }
}

// Shows a trophy for each unlocked achievement of a startable table. All trophies are hidden
// first, so the early returns leave none showing, and the counter is stored first so that Update
// comes back only after it changes.
void cCollectionIconComponent::UpdateAchis() {
    m_AchievementCount = GetCollectionServices().GetAchievementCounter();
    for (int i = 0; i < m_TrophyCount; ++i)
        m_Trophies[i].Hide();
    const Qo::SharedPointer<cTableInfoBase> info =
        m_TableID != -1 ? gTableInfoHolder.FindTableInfoPtrByContextID(m_TableID)
                        : Qo::SharedPointer<cTableInfoBase>();
    if (info.get() == nullptr || !info->IsStartable())
        return;
    const int n = info->GetAchivementNum();
    // The trophy nodes an achievement of a set of n shows, by its place.
    static const int one[] = {1};
    // Indices are zero-based. Two achievements use Trophy01 and Trophy03 in a movie with fewer
    // than five trophy nodes, but Trophy04 and Trophy05 in one with all five.
    static const int twoFew[] = {0, 2};
    static const int twoFive[] = {3, 4};
    static const int three[] = {0, 1, 2};
    const int* slots = nullptr;
    if (n == 1)
        slots = one;
    else if (n == 2)
        slots = m_TrophyCount < TrophyNodes ? twoFew : twoFive;
    else if (n == 3)
        slots = three;
    // Sets of zero or more than three achievements have no layout and show no trophies.
    if (slots == nullptr)
        return;
    for (int i = 0; i < n; ++i) {
        const int id = info->GetAchivementId(i);
        if (id < 0 || !GetCollectionServices().IsAchivementUnlocked(id))
            continue;
        // A slot may lie beyond the nodes found: with two nodes, the second of two achievements
        // asks for index 2 and is skipped.
        if (slots[i] < m_TrophyCount)
            m_Trophies[slots[i]].Show();
    }
}

// Live friends data decides when present and is written back to the profile bit, setting or
// clearing it. Without data the remembered bit stands in.
void cCollectionIconComponent::UpdateFirstPlaceMark() {
    SetShown(m_FirstPlaceIcon, false);
    if (m_TableID == -1)
        return;
    sTableNodeBase* node = ProfileNode(m_TableID);
    const cFriendsLBNode* friends = m_FriendsNode.get();
    if (friends != nullptr && friends->HasData()) {
        m_FriendsStamp = friends->GetTimeStamp();
        // Being alone on the board does not count, nor does a score of zero. The count is tested
        // first, so entry 0 is read only when the list has at least two entries.
        const bool first =
            friends->GetCount() >= 2 && friends->GetOwnIndex() == 0 && friends->GetEntry(0).m_Score > 0;
        SetShown(m_FirstPlaceIcon, first);
        if (node != nullptr) {
            if (first)
                node->flags |= kFirstPlaceBit;
            else
                node->flags &= ~kFirstPlaceBit;
        }
        return;
    }
    if (node != nullptr && (node->flags & kFirstPlaceBit) != 0)
        SetShown(m_FirstPlaceIcon, true);
}

void cCollectionIconComponent::Update(float dt) {
    if (m_NodeOwner.IsValid())
        m_NodeOwner.InvalidateWorldMatrix();
    // Runs before m_Playing is read below, so the state machine works with the flag as this frame
    // left it.
    if (m_NodeOwner.m_Movie)
        m_NodeOwner.m_Movie->Process(dt);

    if (GetCollectionServices().GetAchievementCounter() != m_AchievementCount)
        UpdateAchis();
    // Friends data can arrive or be renewed after SetTableID; a differing time stamp shows that
    // the mark has to be judged again.
    if (m_FriendsNode.get() != nullptr && m_FriendsNode->HasData() &&
        m_FriendsNode->GetTimeStamp() != m_FriendsStamp)
        UpdateFirstPlaceMark();

    if (m_DarkenPlane.IsValid() && m_ClipArea != nullptr) {
        // A unit plane stretched from the outer top-left to the outer bottom-right corner.
        const Qo::Point3_float& a = m_ClipArea->points[0];
        const Qo::Point3_float& b = m_ClipArea->points[3];
        Qo::Matrix_float m = Qo::Matrix_float::identity;
        // Y grows upwards, hence a.y - b.y. Corners (-2, 1) and (2, -1) give a scale of 4 by 2
        // centred on (0, 0). It is set as a world matrix, so the cell's own place does not shift
        // it.
        m.setScale(b.x - a.x, a.y - b.y, 1.0f);
        m.setTranslation(Qo::Point3_float{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f});
        m_DarkenPlane.SetWorldMatrix(m);
    }

    cGameGUIQOAnim* anim = RootAnim();
    const bool playing = anim != nullptr && anim->m_Playing;
    // Waiting leads to Selecting or Deselecting, and either returns to Idle when the root clip
    // stops. The counter means frames left in Waiting, and serves the render priority afterwards.
    switch (m_SelectionState) {
    case Selection_Waiting:
        m_Flags |= kBusy;
        if (--m_FrameCounter < 0) {
            // The focus at the end of the wait decides, not the call that started it: a cell that
            // loses focus while waiting plays the deselection.
            if (IsFocused())
                StartSelection();
            else
                StartDeselection();
        }
        break;
    case Selection_Selecting:
        ++m_FrameCounter;
        if (playing) {
            m_Flags |= kBusy;
            // The priority climbs by 2 every second frame while the clip runs. For place 0 of 3
            // the order is 3, so the first frame gives 2 * (3 + 0) = 6 and the fourth 2 * (3 + 2)
            // = 10.
            m_NodeOwner.SetRenderPriority(2 * (m_Order + m_FrameCounter / 2));
        } else {
            m_Flags &= ~kBusy;
            m_SelectionState = Selection_Idle;
        }
        // The status animation uses clip 0 to appear, clip 1 as the loop and clip 2 to leave. The
        // loop starts here once clip 0 has stopped.
        if (m_Status.IsValid() && ShowsTable()) {
            cGameGUIQOAnim* status = AnimOf(m_StatusAnim);
            if (status != nullptr && !status->m_Playing)
                Play(status, 1, true);
        }
        break;
    case Selection_Deselecting:
        --m_FrameCounter;
        if (playing) {
            m_Flags |= kBusy;
            // Falls by 2 each frame from the 5 set in StartDeselection: with order 1 it runs 10,
            // 8, 6 and so on.
            m_NodeOwner.SetRenderPriority(2 * (m_Order + m_FrameCounter));
        } else {
            m_Flags &= ~kBusy;
            m_SelectionState = Selection_Idle;
        }
        break;
    default:
        m_Flags &= ~kBusy;
        // Repeats the flash every kFlashPeriod seconds while the cell has both selection and
        // keyboard focus. The timer stands still otherwise.
        if (IsFocused() && m_FlashAnim.IsValid() && m_KeyboardFocus) {
            m_FlashTimer -= dt;
            if (m_FlashTimer < 0) {
                Play(AnimOf(m_FlashAnim), 0, false);
                m_FlashTimer = kFlashPeriod;
            }
        }
        break;
    }
}

// Selects the cell as number k, from 0, in a set of n. It sets the focus flag directly and raises
// no Focused event, unlike OnFocused.
void cCollectionIconComponent::OnSelect(int k, int n) {
    m_Flags |= ComponentFlag_Focused;
    m_FlashTimer = kFlashPeriod;
    m_KeyboardFocus = true;
    // Staggers the set by six frames per place. The wait ends when the counter drops below zero:
    // place 0 starts within the Update(0) below, place 1 six updates after it.
    m_FrameCounter = 6 * k;
    m_Order = int16_t(n - k);
    m_SetSize = n;
    m_SelectionState = Selection_Waiting;
    // A single selection uses the frame for a table or a group, a larger set the pack frame on
    // each cell. Empty cells get no frame.
    if (n == 1) {
        SetShown(m_PackSelection, false);
        if (m_TableID == -1) {
            SetShown(m_Selection, false);
            SetShown(m_SelectionGroup, false);
        } else {
            SetShown(m_SelectionGroup, m_IsGroup);
            SetShown(m_Selection, !m_IsGroup);
        }
    } else {
        SetShown(m_Selection, false);
        SetShown(m_SelectionGroup, false);
        SetShown(m_PackSelection, m_TableID != -1);
    }
    SetShown(m_DarkenPlane, n == 1);
    // Takes the first step of the wait now, so the busy flag is set before the caller goes on.
    Update(0);
}

void cCollectionIconComponent::OnDeselect(int k, int n) {
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    // Staggers in reverse, three frames per place: in a set of three the waits are 6, 3 and 0, so
    // the last cell leaves first.
    m_FrameCounter = 3 * (n - k - 1);
    m_Order = int16_t(n - k);
    m_SelectionState = Selection_Waiting;
    Update(0);
}

void cCollectionIconComponent::StartSelection() {
    cGameGUIQOAnim* anim = RootAnim();
    Play(anim, ClipIndex(anim, "select"), false);
    m_SelectionState = Selection_Selecting;
    Play(AnimOf(m_FlashAnim), 0, false);
    // Particles are for a single table, not for groups, empty cells or the members of a larger
    // set.
    ResetEmitter(ShowsTable() && m_SetSize == 1);
    if (m_TableID == -1) {
        SetShown(m_Status, false);
        if (cGameGUIQOAnim* status = AnimOf(m_StatusAnim))
            status->m_Playing = false;
    } else {
        SetShown(m_Status, m_ShowsStatus);
        Play(AnimOf(m_StatusAnim), 0, false);
    }
    // From here the counter measures frames since the clip began, which Update turns into render
    // priority.
    m_FrameCounter = 0;
}

void cCollectionIconComponent::StartDeselection() {
    cGameGUIQOAnim* anim = RootAnim();
    Play(anim, ClipIndex(anim, "default"), false);
    m_SelectionState = Selection_Deselecting;
    ResetEmitter(false);
    SetShown(m_Selection, false);
    SetShown(m_SelectionGroup, false);
    SetShown(m_PackSelection, false);
    // The darkening covers the whole matrix while this icon is singly selected, not longer: every
    // icon has one, and each left shown would darken the matrix once more.
    SetShown(m_DarkenPlane, false);
    if (ShowsTable() && m_Status.IsValid())
        Play(AnimOf(m_StatusAnim), 2, false);
    m_FrameCounter = 5;
}

// Puts the cell in its rest look at once, with no transition: the default clip is set to its end
// and applied here instead of being played.
void cCollectionIconComponent::ResetToDefaultState() {
    ResetEmitter(false);
    SetShown(m_Selection, false);
    SetShown(m_SelectionGroup, false);
    SetShown(m_PackSelection, true);
    SetShown(m_DarkenPlane, false);
    cGameGUIQOAnim* anim = RootAnim();
    const int clip = ClipIndex(anim, "default");
    // A valid index also proves that anim is not null, because ClipIndex returns -1 for a null
    // animation.
    if (clip >= 0) {
        anim->ActivateClip(clip);
        anim->m_Playing = false;
        anim->m_Iterator.setToAndApply(anim->m_ClipEnd);
    }
    m_Flags |= kEnabled;
    if (m_NodeOwner.IsValid())
        m_NodeOwner.SetRenderPriority(0);
}

void cCollectionIconComponent::PostInitialize() {
    if (m_NodeOwner.m_Movie)
        m_NodeOwner.m_Movie->PostInitialize();
    // With zero here, the first Update with a nonzero service counter refreshes the trophies.
    m_AchievementCount = 0;
    m_FriendsStamp = 0;
    m_FlashTimer = 0;
    m_KeyboardFocus = true;
    SetupNodes();
}

void cCollectionIconComponent::Activate() {
    // A second call must not reset a running selection. ResetForRebuild is the way to reset a cell
    // that stays active.
    if (IsFlagSet(GUI::ComponentFlag_Active))
        return;
    if (m_NodeOwner.m_Movie)
        m_NodeOwner.m_Movie->Show();
    ResetToDefaultState();
    m_SelectionState = Selection_Idle;
    m_TouchID = -1;
    m_TouchNode.Activate();
    m_Flags |= GUI::ComponentFlag_Active;
    SetShown(m_Status, false);
}

// Clears busy and focus silently, so the owner gets no FocusLost event during a rebuild. The
// active flag and the touch node are left as they are.
void cCollectionIconComponent::ResetForRebuild() {
    m_Flags &= ~uint32_t(kBusy | ComponentFlag_Focused);
    ResetToDefaultState();
    m_SelectionState = Selection_Idle;
    m_TouchID = -1;
    SetShown(m_Status, false);
}

// Stops touches and reports the lost focus, but leaves the movie visible; Deactivated hides it.
void cCollectionIconComponent::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    m_TouchNode.Deactivate();
    OnFocusLost();
}

// Final step of leaving. The focus flag is cleared without an event, and a movie that is already
// hidden skips the picture cleanup.
void cCollectionIconComponent::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | kBusy | ComponentFlag_Focused);
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown) {
        ResetToDefaultState();
        m_NodeOwner.m_Movie->Hide();
        // Both planes refer to m_IconTexture and must return to their default picture before it is
        // destroyed.
        if (cGUIQOPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
            plane->SetDefaultTexture(true);
        if (cGUIQOPlaneNode* plane = m_Group.IsValid() ? m_Group.AsPlane() : nullptr)
            plane->SetDefaultTexture(true);
        m_IconTexture.Destroy();
    }
    m_TouchNode.Deactivate();
    m_ClipArea = nullptr;
}

bool cCollectionIconComponent::OnButtonEvent(GUI::sButtonEventData& event) {
    // Accepts confirm only with no event flags set; false tells the caller that the event was not
    // used.
    if (event.flags != 0 || event.button != GUI::Button_Confirm)
        return false;
    GenerateEvent(CollectionIconEvent_Click);
    return true;
}

void cCollectionIconComponent::OnTouchEnter(int touchId) {
    // A touch on a cell that already has focus is not recorded, so m_TouchID names only a touch
    // that gave the focus.
    if (touchId == GUI::TouchId_Pending || IsFocused())
        return;
    OnFocused();
    m_TouchID = touchId;
    GetGUISFX().PlaySFX(GetGUISFX().GetSound(KELGUI::SFX_Navigation2));
    if (GetCollectionServices().IsInstantEnterOnTouch())
        GenerateEvent(CollectionIconEvent_Click);
}

void cCollectionIconComponent::OnTouchLeave(int touchId) {
    if (touchId == m_TouchID)
        m_TouchID = -1;
}

// Opens the cell on a release over it. With instant enter off, the first tap on a cell therefore
// focuses it and a second one opens it.
void cCollectionIconComponent::OnGesture(GUI::sGestureData& gesture) {
    if (gesture.kind != GUI::Gesture_Tap && gesture.kind != GUI::Gesture_ScrollEnd)
        return;
    if ((gesture.flags & GUI::GestureFlag_Consumed) != 0)
        return;
    // The touch that focused the icon does not open it on release.
    if (gesture.id == m_TouchID) {
        m_TouchID = -1;
        return;
    }
    if (!m_TouchNode.IsTouchOver(gesture.id))
        return;
    // Marked before the event goes out, so that another handler checking the flag does not act on
    // the same gesture.
    gesture.flags |= GUI::GestureFlag_Consumed;
    GenerateEvent(CollectionIconEvent_Click);
}

bool cCollectionIconComponent::CheckTouch(const GUI::sTouchEventData& event) const {
    // A movie without an Area node cannot be hit by a touch.
    if (!m_Area.IsValid())
        return false;
    return m_Area.IntersectSegmentMin(event.rayOrigin, event.rayDirection) < 1.5f;
}

void cCollectionIconComponent::OnFocused() {
    if (IsFocused())
        return;
    // The flag is set before the event, so the handler already finds the cell focused, and a
    // nested call returns at the guard above.
    m_Flags |= ComponentFlag_Focused;
    GenerateEvent(CollectionIconEvent_Focused);
}

void cCollectionIconComponent::OnFocusLost() {
    // Makes repeated calls harmless: Deactivate calls this whether or not the cell has focus, and
    // the event is raised once per loss.
    if (!IsFocused())
        return;
    m_Flags &= ~uint32_t(ComponentFlag_Focused);
    GenerateEvent(CollectionIconEvent_FocusLost);
}

void cCollectionIconComponent::OnGainKeyboardFocus() {
    // m_SetSize is left from the last OnSelect, so the particles return only if that was a single
    // selection.
    if (m_SetSize == 1 && ShowsTable())
        ResetEmitter(true);
    m_KeyboardFocus = IsFocused();
}

// Stops the particles and, through m_KeyboardFocus, the repeated flash. The selection frame and
// the focus flag stay.
void cCollectionIconComponent::OnLoseKeyboardFocus() {
    if (ShowsTable())
        ResetEmitter(false);
    m_KeyboardFocus = false;
}
