#pragma once

// One cell of the table collection matrix: a small movie of its own showing a table's or pack's
// icon and its marks (new, update, not installed, tournament, first place among friends,
// trophies, play status). It plays the selection and deselection clips staggered by its place
// in the selection set and turns touches, taps and the pad's confirm into focus and click
// events for the matrix.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/KELAutoNav.h"
#include "Qo/Math.h"

namespace Qo {
class Texture;
namespace Fp {
class Transformable_MaxRectangle;
} // namespace Fp
} // namespace Qo

class cGameGUIQOAnim;
class cGraphicsLib;

// The matrix's bounds in world space: outer top-left, inner top-left, inner bottom-right,
// outer bottom-right.
struct sTableCollectionClipArea {
    Qo::Point3_float points[4];
};

// Component events an icon raises.
enum {
    CollectionIconEvent_Click = 0,
    CollectionIconEvent_Focused = 1,
    CollectionIconEvent_FocusLost = 2,
};

class cCollectionIconComponent : public cBasicNavComponent {
public:
    QO_RTI_CONCRETE(cCollectionIconComponent)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&cBasicNavComponent::s_ClassRTI);
        cBasicNavComponent::InitClass(record, p);
        record->AddInterface(
            new cInterfaceDefinitionBase(cKELAutoNavInterfaceBase::s_ClassRTI, [](cObjectPtr o) {
                if (o.object == nullptr)
                    return cObjectPtr();
                cKELAutoNavInterfaceBase* nav = &static_cast<D*>(o.object)->m_AutoNav;
                return cObjectPtr(nav, &cKELAutoNavInterfaceBase::s_ClassRTI);
            }));
    }

    enum eSelectionState {
        Selection_Idle = 0,
        Selection_Waiting = 1,
        Selection_Selecting = 2,
        Selection_Deselecting = 3,
    };
    enum { TrophyNodes = 5 };
    static constexpr float kFlashPeriod = 5.0f;

    // Bound to the movie's "Root".
    cCollectionIconComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                             int index);
    cCollectionIconComponent();
    ~cCollectionIconComponent() override;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Before the cells are cloned from the icon movie: the clones of its model take copies of
    // its meshes and materials (a plane's picture is bound into its material: shared, the last
    // picture set would show in every cell).
    static void GiveClonesTheirOwnMaterials(cGUIQOMovie& movie, cGraphicsLib& lib);
    // The same for the model of any model node (null: nothing).
    static void GiveClonesTheirOwnMaterials(cGUIQOMovieNode* modelNode, cGraphicsLib& lib);

    // A table, a pack group entry or (id -1) an empty cell.
    void SetTableID(int contextId, Qo::Texture* texture, sTableCollectionClipArea* area);
    void OnSelect(int k, int n);
    void OnDeselect(int k, int n);

    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    void Disable() override { m_Flags &= ~uint32_t(ComponentFlag_NavEnabled); }
    void Enable() override { m_Flags |= ComponentFlag_NavEnabled; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void OnFocused() override;
    void OnFocusLost() override;
    // An empty cell names no table: the arrows pass it by.
    bool IsNavigationActive() const override {
        return m_TableID != -1 && cBasicNavComponent::IsNavigationActive();
    }
    void OnGainKeyboardFocus();
    // Back to the look and state of a fresh activation without hiding the movie.
    void ResetForRebuild();
    void OnLoseKeyboardFocus();

    // The "Root.Area" rectangle (navigation position and size), null without one.
    const Qo::Fp::Transformable_MaxRectangle* GetAutoNavRectangle() const;
    int GetTableID() const { return m_TableID; }
    bool IsGroupEntry() const { return m_IsGroup; }

    cGUIQOMovieNodeOwner m_Group, m_Icon, m_Anim, m_Area;
    cGUIQOMovieNodeOwner m_Selection, m_SelectionGroup, m_PackSelection, m_Particle, m_Flash, m_Background,
        m_Border, m_FlashAnim, m_RestoreIcon, m_UpdateIcon, m_UpdateAnim, m_DarkenPlane, m_TournamentIcon,
        m_FirstPlaceIcon, m_New, m_NewBackground, m_NewText, m_GroupNew, m_GroupNewBackground, m_GroupNewText,
        m_StatusAnim, m_Status;
    cGUIQOMovieNodeOwner m_Trophies[TrophyNodes];
    int m_TrophyCount = 0;

    int32_t m_TableID = 0;
    bool m_IsGroup = false;
    cGUIQOTexture m_IconTexture;
    sTableCollectionClipArea* m_ClipArea = nullptr; // not owned
    Qo::SharedPointer<cFriendsLBNode> m_FriendsNode;
    uint32_t m_FriendsStamp = 0;
    int m_AchievementCount = 0;
    cGUIQOTexture* m_StatusTexture = nullptr; // owned
    bool m_ShowsStatus = false;
    int m_SelectionState = Selection_Idle;
    int m_FrameCounter = 0;
    int16_t m_Order = 0;
    int m_SetSize = 0;
    int m_TouchID = -1;
    float m_FlashTimer = 0;
    bool m_KeyboardFocus = true;
    tKELAutoNavInterface<cCollectionIconComponent> m_AutoNav{this};

protected:
    void UpdateAchis();
    void UpdateFirstPlaceMark();
    void StartSelection();
    void StartDeselection();
    void ResetToDefaultState();
    void FreeStatusTexture();
    void ResetEmitter(bool on);
    cGameGUIQOAnim* RootAnim() const;
    bool ShowsTable() const { return m_TableID != -1 && !m_IsGroup; }

private:
    void Init();
    void Bind(cGUIQOMovieNodeOwner& owner, const char* path);
};
