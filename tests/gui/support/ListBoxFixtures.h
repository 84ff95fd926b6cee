#pragma once

// List boxes on writer-made movies: a list node "Root.List" with a touch rectangle "Area",
// rows "Row1" … "RowN" one pitch apart from the top, a cursor plane and the row-scroll
// animation "RowScrollAnim" (one clip); and a data source that binds one probe row per
// "Row%n" node, remembers what every row was set up with and records focus calls.

#include "GUI/Components/GUIListBox.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOMovieNodes.h"

#include "gui/support/ComponentFixtures.h"
#include "writers/GuiModelBuilder.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

// A row: the node it is bound to and what it shows.
class cProbeRow : public cTestComponent {
public:
    using cTestComponent::cTestComponent;
    cGUIQOMovieNodeOwner m_Node;
    int m_Index = -2; // not set up yet
    bool m_Focused = false;
};

class ProbeRowsSource : public cGUIListBox::cHandlerInterface {
public:
    explicit ProbeRowsSource(int count) : count(count) {}

    int GetDataSize() const override { return count; }
    int Initialize(GUI::cGUIComponentGroup& group, GUI::cGUITouchHandler&,
                   cGUIQOMovieNodeOwner& owner) override {
        return bind(&group, owner);
    }
    int OnMovieChanged(GUI::cGUIComponentGroup&, GUI::cGUITouchHandler&,
                       cGUIQOMovieNodeOwner& owner) override {
        return bind(nullptr, owner);
    }
    void SetupRow(GUI::cGUIComponentGroup&, int row, int index, bool focused) override {
        setups.push_back({row, index});
        if (row < int(rows.size())) {
            rows[size_t(row)]->m_Index = index;
            rows[size_t(row)]->m_Focused = focused;
        }
    }
    void SetFocused(GUI::cGUIComponentGroup&, int row, int index) override {
        focusCalls.push_back({row, index});
        for (size_t r = 0; r < rows.size(); ++r)
            rows[r]->m_Focused = int(r) == row;
    }
    void OnFocused(GUI::cGUIComponentGroup&, int row, int index) override { gained.push_back({row, index}); }
    void OnFocusLost(GUI::cGUIComponentGroup&, int row, int index) override { lost.push_back({row, index}); }

    // The rows bound now; rows past the movie's last "Row%n" keep no node.
    int bound() const {
        int n = 0;
        for (const cProbeRow* row : rows)
            n += row->m_Node.IsValid() ? 1 : 0;
        return n;
    }

    int count;
    std::vector<cProbeRow*> rows; // owned by the list box's row group
    std::vector<std::pair<int, int>> setups, focusCalls, gained, lost;

private:
    // Row n binds node "Row<n>" and has id n - 1; with a group, missing rows are created.
    int bind(GUI::cGUIComponentGroup* group, cGUIQOMovieNodeOwner& owner) {
        int n = 0;
        for (;; ++n) {
            const std::string name = "Row" + std::to_string(n + 1);
            cGUIQOMovieNode* node =
                owner.IsValid() ? owner.GetNodeByName(Qo::PureString(name.c_str())) : nullptr;
            if (node == nullptr)
                break;
            if (n == int(rows.size())) {
                if (group == nullptr)
                    break;
                rows.push_back(new cProbeRow(group, n));
            }
            rows[size_t(n)]->m_Node.Set(owner.m_Movie, node);
        }
        for (size_t r = size_t(n); r < rows.size(); ++r)
            rows[r]->m_Node.Invalidate();
        return n;
    }
};

// The statistics list's selector, vertical, over the list's touch rectangle.
inline cAbstractSelector::sDescriptor listSelector(cGUIQOMovieNodeOwner* area) {
    cAbstractSelector::sDescriptor d;
    d.m_Selector = {0.1f, 50.0f, 0.3f, 20.0f, 8.0f, 50.0f, 4.5f, 0.2f, 10, false};
    d.m_Scroller.m_AreaNode = area;
    d.m_Vertical = true;
    return d;
}

struct ListMovie {
    int rows;           // "Row%n" nodes, spares included
    float pitch;        // between rows
    float width = 1.8f; // of a row
    // A scroll bar "Root.ScrollBar" (thumb and rectangle "Bar") right of the list, as high as
    // the touch rectangle.
    bool scrollBar = false;
};

// The movie "<name>.cfg" of the list, its model "<name>.qom" and the row-scroll animation
// "rowscroll.qoa" (clip "row" of frames 10-40 at 30 frames a second). The touch rectangle spans
// the regular rows. Materials: 0 rows, 1 cursor, 2-5 the item swatches of the goldens.
inline void writeListMovie(const std::function<void(const std::string&, const Bytes&)>& write,
                           const std::string& name, const ListMovie& m) {
    GuiModelDescription d;
    const int modelRows = m.rows;
    const float top = 0.5f * m.pitch * float(modelRows - 1);
    std::vector<GuiNode> children = {
        guiRectangle("Area", m.width, m.pitch * float(modelRows - 2)).at(0, 0, -5),
        guiPlane("Cursor", m.width + 0.08f, m.pitch * 0.9f, 1)};
    for (int r = 0; r < modelRows; ++r)
        children.push_back(guiPlane("RowPlane" + std::to_string(r + 1), m.width, m.pitch * 0.8f, 0)
                               .at(0, top - m.pitch * float(r), 0));
    if (m.scrollBar) {
        const float x = 0.5f * m.width + 0.3f;
        children.push_back(guiRectangle("BarRect", 0.2f, m.pitch * float(modelRows - 2)).at(x, 0, -5));
        children.push_back(guiPlane("Thumb", 0.2f, 0.1f, 1));
    }
    for (int s = 0; s < 4; ++s)
        children.push_back(guiPlane("Swatch" + std::to_string(s), m.width * 0.6f, m.pitch * 0.5f, 2 + s));
    d.root.children = children;
    const float colours[6][3] = {{0.15f, 0.15f, 0.2f}, {1, 0.9f, 0.2f}, {1, 0.3f, 0.3f},
                                 {0.3f, 0.9f, 0.3f},   {0.3f, 0.5f, 1}, {0.9f, 0.4f, 1}};
    for (int i = 0; i < 6; ++i) {
        GuiMaterial mat;
        mat.name = "Colour" + std::to_string(i);
        mat.effectSource =
            "precision mediump float;\nuniform vec4 color;\n"
            "// QOBEGIN mainVS\nattribute vec3 pos;\nuniform mat4 worldViewProjection;\n"
            "void main() { gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n// QOEND\n"
            "// QOBEGIN mainFS\nvoid main() { gl_FragColor = vec4(color.rgb, 1.0); }\n// QOEND\n"
            "technique Main {\n  pass P0 { VertexShader = compile vs_2_0 mainVS(); "
            "PixelShader = compile ps_2_0 mainFS(); DepthTestEnable = false; }\n"
            "  pass Restore { DepthTestEnable = true; }\n}\n";
        mat.parameters = {floatsParameter("color", 2, {colours[i][0], colours[i][1], colours[i][2], 1})};
        d.materials.push_back(mat);
    }
    write(name + ".qom", buildGuiModel(d));
    write("rowscroll.qoa", buildGuiAnimation({{"row", 10, 40}}, 40));
    std::string cfg = "Root = { Class = cGUIQOModelNode\n File = " + name +
                      ".qom\n"
                      "  List = { Class = cGUIQOGroupNode\n"
                      "    Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Area }\n"
                      "    Cursor = { Class = cGUIQOPlaneNode\n Plane = Cursor }\n"
                      "    RowScrollAnim = { Class = cGUIQOAnimNode\n File = rowscroll.qoa }\n";
    for (int r = 1; r <= m.rows; ++r)
        cfg += "    Row" + std::to_string(r) + " = { Class = cGUIQOPlaneNode\n Plane = RowPlane" +
               std::to_string(r) + " }\n";
    for (int s = 0; s < 4; ++s)
        cfg += "    Swatch" + std::to_string(s) + " = { Class = cGUIQOPlaneNode\n Plane = Swatch" +
               std::to_string(s) + " }\n";
    cfg += "  }\n";
    if (m.scrollBar)
        cfg += "  ScrollBar = { Class = cGUIQOGroupNode\n"
               "    Thumb = { Class = cGUIQOPlaneNode\n Plane = Thumb }\n"
               "    Bar = { Class = cGUIQORectangleAreaNode\n Rectangle = BarRect } }\n";
    cfg += "}\n";
    write(name + ".cfg", Bytes(cfg.begin(), cfg.end()));
}

} // namespace qotest
