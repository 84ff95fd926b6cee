#pragma once

// The matrix of table icons of the main menu and the skin selector: collects the table-list
// entries of the current page (the top level, one pack group, or the skins of one table), asks
// the layout creator for the grid, places and scales one icon per cell inside "IconArea", keeps
// the focus and the selection among the icons, frames the icons of a pack that is not
// installed, and reports focus moves and clicks to its screen. It rebuilds itself while active
// whenever the table list changes.

#include "GUI/GUIBasicComponent.h"
#include "KEL_GUI/Components/CollectionIconComponent.h"
#include "KEL_GUI/Components/CollectionLayoutCreator.h"
#include "KEL_GUI/KELAutoNav.h"
#include "PlatformLib/Event.h"
#include "Qo/Math.h"
#include "Qo/Ucs2.h"

namespace Qo {
class LoadRepository;
class Texture;
namespace Fp {
class Scene;
} // namespace Fp
} // namespace Qo

class cGraphicsLib;

// Component events the matrix raises beside 1 (a selection was made), 2 (cleared) and 3 (an
// icon took the focus).
enum {
    TableCollectionEvent_Selected = 1,
    TableCollectionEvent_SelectionCleared = 2,
    TableCollectionEvent_IconFocused = 3,
    TableCollectionEvent_Open = 1001,    // the id passed is the icon's index
    TableCollectionEvent_Rebuilt = 1002, // the table list changed while active
};

class cTableCollectionComponent : public cBasicNavComponent {
public:
    QO_RTI_CONCRETE(cTableCollectionComponent)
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

    enum {
        MaxTables = cCollectionLayoutCreator::MaxCells,
        MaxSelection = 4,
        TooltipCapacity = 128,
    };

    // The matrix as one group of the screen's directional navigation.
    class cNavGroup : public cKELAutoNavInterfaceGroupBase {
    public:
        explicit cNavGroup(cTableCollectionComponent* owner) : m_Owner(owner) {}
        GUI::cGUINavigationNode* GetNavNode() override { return &m_Owner->m_NavNode; }
        void SetNavigationLayout(GUI::cGUINavigationLayout* layout) override {
            m_Owner->m_NavNode.m_Layout = layout;
        }
        void GetSubNodes(cKELAutoNavCandidates& list, bool all) override;
        void SetFocused(GUI::cGUINavigationNode* node) override;
        cKELAutoNavInterfaceBase* GetFocused(const Qo::Vector2_float& direction) override;
        Qo::Matrix_float GetWorldMatrix() override;
        Qo::Vector2_float GetSize() override;

        cTableCollectionComponent* m_Owner;
    };

    // One frame around the icons of a pack that is not installed.
    struct sPackGroupNode {
        cGUIQOMovieNodeOwner node, left, right;
        int packId = -1;
        Qo::DynamicArray<int> ids;
    };

    cTableCollectionComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                              const Qo::PureString& nodeName, cCollectionLayoutCreator* creator, int id);
    // Made by class name: no movie, no layout creator.
    cTableCollectionComponent();
    ~cTableCollectionComponent() override;
    cTableCollectionComponent(const cTableCollectionComponent&) = delete;
    cTableCollectionComponent& operator=(const cTableCollectionComponent&) = delete;

    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Loads "table_icon.cfg" once; icon 0 shows it, the others clones of it.
    void CreateIconComponents(Qo::LoadRepository& repository, cGraphicsLib& lib, Qo::Fp::Scene& scene,
                              int count);
    void SetSkinOwner(int contextId);
    int GetSelected() const;
    const Qo::PureUcs2& GetTooltip() override;
    void UpdateIconsWorldMatrix();
    cCollectionIconComponent* GetIconComponentForTable(int contextId) const;
    int FindComponentByCtxID(int contextId) const;
    cCollectionIconComponent* GetIcon(int index) const;
    int GetIconCount() const { return m_IconGroup.GetComponentCount(); }

    void Initialize() override;
    void PostInitialize() override;
    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;
    bool IsProcessing() const;
    bool OnButtonEvent(GUI::sButtonEventData& event) override;
    void OnFocused() override;
    void OnFocusLost() override;
    bool OnTouchEvent(GUI::sTouchEventData&) override { return false; }
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    void AddTo(GUI::cGUITouchHandler* list) override;
    void OnGainKeyboardFocus();
    void OnLoseKeyboardFocus();

    void CreateMatrix();
    void CreateLayout();
    void ValidateSelection();
    void CheckNavigationLayout();
    void SelectGroup(int packId, int icon);
    void OnComponentEvent(int kind, int iconId);
    void OnTableListChanged();

    GUI::cGUIComponentGroup m_IconGroup;
    GUI::cGUINavigationLayout m_IconLayout;
    cGUIQOMovieNodeOwner m_IconArea;
    Qo::DynamicArray<sPackGroupNode*> m_PackFrames; // owned
    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    Qo::Texture* m_EmptyTexture = nullptr; // not owned
    int32_t m_ShownTables = 0;
    cCollectionLayoutCreator::sTableInfo m_Tables[MaxTables];
    int32_t m_TableCount = 0;
    Qo::Matrix_float m_CellMatrices[MaxTables];
    int32_t m_CellCount = 0;
    cCollectionLayoutCreator* m_LayoutCreator = nullptr; // not owned
    unsigned short m_TooltipUnits[TooltipCapacity] = {};
    Qo::StaticUcs2 m_Tooltip{m_TooltipUnits, TooltipCapacity};
    int32_t m_Selection[MaxSelection] = {};
    int32_t m_SelectionCount = 0;
    int32_t m_FocusedIndex = -1;
    int32_t m_SkinOwner = -1;
    // Outer top-left, inner top-left, inner bottom-right, outer bottom-right; in area space and
    // through the area's world matrix.
    Qo::Point3_float m_Bounds[4];
    sTableCollectionClipArea m_WorldBounds;
    Qo::SharedPointer<cGUIQOMovie> m_IconMovie;
    PlatformLib::EventHandler<void()> m_TableListHandler;
    cNavGroup m_AutoNav{this};
    bool m_ReportedOverflow = false;

private:
    void Init();
    void UpdateWorldBounds();
    void UpdatePackFrames();
    void ReleaseIconMovies();
    bool InSelection(int icon) const;
    void Report(int kind, int id) const;
};
