/*
 * Writes a generated set of models, animations and movies, turns a configuration text into two
 * info-pane layers, and steps them frame by frame. SetUp only prepares the data and the plain
 * screen group; a test then calls createInfo, usually followed by open and settle, and TearDown
 * drops the layers again. The pane text and the handler class meet through the class name: each
 * Handler block names ScriptedPane, which is registered at the end of the file. The info and group
 * pointers are borrowed from infoLayers and are valid only between createInfo and dropInfoLayers.
 */
#pragma once

// The info-pane rig: the screen-layer rig's "Screens" layer (for the info-pane spot) with the
// info-pane layers "InfoPane" and "GroupInfoPane" made from a layers configuration over kit data:
// a layer movie ("ip.cfg", portrait "ipp.cfg") whose box model holds the touch areas, the three
// position dummies and the model's fallback spaces, "Root.Anim" with "in" and "out"; an animated
// dial movie ("iq.cfg") with page spaces and colour materials; pane movies with one coloured
// panel each. The panes are ScriptedPane: their validity, loading and icon override are the
// test's to set.

#include "App/TableInfo.h"
#include "KEL_GUI/InfoPane/InfoPaneLayer.h"
#include "KEL_GUI/InfoPane/TableIconComponent.h"

#include "kelgui/support/ScreenLayerRig.h"

#include <string>
#include <vector>

namespace qotest {

// A pane handler that mostly records what the layer does to it: calls are counted and the last
// arguments kept, so a test can compare them with what it expected. Its answers come from plain
// public fields that may be changed at any moment.
class ScriptedPane : public cInfoPane {
public:
    QO_RTI_CONCRETE(ScriptedPane)
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        tChildRTIClass::AddParent<cInfoPane>(record, p);
    }
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }

    // Keeps only the latest arguments and does not pass the call on to cInfoPane; earlier calls
    // survive only in the count.
    void ProcessPane(bool online, int tableId, int tableIndex) override {
        ++processed;
        lastOnline = online;
        lastTable = tableId;
        lastIndex = tableIndex;
    }
    Qo::Ucs2 GetHeaderText() const override {
        ++headerReads;
        Qo::Ucs2 text;
        // The length is passed explicitly, so an empty header gives a text of length zero.
        text.set(header.c_str(), int(header.size()));
        return text;
    }
    bool HasIconOverride() const override { return iconOverride; }
    void Activated() override {
        ++arrivals;
        // The base class still has to run here, unlike in ProcessPane, since this override only
        // adds the count.
        cInfoPane::Activated();
    }
    // Returns true for each event, whatever its button, and never reaches the base handler. The
    // codes stay in order of arrival, repeats included.
    bool OnButtonEvent(GUI::sButtonEventData& event) override {
        codes.push_back(event.button);
        return true;
    }
    // Gives an empty string while the pane has no screen, so it can be called at any stage.
    std::string Name() const { return m_Screen != nullptr ? Utf8Name(m_Screen->GetName()) : std::string(); }
    static std::string Utf8Name(const Qo::PureString& s) {
        return std::string(s.getText(), size_t(s.getLength()));
    }

    std::string header = "Header";
    bool iconOverride = false;
    int processed = 0;
    bool lastOnline = false;
    // Starts at -2 because -1 is already the rig's value for no active table; a test can thus tell
    // "never processed" from "processed without a table".
    int lastTable = -2;
    int lastIndex = -2;
    int arrivals = 0;
    // Mutable because GetHeaderText is const yet has to count its reads.
    mutable int headerReads = 0;
    std::vector<int> codes;
};

class InfoPaneRig : public ScreenLayerRig {
protected:
    // Holds the shared references that keep the layers alive; info and group below are plain
    // pointers into it.
    Qo::DynamicArray<Qo::SharedPointer<GUI::cGUILayer>> infoLayers;
    cInfoPaneLayer* info = nullptr;
    cInfoPaneLayer* group = nullptr;
    // The active table is a global, so its value is kept here and put back in TearDown, or it
    // would leak into the next test.
    int previousTable = -1;

    InfoPaneRig() {}
    explicit InfoPaneRig(HeadlessSize size) : ScreenLayerRig(size) {}

    void SetUp() override {
        ScreenLayerRig::SetUp();
        previousTable = gActiveTableID;
        gActiveTableID = -1;
        writeInfoData();
        createPlain(screenGroup("A"));
    }
    void TearDown() override {
        // The layers go first: they hold a pointer to the rig's scene, so they must not outlast
        // what the base rig tears down.
        dropInfoLayers();
        gActiveTableID = previousTable;
        ScreenLayerRig::TearDown();
    }

    // The pane material: a flat colour per pane (i = 0, 1, 2...).
    virtual GuiMaterial paneMaterial(const std::string& name, int i) const {
        // The index wraps after four, so i = 5 gives 5 % 4 = 1, the green entry. It must not be
        // negative, as the remainder would then index before the table.
        static const float colours[4][3] = {
            {0.85f, 0.2f, 0.2f}, {0.2f, 0.7f, 0.3f}, {0.2f, 0.35f, 0.9f}, {0.9f, 0.8f, 0.2f}};
        return flatColourMaterial(name, colours[i % 4][0], colours[i % 4][1], colours[i % 4][2], 2);
    }

    void writeInfoData() {
        // The box: touch areas, the three positions (and the model's own fallback spaces a little
        // lower), the page spaces of the animated dial and a backdrop.
        GuiModelDescription box;
        // BoxPlane must stay the last child, because the portrait variant below replaces
        // children.back().
        box.root.children = {guiRectangle("AreaRect", 1.0f, 0.8f).at(0, 0, -5),
                             guiRectangle("LeftRect", 0.2f, 0.8f).at(-0.9f, 0, -5),
                             guiRectangle("RightRect", 0.2f, 0.8f).at(0.9f, 0, -5),
                             guiRectangle("ArrowLRect", 0.15f, 0.15f).at(-0.9f, -0.6f, -5),
                             guiRectangle("ArrowRRect", 0.15f, 0.15f).at(0.9f, -0.6f, -5),
                             guiTextRectangle("HeaderRect", 1.0f, 0.2f).at(0, 0.55f, -5),
                             guiDummy("pos_left").at(-1.1f, 0, -5),
                             guiDummy("pos_main").at(0, 0, -5),
                             guiDummy("pos_right").at(1.1f, 0, -5),
                             guiDummy("dummy_list_left").at(-1.1f, -0.2f, -5),
                             guiDummy("dummy_list").at(0, -0.2f, -5),
                             guiDummy("dummy_list_right").at(1.1f, -0.2f, -5),
                             guiDummy("dummy_info_page1").at(0, 0, -5),
                             guiDummy("dummy_info_page2").at(0.5f, 0.1f, -5.5f),
                             guiDummy("dummy_info_page3").at(-0.5f, 0.1f, -5.5f),
                             guiPlane("IconPlane", 0.2f, 0.2f).at(-0.55f, 0.55f, -5),
                             guiPlane("BoxPlane", 1.4f, 1.3f).at(0, 0, -7)};
        box.materials = {flatColourMaterial("BoxMat", 0.25f, 0.25f, 0.3f, 1), movieMaterial("C1"),
                         movieMaterial("C2"), movieMaterial("C3")};
        // Written before the description is altered: the same object is reused for the portrait
        // file, so moving this down would give both files the portrait box.
        write("box.qom", buildGuiModel(box));
        // The portrait box: taller, another shade.
        box.root.children.back() = guiPlane("BoxPlane", 1.3f, 1.9f).at(0, 0, -7);
        // Index 0 is BoxMat; the page colours C1 to C3 behind it stay as they are.
        box.materials[0] = flatColourMaterial("BoxMat", 0.35f, 0.3f, 0.2f, 1);
        write("boxp.qom", buildGuiModel(box));
        GuiModelDescription rootModel;
        rootModel.root.children = {guiDummy("Anchor")};
        rootModel.materials = {movieMaterial("R")};
        write("ip.qom", buildGuiModel(rootModel));
        // By the button rig's figure of 0.2 s for six frames, "in" and "out" take 0.4 s each, and
        // the dial's two 30-frame clips one second each.
        write("ip.qoa", buildGuiAnimation({{"in", 0, 12}, {"out", 12, 24}}, 24));
        write("dial.qoa", buildGuiAnimation({{"left", 0, 30}, {"right", 30, 60}}, 60));
        const std::string area = "Class = cGUIQORectangleAreaNode\n Rectangle = ";
        // Builds one layer movie as text. The dialExtras nodes land inside TouchArea, beside its
        // Area, so they must be complete nodes with balanced braces; the closing line at the end
        // shuts PaneBox and then Root.
        auto layerMovie = [&](bool dummies, bool portrait, const std::string& dialExtras) {
            std::string text = "Root = { Class = cGUIQOModelNode\n File = ip.qom\n";
            text +=
                "  Anim = { Class = cGUIQOAnimNode\n File = ip.qoa }\n"
                "  PaneBox = { Class = cGUIQOModelNode\n File = " +
                std::string(portrait ? "boxp" : "box") +
                ".qom\n"
                "    TouchArea = { Class = cGUIQOGroupNode\n Area = { " +
                area + "AreaRect }\n" + dialExtras +
                " }\n"
                "    LeftTouchArea = { Class = cGUIQOGroupNode\n Area = { " +
                area +
                "LeftRect } }\n"
                "    RightTouchArea = { Class = cGUIQOGroupNode\n Area = { " +
                area +
                "RightRect } }\n"
                "    ArrowLeft = { Class = cGUIQOGroupNode\n Area = { " +
                area +
                "ArrowLRect } }\n"
                "    ArrowRight = { Class = cGUIQOGroupNode\n Area = { " +
                area +
                "ArrowRRect } }\n"
                "    Header = { Class = cGUIQODynamicTextNode\n Rectangle = HeaderRect\n FontSize = 16 }\n"
                "    Box = { Class = cGUIQOPlaneNode\n Plane = BoxPlane }\n"
                "    Indicator = { Class = cGUIQOGroupNode }\n"
                "    TableIcon = { Class = cGUIQOGroupNode\n Plane = { Class = cGUIQOPlaneNode\n"
                " Plane = IconPlane } }\n";
            // Without these nodes the movie names no positions itself, which leaves the dummy_list
            // spaces of the box model as the fallback; ipf.cfg is made that way.
            if (dummies)
                text += "    DummySpaceLeft = { Class = cGUIQOSpaceOwnerNode\n SpaceName = pos_left }\n"
                        "    DummySpaceMain = { Class = cGUIQOSpaceOwnerNode\n SpaceName = pos_main }\n"
                        "    DummySpaceRight = { Class = cGUIQOSpaceOwnerNode\n SpaceName = pos_right }\n";
            return text + "  } }\n";
        };
        write("ip.cfg", layerMovie(true, false, ""));
        write("ipp.cfg", layerMovie(true, true, ""));
        write("ipf.cfg", layerMovie(false, false, ""));
        write("iq.cfg", layerMovie(true, false,
                                   "      Anim = { Class = cGUIQOAnimNode\n File = dial.qoa }\n"
                                   "      ColorMat1 = { Class = cGUIQOMaterialNode\n Material = C1 }\n"
                                   "      ColorMat2 = { Class = cGUIQOMaterialNode\n Material = C2 }\n"
                                   "      ColorMat3 = { Class = cGUIQOMaterialNode\n Material = C3 }\n"));
        // Four panes, numbered 0 to 3, are all that exist on disk, which bounds the movie number
        // passed to pane().
        for (int i = 0; i < 4; ++i) {
            const std::string name = "pane" + std::to_string(i);
            GuiModelDescription pane;
            pane.root.children = {guiPlane("PanelPlane", 0.9f, 0.7f)};
            pane.materials = {paneMaterial("P" + std::to_string(i), i)};
            write(name + ".qom", buildGuiModel(pane));
            write(name + ".cfg", "Root = { Class = cGUIQOModelNode\n File = " + name +
                                     ".qom\n"
                                     "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane } }\n");
        }
        // A pane with a header label of its own.
        write("labelled.cfg", "Root = { Class = cGUIQOModelNode\n File = pane3.qom\n"
                              "  Panel = { Class = cGUIQOPlaneNode\n Plane = PanelPlane }\n"
                              "  Header = { Class = cGUIQODynamicTextNode\n Rectangle = PanelPlane\n"
                              " FontSize = 16 } }\n");
    }

    // Makes the configuration entry for one pane, with the same movie for landscape and portrait.
    // For example, pane("G0", 3) names pane3.cfg twice. The optional keys go inside the Handler
    // block, after its Class.
    static std::string pane(const std::string& name, int movie, const std::string& keys = "") {
        const std::string cfg = "pane" + std::to_string(movie) + ".cfg";
        return " " + name + " = { Movie = " + cfg + "\n MovieP = " + cfg +
               "\n Handler = { Class = ScriptedPane\n" + keys + " } }\n";
    }

    // "InfoPane" with the panes and keys given, "GroupInfoPane" with one pane; both brought up.
    void createInfo(const std::string& panes, const std::string& keys = "Movie = ip.cfg\n",
                    const std::string& groupPanes = pane("G0", 3)) {
        Qo::Config config;
        Qo::TextFileMessages messages;
        // The keys text is joined directly to the panes, so it should end with a line break.
        // Passing it replaces the default, so it must then name the movie itself.
        const std::string text =
            "InfoPane = { Class = cInfoPaneLayer\n Indicator = cIndicatorHandlerComponent\n" + keys + panes +
            " }\nGroupInfoPane = { Class = cInfoPaneLayer\n Movie = ip.cfg\n" + groupPanes + " }\n";
        // A failed ASSERT leaves only this function, not the test that called it; info and group
        // are still null if loading fails here.
        ASSERT_TRUE(config.load(Qo::ConstString(text.data(), int(text.size())), messages));
        GUI::cGUILayer::CreateLayersFrom(config, infoLayers);
        ASSERT_EQ(infoLayers.getCount(), 2);
        // The order follows the text above, where InfoPane comes first.
        info = dynamic_cast<cInfoPaneLayer*>(infoLayers[0].get());
        group = dynamic_cast<cInfoPaneLayer*>(infoLayers[1].get());
        ASSERT_NE(info, nullptr);
        ASSERT_NE(group, nullptr);
        for (cInfoPaneLayer* l : {info, group}) {
            // The scene is set before the layer is brought up, so it is already in place during
            // that step.
            l->m_Scene = &scene;
            bringUpLayer(l);
        }
    }
    void dropInfoLayers() {
        // Does nothing on an empty list, so TearDown may call it even when a test made no layers.
        // Each layer leaves the GUI before it is destroyed, and the references are released last.
        for (int i = 0; i < infoLayers.getCount(); ++i) {
            GUI::gGUI.RemoveGUILayer(infoLayers[i].get());
            infoLayers[i]->Destroy();
        }
        infoLayers.removeAll();
        info = group = nullptr;
    }

    ScriptedPane* paneOf(cInfoPaneLayer* l, int i) const {
        // Null when the handler is not a ScriptedPane.
        return dynamic_cast<ScriptedPane*>(l->GetPaneHandler(i));
    }
    ScriptedPane* paneOf(int i) const { return paneOf(info, i); }
    // A null layer means info, so createInfo must have run; the result is empty when the layer has
    // no current pane.
    std::string currentName(cInfoPaneLayer* l = nullptr) const {
        cInfoPaneLayer* layer = l != nullptr ? l : info;
        return layer->GetCurrentPane() != nullptr ? ScriptedPane::Utf8Name(layer->GetCurrentPane()->GetName())
                                                  : std::string();
    }
    // Opens the layer and runs until it is shown.
    void open(cInfoPaneLayer* l = nullptr) {
        cInfoPaneLayer* layer = l != nullptr ? l : info;
        layer->Activate(0);
        // Stops as soon as the layer is shown, after at most 60 steps; the check below then turns
        // a timeout into a failure.
        for (int i = 0; i < 60 && layer->GetState() != cInfoPaneLayer::State_Shown; ++i)
            frames(1);
        ASSERT_EQ(layer->GetState(), cInfoPaneLayer::State_Shown);
    }
    // Runs until the layer is at rest again (a switch ended); false when it never was.
    bool settle(int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            // Runs a frame before looking at the state, so a switch that begins only with the next
            // frame is not missed. Only info is watched, and any state other than switching counts
            // as rest, hidden ones included.
            frames(1);
            if (info->GetState() != cInfoPaneLayer::State_Switching)
                return true;
        }
        return false;
    }
};

// Inline because the definition sits in a header, which several sources may include. The string
// must match the Class value that pane() writes.
inline QO_RTI_DEFINE(ScriptedPane, "ScriptedPane");

} // namespace qotest
