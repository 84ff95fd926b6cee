#pragma once

// The table collection's rig: a touch rig whose screen "M" shows a matrix movie ("Root.Matrix"
// with a 3 x 2 unit "IconArea", the same rectangle as "Area" for a dial collection, and the pack
// frame "GroupBG01" with its Left and Right parts), the kit icon movie "table_icon.cfg" with
// every optional node, four trophies and
// "dummy_icon_back" (and "icon_five.cfg" with five trophies), a table list filled entry by entry,
// a double of the collection's services, and the GUI-sound double.

#include "App/TableInfo.h"
#include "App/TableInfoHolder.h"
#include "App/UserProfile.h"
#include "GUI/GUIQOMovieNodes.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"
#include "Qo/Space.h"

#include "kelgui/support/ButtonRig.h"
#include "kelgui/support/FriendsBoard.h"
#include "writers/EffectMaterialWriter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qotest {

// Tournaments, friends' data, achievements and the instant-enter switch, set by the test.
class CollectionServicesDouble : public cCollectionServices {
public:
    std::set<int> tournaments;
    std::map<int, Qo::SharedPointer<FriendsBoard>> friends; // by leaderboard id
    std::set<int> unlocked;
    int counter = 0;
    bool instantEnter = true;

    bool HasTournament(int contextId) override { return tournaments.count(contextId) != 0; }
    Qo::SharedPointer<cFriendsLBNode> GetLBData(int leaderboardId, int) override {
        auto it = friends.find(leaderboardId);
        return it == friends.end() ? Qo::SharedPointer<cFriendsLBNode>()
                                   : Qo::SharedPointer<cFriendsLBNode>(it->second);
    }
    int GetAchievementCounter() override { return counter; }
    bool IsAchivementUnlocked(int id) override { return unlocked.count(id) != 0; }
    bool IsInstantEnterOnTouch() override { return instantEnter; }
};

class CollectionRig : public TouchRig {
protected:
    CollectionRig() = default;
    // Draws on a headless context, each part of an icon in a flat colour of its own.
    explicit CollectionRig(HeadlessSize size) : TouchRig(size) {}

    GUISoundDouble sounds;
    CollectionServicesDouble services;
    cCollectionLayoutCreator creator;
    cTableCollectionComponent* matrix = nullptr; // owned by the screen's group
    std::vector<std::unique_ptr<cTableInfoBase::Preview>> previews;
    cGUIQOTexture emptyTexture; // the screen's empty-cell texture

    // A flat colour on a headless context; a material that draws nothing on the recording one.
    GuiMaterial material(const std::string& name, float r, float g, float b, uint32_t priority = 0) const {
        if (!headless)
            return movieMaterial(name, priority);
        return flatColourMaterial(name, r, g, b, priority);
    }

    static std::string iconCfg(int trophies) {
        std::string cfg = "Root = { Class = cGUIQOModelNode\n File = icon.qom\n"
                          "  Group = { Class = cGUIQOPlaneNode\n Plane = GroupPlane }\n"
                          "  Icon = { Class = cGUIQOPlaneNode\n Plane = IconPlane }\n"
                          "  Anim = { Class = cGUIQOAnimNode\n File = icon.qoa }\n"
                          "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = AreaRect }\n";
        for (const char* plane :
             {"Selection", "SelectionGroup", "PackSelection", "RestoreIcon", "UpdateIcon", "TournamentIcon",
              "FirstPlaceIcon", "DarkenPlane", "Status", "Flash", "Background", "Border"})
            cfg += std::string("  ") + plane + " = { Class = cGUIQOPlaneNode\n Plane = " + plane + "P }\n";
        for (const char* anim : {"UpdateAnim", "FlashAnim", "StatusAnim"})
            cfg += std::string("  ") + anim + " = { Class = cGUIQOAnimNode\n File = mark.qoa }\n";
        for (const char* group : {"New", "GroupNew"})
            cfg += std::string("  ") + group + " = { Class = cGUIQOGroupNode\n" +
                   "    Background = { Class = cGUIQOPlaneNode\n Plane = " + group + "P } }\n";
        for (int i = 1; i <= trophies; ++i)
            cfg += "  Trophy0" + std::to_string(i) + " = { Class = cGUIQOPlaneNode\n Plane = T" +
                   std::to_string(i) + " }\n";
        return cfg + "}\n";
    }

    void SetUp() override {
        TouchRig::SetUp();
        SetGUISFX(&sounds);
        SetCollectionServices(&services);
        gTableInfoHolder.Reset();
        gActiveTableID = gActiveGroupID = -1;
        GuiModelDescription icon;
        // The selection marks frame the icon (drawn first), the icon and group pictures cover their
        // middles, the other marks are small squares at the middle.
        icon.root.children = {guiRectangle("AreaRect", 1, 1).at(0, 0, -5),
                              guiPlane("SelectionP", 0.95f, 0.95f, 2),
                              guiPlane("SelectionGroupP", 0.95f, 0.95f, 2),
                              guiPlane("PackSelectionP", 0.95f, 0.95f, 3),
                              guiPlane("IconPlane", 0.8f, 0.8f, 1),
                              guiPlane("GroupPlane", 0.8f, 0.8f, 4),
                              guiDummy("dummy_icon_back")};
        for (const char* plane :
             {"RestoreIconP", "UpdateIconP", "TournamentIconP", "FirstPlaceIconP", "DarkenPlaneP", "StatusP",
              "FlashP", "BackgroundP", "BorderP", "NewP", "GroupNewP", "T1", "T2", "T3", "T4", "T5"})
            icon.root.children.push_back(guiPlane(plane, 0.2f, 0.2f));
        icon.materials = {material("M", 0.9f, 0.9f, 0.9f, 2), material("IconM", 0.2f, 0.4f, 0.9f, 1),
                          material("SelM", 1, 0.85f, 0.1f, 0), material("PackSelM", 0.9f, 0.3f, 0.1f, 0),
                          material("GroupM", 0.2f, 0.7f, 0.3f, 1)};
        write("icon.qom", buildGuiModel(icon));
        write("icon.qoa", buildGuiAnimation({{"default", 0, 6}, {"select", 6, 12}}, 12));
        write("mark.qoa", buildGuiAnimation({{"appear", 0, 3}, {"idle", 3, 6}, {"disappear", 6, 9}}, 9));
        write("table_icon.cfg", iconCfg(4));
        write("icon_five.cfg", iconCfg(5));
        write("icon_status_play.qot", buildGuiTexture(1, 1, {{255, 255, 255, 255}}));
        write("empty_cell.qot", buildGuiTexture(1, 1, {{0, 0, 0, 255}}));
        GuiModelDescription m;
        m.root.children = {guiRectangle("IconAreaRect", 3, 2).at(0, 0, -5), guiPlane("FrameL", 0.2f, 1, 1),
                           guiPlane("FrameR", 0.2f, 1, 1)};
        m.materials = {movieMaterial("M"), material("FrameM", 0.7f, 0.2f, 0.8f, 3)};
        write("matrix.qom", buildGuiModel(m));
        write("matrix.cfg", "Root = { Class = cGUIQOModelNode\n File = matrix.qom\n"
                            "  Matrix = { Class = cGUIQOGroupNode\n"
                            "    IconArea = { Class = cGUIQORectangleAreaNode\n Rectangle = IconAreaRect }\n"
                            "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = IconAreaRect }\n"
                            "    GroupBG01 = { Class = cGUIQOGroupNode\n"
                            "      Left = { Class = cGUIQOPlaneNode\n Plane = FrameL }\n"
                            "      Right = { Class = cGUIQOPlaneNode\n Plane = FrameR } } } }\n");
        build({{"M", "matrix.cfg"}});
    }
    void TearDown() override {
        gTableInfoHolder.Reset();
        gActiveTableID = gActiveGroupID = -1;
        userProfile.setDefaultValues();
        SetCollectionServices(nullptr);
        SetGUISFX(nullptr);
        emptyTexture.Destroy();
        TouchRig::TearDown();
    }

    void landscape(std::vector<std::pair<int, int>> layouts, bool portrait = false) {
        for (auto& [x, y] : layouts) {
            cCollectionLayoutCreator::sLayoutInfo info;
            info.X = static_cast<signed char>(x);
            info.Y = static_cast<signed char>(y);
            (portrait ? creator.m_Portrait : creator.m_Landscape).add(info);
        }
    }

    // The matrix with its icons, focused in the screen's layout and active.
    void makeMatrix(int icons = 8) {
        GUI::cGUIScreen* s = screen("M");
        matrix = new cTableCollectionComponent(&s->m_ComponentGroup, s->m_Movie,
                                               Qo::PureString("Root.Matrix"), &creator, 5);
        emptyTexture.Create(Qo::PureString("empty_cell.qot"), true);
        emptyTexture.Upload();
        matrix->m_EmptyTexture = emptyTexture.GetTexture();
        matrix->Initialize();
        matrix->CreateIconComponents(host->loadRepository, lib(), scene, icons);
        lib().Initialize(false);
        Qo::bitmapRepository.loadTextures_(nullptr, false);
        lib().Upload();
        matrix->PostInitialize();
        matrix->AddTo(&s->m_TouchHandler);
        matrix->m_NavNode.m_Layout = &s->m_NavigationLayout;
        s->m_NavigationLayout.Enable();
        matrix->Activate();
        s->m_NavigationLayout.SetFocused(&matrix->m_NavNode);
    }

    // An entry of the table list: installed (type 6) or offered (3), with pack and category.
    cTableInfoBase* table(int id, bool installed, int pack = 255, int category = -1, bool group = false) {
        auto entry = Qo::SharedPointer<cTableInfoBase>(new cTableInfoBase(id));
        previews.push_back(std::make_unique<cTableInfoBase::Preview>());
        cTableInfoBase::Preview* p = previews.back().get();
        p->ContextID = id;
        p->IsGroup = group;
        entry->preview = p;
        entry->installed = installed;
        entry->type = installed ? cTableInfoBase::kInstalled : cTableInfoBase::kObtainable;
        entry->purchaseGroupId = uint8_t(pack);
        entry->guiCategory = static_cast<signed char>(category);
        entry->guiIndex = id;
        entry->allTimeLeaderboardId = 1000 + id;
        gTableInfoHolder.entries.add(entry);
        return entry.get();
    }

    cCollectionIconComponent* icon(int i) const { return matrix->GetIcon(i); }
    // The table ids of the laid-out cells, row by row ("1 2 3|4 -1 -1|").
    std::string cells() const {
        std::string out;
        for (int i = 0; i < matrix->m_CellCount; ++i) {
            out += std::to_string(icon(i)->GetTableID());
            out += (i + 1) % matrix->m_Columns == 0 ? "|" : " ";
        }
        return out;
    }
    std::vector<int> selection() const {
        return std::vector<int>(matrix->m_Selection, matrix->m_Selection + matrix->m_SelectionCount);
    }
    // Whether the node draws: a plane's space is visible; a group draws when its first child does.
    static bool shown(const cGUIQOMovieNode* node) {
        if (node == nullptr)
            return false;
        if (auto* plane = dynamic_cast<const cGUIQOPlaneNode*>(node))
            return plane->m_PlaneSpace != nullptr && plane->m_PlaneSpace->visible;
        if (node->m_TypeCode == cGUIQOMovieNode::Type_Group)
            return node->m_Children.getCount() > 0 && shown(node->m_Children[0]);
        return node->IsVisible();
    }
    static bool shown(const cGUIQOMovieNodeOwner& owner) { return shown(owner.m_Node); }
};

} // namespace qotest
