// Linear layouts on probe objects: placement by alignment and padding, shrinking by weights,
// the measure modes and FillParent; the 128-object limit; the area layout component built
// from a configuration, laying out in its rectangle area, and shrinking without allocating.

#include "GUI/Layout/GUILayout.h"
#include "GUI/Components/GUIAreaLayoutComponent.h"
#include "GUI/GUIQOMovieNodes.h"

#include "gui/support/ConfigFixtures.h"
#include "gui/support/MovieFixture.h"
#include "support/CountingNew.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qotest {

// A leaf that wants a size: free takes it, exact the constraint, at most the smaller of both.
// Records the last constraint and placement in plain fields (measuring allocates nothing).
class cProbeLayoutObject : public GUI::cGUILayoutObjectInterface {
public:
    QO_RTI_CONCRETE(cProbeLayoutObject)
    cClassRTIBase* GetClass() const override { return &s_ClassRTI; }
    // Width and Height are written straight into their fields, while Weight goes through
    // SetWeight, so a weight from a configuration passes the same check as one set in code. The
    // parent record and the interface are both registered here, so that a probe created by name
    // can stand in the Objects list of a layout.
    template <class D> static void InitClass(cClassRTIBase* record, D* p) {
        static_cast<tChildRTIClass*>(record)->m_Parents.add(&GUI::cGUILayoutObjectInterface::s_ClassRTI);
        tChildRTIClass::AddInterfaceOf<GUI::cGUILayoutObjectInterface>(record, p);
        record->AddProperty(new tSimpleRTIProperty<D, int>("Width", &D::wantedWidth));
        record->AddProperty(new tSimpleRTIProperty<D, int>("Height", &D::wantedHeight));
        record->AddProperty(new tManualRTIProperty<D, float>("Weight", &D::SetWeight, nullptr));
    }

    cProbeLayoutObject() {}
    // The weight goes straight into m_Weight without the check in SetWeight, so a test gets
    // exactly the value it asks for.
    cProbeLayoutObject(int width, int height, float weight = 1.0f)
        : wantedWidth(width), wantedHeight(height) {
        params.m_Weight = weight;
    }

    // Each axis is decided alone. A width of 600 offered at most 333 becomes 333, a width of 100
    // keeps its 100, and under an exact 333 both become 333. A mode that is neither exact nor at
    // most falls through to the wanted size, as free does. The constraint is stored before it is
    // used, so last holds the one from the latest pass.
    void OnMeasure(const GUI::sGUILayoutMeasureParam& c) override {
        ++measures;
        last = c;
        for (int axis = 0; axis < 2; ++axis) {
            const int wanted = axis == 0 ? wantedWidth : wantedHeight;
            const GUI::sGUILayoutMeasureParam::sAxis& a = c.m_Axis[axis];
            m_MeasuredSize[axis] = a.m_Mode == GUI::LayoutMode_Exact    ? a.m_Size
                                   : a.m_Mode == GUI::LayoutMode_AtMost ? std::min(wanted, a.m_Size)
                                                                        : wanted;
        }
    }
    void OnLayout(const GUI::sGUILayoutRefPosition& p, const GUI::sGUILayoutSize& s) override {
        ++layouts;
        at = p;
        size = s;
    }
    // The interface method is const but hands out params that can be changed, hence the cast. With
    // withParams off it returns null, which a layout has to take as a weight of 1.
    GUI::cGUILayoutParam* GetParams() const override {
        return withParams ? const_cast<GUI::cGUILayoutParam*>(&params) : nullptr;
    }
    void SetWeight(float w) { params.SetWeight(w); }

    int wantedWidth = 0, wantedHeight = 0;
    GUI::cGUILayoutParam params;
    bool withParams = true;
    // Both count calls over the probe's whole life and are not reset by a new pass, so a test that
    // lays out twice expects 2.
    int measures = 0, layouts = 0;
    GUI::sGUILayoutMeasureParam last;
    GUI::sGUILayoutRefPosition at;
    GUI::sGUILayoutSize size;
};

// The name given here is the one the configurations below write after Class, so changing it breaks
// them while the file still compiles.
inline tClassRTI cProbeLayoutObject::s_ClassRTI(Qo::PureString("cProbeLayoutObject"),
                                                &cProbeLayoutObject::InitClassRTI,
                                                &cProbeLayoutObject::CreateObject,
                                                &cProbeLayoutObject::DestroyObject);

} // namespace qotest

namespace {

using namespace qotest;
using Movie = Qo::SharedPointer<cGUIQOMovie>;

// Builds the constraint for a layout whose main axis is o, where 0 is the width and 1 the height.
// The index 1 - o is the other axis, which gets at most 500, well above the 50 or 100 that the
// probes want across.
GUI::sGUILayoutMeasureParam constraint(int o, int mode, int limit) {
    GUI::sGUILayoutMeasureParam c;
    c.m_Axis[o] = {mode, limit};
    c.m_Axis[1 - o] = {GUI::LayoutMode_AtMost, 500};
    return c;
}

// One row of the table. wanted, sizes and offsets need the same length, since the test indexes the
// last two by the position of an object in wanted. weights is either empty, leaving each probe at
// its default of 1, or just as long.
struct LayoutCase {
    const char* name;
    int orientation;
    // The rows below use 0 for start, 1 for centred, 2 for spread and 3 for end. The same numbers
    // apply to m_HAlign in a row and m_VAlign in a column.
    int mainAlign;
    int padding;
    bool fillParent;
    std::vector<int> wanted; // main sizes; every cross size is 50
    std::vector<float> weights;
    int mode;                 // of the constraint on the main axis
    int limit;                // its size, also the size given to OnLayout
    std::vector<int> sizes;   // measured main sizes
    std::vector<int> offsets; // main positions
    // This can differ from the sum of sizes: with fillParent two objects of 100 and 200 under a
    // limit of 1000 give 1000, without it 300. An exact constraint gives 1000 either way.
    int layoutSize;           // the layout's own measured main size
};

// Placement starts from the space left over. Centred: 100 + 200 + 100 and two paddings of 10 make
// 420, the 580 left are halved, so the first object starts at 290. End: 300 and one padding of 5
// make 305, so it starts at 695. Spread: 390 in 400 leaves 10 for three gaps, and the positions
// 103, 206 and 310 show that the thirds add up before they are cut to whole numbers; gaps of 3
// would end at 309. A single spread object goes to the end, at 900.
TEST(LinearLayout, PlacesAndShrinksItsObjectsOnTheMainAxis) {
    using GUI::LayoutMode_AtMost, GUI::LayoutMode_Exact, GUI::LayoutMode_Free;
    // Shrinking begins when the content is larger than the limit. Weights 1, 1, 2 split 1000 into
    // 250, 250 and 500. Padding comes off before the split: two objects with 10 between them share
    // 990, so each gets 495 and the second starts at 505. Without any weight above zero the shares
    // are equal. In the free cases the limit is only a hint: 700 + 700 stays 1400, while with
    // fillParent a content of 100 grows to the 1000 of the hint.
    const LayoutCase cases[] = {
        {"column centred",
         1,
         1,
         10,
         true,
         {100, 200, 100},
         {},
         LayoutMode_AtMost,
         1000,
         {100, 200, 100},
         {290, 400, 610},
         1000},
        {"column spread",
         1,
         2,
         10,
         true,
         {100, 200, 100},
         {},
         LayoutMode_AtMost,
         1000,
         {100, 200, 100},
         {0, 400, 900},
         1000},
        {"uneven spread",
         1,
         2,
         0,
         true,
         {100, 100, 100, 90},
         {},
         LayoutMode_AtMost,
         400,
         {100, 100, 100, 90},
         {0, 103, 206, 310},
         400},
        {"one object spread", 1, 2, 0, true, {100}, {}, LayoutMode_AtMost, 1000, {100}, {900}, 1000},
        {"start", 0, 0, 5, true, {100, 200}, {}, LayoutMode_AtMost, 1000, {100, 200}, {0, 105}, 1000},
        {"end", 0, 3, 5, true, {100, 200}, {}, LayoutMode_AtMost, 1000, {100, 200}, {695, 800}, 1000},
        {"row by weights",
         0,
         0,
         0,
         true,
         {600, 600, 600},
         {1, 1, 2},
         LayoutMode_AtMost,
         1000,
         {250, 250, 500},
         {0, 250, 500},
         1000},
        // the middle one takes 100 of its 333 and leaves; the others share the 900 left
        {"one leaves, the rest re-shared",
         0,
         0,
         0,
         true,
         {600, 100, 600},
         {},
         LayoutMode_AtMost,
         1000,
         {450, 100, 450},
         {0, 450, 550},
         1000},
        {"padding shrinks the share",
         0,
         0,
         10,
         true,
         {600, 600},
         {},
         LayoutMode_Exact,
         1000,
         {495, 495},
         {0, 505},
         1000},
        {"no active weight: equal shares",
         0,
         0,
         0,
         true,
         {600, 600},
         {0, 0},
         LayoutMode_AtMost,
         1000,
         {500, 500},
         {0, 500},
         1000},
        // the weightless one gets 0 at first, then what the other leaves
        {"a zero weight among others",
         0,
         0,
         0,
         true,
         {600, 600},
         {0, 1},
         LayoutMode_AtMost,
         1000,
         {400, 600},
         {0, 400},
         1000},
        {"at most, fill false: content",
         1,
         0,
         0,
         false,
         {100, 200},
         {},
         LayoutMode_AtMost,
         1000,
         {100, 200},
         {0, 100},
         300},
        {"at most, fill true: limit",
         1,
         0,
         0,
         true,
         {100, 200},
         {},
         LayoutMode_AtMost,
         1000,
         {100, 200},
         {0, 100},
         1000},
        {"exact: the limit",
         1,
         0,
         0,
         false,
         {100, 200},
         {},
         LayoutMode_Exact,
         1000,
         {100, 200},
         {0, 100},
         1000},
        {"free, fill false: content over the hint",
         1,
         0,
         0,
         false,
         {700, 700},
         {},
         LayoutMode_Free,
         1000,
         {700, 700},
         {0, 700},
         1400},
        {"free, fill true: the larger", 1, 0, 0, true, {100}, {}, LayoutMode_Free, 1000, {100}, {0}, 1000},
        {"a mode made up in code acts as free",
         1,
         0,
         0,
         false,
         {700, 700},
         {},
         7,
         1000,
         {700, 700},
         {0, 700},
         1400},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int o = c.orientation;
        // The layout keeps plain pointers to the probes. Holding each probe by unique_ptr keeps
        // its address fixed while the vector grows, and declaring the vector before the layout
        // lets the probes outlive it.
        std::vector<std::unique_ptr<cProbeLayoutObject>> objects;
        GUI::cGUILayoutLinear layout;
        layout.m_Orientation = (signed char)o;
        (o == 1 ? layout.m_VAlign : layout.m_HAlign) = (signed char)c.mainAlign;
        layout.m_Padding = (signed char)c.padding;
        layout.m_FillParent = c.fillParent;
        for (size_t i = 0; i < c.wanted.size(); ++i) {
            objects.push_back(
                std::make_unique<cProbeLayoutObject>(o == 0 ? c.wanted[i] : 50, o == 1 ? c.wanted[i] : 50));
            if (!c.weights.empty())
                objects.back()->params.m_Weight = c.weights[i];
            ASSERT_TRUE(layout.AddObject(objects.back().get()));
        }
        // Measuring has to come first, because OnLayout places each object in the size that this
        // pass left in it.
        layout.OnMeasure(constraint(o, c.mode, c.limit));
        EXPECT_EQ(layout.m_MeasuredSize[o], c.layoutSize);
        // Across the main axis the layout takes the size of its content, 50, even when fillParent
        // is set and the constraint would allow 500. Filling acts on the main axis alone.
        EXPECT_EQ(layout.m_MeasuredSize[1 - o], 50);
        GUI::sGUILayoutSize given;
        given[o] = c.limit;
        given[1 - o] = 50;
        GUI::sGUILayoutRefPosition corner;
        corner[o] = 0;
        corner[1 - o] = -7;
        // The corner is 0 on the main axis, so the offsets in the table can be compared with the
        // placed positions directly.
        layout.OnLayout(corner, given);
        for (size_t i = 0; i < objects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(objects[i]->m_MeasuredSize[o], c.sizes[i]);
            EXPECT_EQ(objects[i]->at[o], c.offsets[i]);
            EXPECT_EQ(objects[i]->size[o], c.sizes[i]); // placed in its own measured size
            EXPECT_EQ(objects[i]->layouts, 1);
        }
    }
}

TEST(LinearLayout, AlignsEachObjectOnTheCrossAxis) {
    // A column 500 wide at x = 20: start leaves x, centre and end move by the free width;
    // spread has no meaning across and acts as start.
    const std::pair<int, int> cases[] = {{0, 20}, {1, 20 + 200}, {3, 20 + 400}, {2, 20}};
    // The probe is 100 wide in the 500 given, which leaves 400: centre adds half of it, 200, and
    // end adds all of it.
    for (const auto& [align, x] : cases) {
        SCOPED_TRACE(align);
        cProbeLayoutObject a(100, 100);
        GUI::cGUILayoutLinear layout;
        layout.m_HAlign = (signed char)align;
        layout.AddObject(&a);
        layout.OnMeasure(constraint(1, GUI::LayoutMode_AtMost, 400));
        GUI::sGUILayoutRefPosition corner;
        corner.m_X = 20;
        corner.m_Y = 30;
        GUI::sGUILayoutSize given;
        given.m_Width = 500;
        given.m_Height = 400;
        layout.OnLayout(corner, given);
        EXPECT_EQ(a.at.m_X, x);
        // The vertical alignment is not set here, so this also checks its default, which is
        // centred: 400 high minus 100 leaves 300, and half of it is 150.
        EXPECT_EQ(a.at.m_Y, 30 + 150);
    }
}

// The counts pin down how the shrinking goes on. A first share of 1000 / 3 is 333; b needs only
// 100 and is settled, then a and c share the remaining 900 and are measured again with 450 each.
// Measuring b once more, or stopping after the first round, would change the numbers.
TEST(LinearLayout, ObjectsAreMeasuredFreeOnTheMainAxisAndShrunkAtMostOncePerPass) {
    cProbeLayoutObject a(600, 50), b(100, 50), c(600, 50);
    GUI::cGUILayoutLinear row;
    row.m_Orientation = 0;
    for (cProbeLayoutObject* p : {&a, &b, &c})
        row.AddObject(p);
    row.OnMeasure(constraint(0, GUI::LayoutMode_AtMost, 1000));
    // free pass, first shrink pass (b leaves), second pass for a and c only
    EXPECT_EQ(a.measures, 3);
    EXPECT_EQ(b.measures, 2);
    EXPECT_EQ(c.measures, 3);
    // The first pass is free on this axis, so finding at most here shows that the last constraint
    // came from a shrink pass.
    EXPECT_EQ(a.last.m_Axis[0].m_Mode, GUI::LayoutMode_AtMost);
    EXPECT_EQ(a.last.m_Axis[1].m_Mode, GUI::LayoutMode_AtMost); // the cross constraint passes through
    EXPECT_EQ(a.last.m_Axis[1].m_Size, 500);
}

// The outer row gives 1000 to the weights 1 and 3, that is 250 and 750. The 1 comes from a probe
// that returns no params, the 3 from the params of the nested layout itself.
TEST(LinearLayout, AnObjectWithoutParamsWeighsOneAndNestedLayoutsWeighByTheirParams) {
    cProbeLayoutObject a(600, 50), b(600, 50);
    a.withParams = false;
    b.params.m_Weight = 3;
    GUI::cGUILayoutLinear inner;
    inner.m_Orientation = 0;
    inner.AddObject(&b);
    // A layout has no params until some are set, so they have to be given before a weight can be
    // written through GetParams.
    EXPECT_EQ(inner.GetParams(), nullptr);
    inner.SetParams(new GUI::cGUILayoutParam);
    inner.GetParams()->m_Weight = 3;
    GUI::cGUILayoutLinear row;
    row.m_Orientation = 0;
    row.AddObject(&a);
    row.AddObject(&inner);
    row.OnMeasure(constraint(0, GUI::LayoutMode_AtMost, 1000));
    EXPECT_EQ(a.m_MeasuredSize.m_Width, 250);
    EXPECT_EQ(inner.m_MeasuredSize.m_Width, 750);
    EXPECT_EQ(b.m_MeasuredSize.m_Width, 600); // the inner row keeps to its content, filling 750
}

TEST(LinearLayout, AContainerHoldsAtMost128ObjectsFromCodeOrConfiguration) {
    initializeRTIOnce();
    // All probes are created up front and the vector never grows afterwards, since the layouts
    // below hold pointers to its elements.
    std::vector<cProbeLayoutObject> probes(130);
    GUI::cGUILayoutLinear layout;
    {
        // The block ends this capture before the second one on the same log starts, so each count
        // covers its own half of the test.
        LogLines lines(log_guilayout);
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE(layout.AddObject(&probes[size_t(i)]));
        EXPECT_TRUE(lines.lines.empty());
        // Neither the 129th object nor the null pointer may change the count, and the two refusals
        // together leave a single log line.
        EXPECT_FALSE(layout.AddObject(&probes[128]));
        EXPECT_FALSE(layout.AddObject(nullptr));
        EXPECT_EQ(layout.GetObjectCount(), 128);
        EXPECT_EQ(lines.lines.size(), 1u);
    }
    // 127 created in place, then a reference and two more: the 129th and 130th are refused,
    // the reference keeps its place.
    std::string objects;
    // Filling 127 places leaves exactly one, which the reference to Probe takes at index 127. The
    // in-place probe and the second reference after it find the list full, which accounts for the
    // two log lines.
    for (int i = 0; i < 127; ++i)
        objects += " { Class = cProbeLayoutObject }";
    Qo::Config config;
    ASSERT_TRUE(loadText(config, "Probe = { Class = cProbeLayoutObject\n Width = 9 }\n"
                                 "L = { Class = cGUILayoutLinear\n Objects = [" +
                                     objects + " Probe { Class = cProbeLayoutObject } Probe ] }\n"));
    LogLines lines(log_guilayout);
    cConfigSerializer serializer;
    serializer.Create(config);
    auto* l = static_cast<GUI::cGUILayoutLinear*>(serializer.GetObject(Qo::PureString("L")).object);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->GetObjectCount(), 128);
    // Compares addresses: the list must hold the registered Probe itself and not a copy of it.
    EXPECT_EQ(l->GetObject(127), serializer.GetObject(Qo::PureString("Probe")).object);
    EXPECT_EQ(lines.lines.size(), 2u);
    deleteRegistered(serializer);
}

// L has a value just outside the range for each of its three small settings, Orientation 0 to 1
// and the alignments 0 to 3. M uses values from inside, among them the ends 0 and 3.
TEST(LinearLayout, OutOfRangeValuesAreRefusedWhenReadAndWeightsReadZeroWhenNotUsable) {
    initializeRTIOnce();
    Qo::Config config;
    ASSERT_TRUE(loadText(config,
                         "L = { Class = cGUILayoutLinear\n Orientation = 2\n VAlign = 4\n HAlign = -1\n"
                         "  Padding = 7\n FillParent = 0\n Params = { Class = cGUILayoutParam\n"
                         "  Weight = -2 } }\n"
                         "M = { Class = cGUILayoutLinear\n Orientation = 0\n VAlign = 3\n HAlign = 2 }\n"));
    LogLines lines(log_guilayout);
    cConfigSerializer serializer;
    serializer.Create(config);
    auto* l = static_cast<GUI::cGUILayoutLinear*>(serializer.GetObject(Qo::PureString("L")).object);
    auto* m = static_cast<GUI::cGUILayoutLinear*>(serializer.GetObject(Qo::PureString("M")).object);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(m, nullptr);
    // The refused 2, 4 and -1 leave the default of 1 in place in all three fields. The valid
    // Padding and FillParent next to them are still read.
    EXPECT_EQ(l->m_Orientation, 1);
    EXPECT_EQ(l->m_VAlign, 1);
    EXPECT_EQ(l->m_HAlign, 1);
    EXPECT_EQ(l->m_Padding, 7);
    EXPECT_FALSE(l->m_FillParent);
    ASSERT_NE(l->GetParams(), nullptr);
    EXPECT_EQ(l->GetParams()->m_Weight, 0.0f);
    // Three refused settings and the negative weight give the four lines. M adds none, which shows
    // that its values were taken silently.
    EXPECT_EQ(lines.lines.size(), 4u);
    EXPECT_EQ(m->m_Orientation, 0);
    EXPECT_EQ(m->m_VAlign, 3);
    EXPECT_EQ(m->m_HAlign, 2);
    GUI::cGUILayoutParam p;
    // NaN compares false with everything, so a check such as w < 0 alone would let it through, and
    // infinity would pass it as well. Both would spoil the division into shares.
    for (float bad : {std::numeric_limits<float>::infinity(), std::nanf("")}) {
        p.SetWeight(bad);
        EXPECT_EQ(p.m_Weight, 0.0f);
    }
    // The layout owns its in-place params; the serializer's list holds them too.
    l->m_OwnsParams = false;
    deleteRegistered(serializer);
}

// Holds a shown movie with two rectangle areas of different size and a group that is no area.
// Layout units are hundredths of the model's units and the rectangles are centred on the origin,
// so the 10 by 1 rectangle is 1000 by 100 with its corner at (-500, -50).
class AreaLayout : public MovieFixture {
protected:
    Movie movie;

    void SetUp() override {
        MovieFixture::SetUp();
        GuiModelDescription d;
        // The width 3.457 is chosen to show the rounding: cut off it is 345 hundredths, rounded it
        // would be 346.
        d.root.children = {guiRectangle("Area", 3.457f, 2.0f), guiRectangle("Wide", 10.0f, 1.0f)};
        d.materials = {movieMaterial("M")};
        write("area.qom", buildGuiModel(d));
        write("area.cfg", "Root = { Class = cGUIQOModelNode\n File = area.qom\n"
                          "  Area = { Class = cGUIQORectangleAreaNode\n Rectangle = Area }\n"
                          "  Wide = { Class = cGUIQORectangleAreaNode\n Rectangle = Wide }\n"
                          "  Group = { Class = cGUIQOGroupNode } }\n");
        // Both files have to be written before this, since the configuration is loaded here and
        // names the model file.
        movie = load("area.cfg");
        movie->Show();
    }
    // The movie is hidden and its reference dropped before the base fixture is torn down, so
    // nothing here holds on to it by then.
    void TearDown() override {
        movie->Hide();
        movie = Movie();
        MovieFixture::TearDown();
    }
};

// A and B are named objects that the lists refer to, while the layouts and the params of the
// nested one are written in place. That difference decides who owns what, and so the order of the
// deletes at the end.
TEST_F(AreaLayout, AConfigurationBuildsTheComponentWhoseActivationLaysOutOnce) {
    Qo::Config config;
    ASSERT_TRUE(loadText(config,
                         "A = { Class = cProbeLayoutObject\n Width = 100\n Height = 40\n Weight = 2 }\n"
                         "B = { Class = cProbeLayoutObject\n Width = 50\n Height = 60 }\n"
                         "Area = { Class = cGUIAreaLayoutComponent\n"
                         "  Layout = { Class = cGUILayoutLinear\n Orientation = 0\n HAlign = 0\n"
                         "    VAlign = 0\n Padding = 10\n"
                         "    Objects = [ A { Class = cGUILayoutLinear\n"
                         "        Params = { Class = cGUILayoutParam\n Weight = 3 }\n"
                         "        Objects = [ B ] } ] } }\n"));
    cConfigSerializer serializer;
    serializer.Create(config);
    auto* area = static_cast<cGUIAreaLayoutComponent*>(serializer.GetObject(Qo::PureString("Area")).object);
    auto* a = static_cast<cProbeLayoutObject*>(serializer.GetObject(Qo::PureString("A")).object);
    auto* b = static_cast<cProbeLayoutObject*>(serializer.GetObject(Qo::PureString("B")).object);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto* layout = dynamic_cast<GUI::cGUILayoutLinear*>(area->GetLayout());
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->GetObjectCount(), 2);
    EXPECT_EQ(layout->GetObject(0), a);
    auto* nested = dynamic_cast<GUI::cGUILayoutLinear*>(layout->GetObject(1));
    ASSERT_NE(nested, nullptr);
    ASSERT_NE(nested->GetParams(), nullptr);
    EXPECT_EQ(nested->GetParams()->m_Weight, 3.0f);
    EXPECT_EQ(a->params.m_Weight, 2.0f);
    EXPECT_TRUE(area->m_OwnsLayout);
    EXPECT_TRUE(nested->m_OwnsParams);

    // The node has to be bound before Activate, because activation lays out at once in the area it
    // finds; no UpdateLayout call follows.
    area->SetNode(movie, Qo::PureString("Root.Area"));
    area->Activate();
    // 3.457 wide: 345 hundredths, the corner at -172; 2 high: 200, corner at -100.
    EXPECT_EQ(a->layouts, 1);
    EXPECT_EQ(b->layouts, 1);
    EXPECT_EQ(a->last.m_Axis[1].m_Size, 200);
    // Both alignments are start, so the first object sits exactly on the corner of the rectangle.
    EXPECT_EQ(a->at.m_X, -172);
    EXPECT_EQ(a->at.m_Y, -100);
    // A position carries the node it is relative to as well as its numbers, here the rectangle of
    // the bound area node.
    EXPECT_EQ(a->at.m_Node, static_cast<cGUIQORectangleAreaNode*>(area->m_NodeOwner.m_Node)->m_Rectangle);
    EXPECT_NE(a->at.m_Node, nullptr);
    EXPECT_EQ(layout->m_MeasuredSize.m_Width, 345);
    // 100 + 10 + 50 fits in 345: no shrinking; the nested row fills what it is offered
    EXPECT_EQ(nested->m_MeasuredSize.m_Width, 50);
    EXPECT_EQ(b->at.m_X, -172 + 100 + 10);

    // Everything the serializer created in place is the component's or the layouts', except
    // the nested layout, which the list does not own.
    cObjectPtr(area, &cGUIAreaLayoutComponent::s_ClassRTI).Delete();
    delete nested;
    cObjectPtr(a, &cProbeLayoutObject::s_ClassRTI).Delete();
    cObjectPtr(b, &cProbeLayoutObject::s_ClassRTI).Delete();
    // The lists still hold pointers to the objects deleted above, so they are emptied before the
    // serializer itself goes out of scope.
    serializer.m_Objects.removeAll();
    serializer.m_CreatedObjects.removeAll();
}

// Shared and Weights are objects in their own right, so the component and the layout only point at
// them. Shared names Weights before it appears in the text, so this also checks that a reference
// may point forward.
TEST_F(AreaLayout, AReferencedLayoutStaysItsOwners) {
    Qo::Config config;
    ASSERT_TRUE(loadText(config, "Shared = { Class = cGUILayoutLinear\n Params = Weights }\n"
                                 "Weights = { Class = cGUILayoutParam }\n"
                                 "Area = { Class = cGUIAreaLayoutComponent\n Layout = Shared }\n"));
    cConfigSerializer serializer;
    serializer.Create(config);
    auto* area = static_cast<cGUIAreaLayoutComponent*>(serializer.GetObject(Qo::PureString("Area")).object);
    auto* shared = static_cast<GUI::cGUILayoutLinear*>(serializer.GetObject(Qo::PureString("Shared")).object);
    ASSERT_NE(area, nullptr);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(area->GetLayout(), shared);
    EXPECT_FALSE(area->m_OwnsLayout);
    EXPECT_EQ(shared->GetParams(), serializer.GetObject(Qo::PureString("Weights")).object);
    EXPECT_FALSE(shared->m_OwnsParams);
    // Each is deleted once, by the serializer's list (AddressSanitizer catches a second time).
    deleteRegistered(serializer);
}

// The probes are declared before the component and so outlive it. Together they want 4000, far
// more than either area offers, so both layouts have to go through the shrinking.
TEST_F(AreaLayout, SetAreaMovesTheNextLayoutAndShrinkingAllocatesNothing) {
    std::vector<cProbeLayoutObject> probes(100, cProbeLayoutObject(40, 10));
    auto* row = new GUI::cGUILayoutLinear;
    row->m_Orientation = 0;
    for (cProbeLayoutObject& p : probes)
        row->AddObject(&p);
    cGUIAreaLayoutComponent area(nullptr, movie, Qo::PureString("Root.Area"), 1, row);
    area.Activate();
    EXPECT_EQ(row->m_MeasuredSize.m_Width, 345);         // 4000 wanted, shrunk
    // 345 / 100 is cut to 3, so the objects fill only 300. Half of the 45 left, cut to 22, puts
    // the first one at -150.
    EXPECT_EQ(probes[0].at.m_X, -172 + (345 - 300) / 2); // shares of 3, centred

    cGUIQOMovieNodeOwner wide;
    wide.Set(movie, Qo::PureString("Root.Wide"));
    area.SetArea(wide);
    EXPECT_EQ(probes[0].layouts, 1); // not before the next UpdateLayout
    // Only UpdateLayout runs between the start of the counter and its reading. The probes allocate
    // nothing when measured, so any count would come from the component or the layout.
    AllocationCounter counter;
    area.UpdateLayout();
    EXPECT_EQ(counter.allocations(), 0);
    EXPECT_EQ(row->m_MeasuredSize.m_Width, 1000);
    EXPECT_EQ(probes[0].m_MeasuredSize.m_Width, 10);
    // 1000 / 100 is exactly 10 each, which leaves nothing to centre, so the first object sits on
    // the corner.
    EXPECT_EQ(probes[0].at.m_X, -500);
    // The area is 100 high with its corner at -50, and a probe 10 high is centred in it with 45
    // above.
    EXPECT_EQ(probes[0].at.m_Y, -50 + 45);
    EXPECT_EQ(probes[0].layouts, 2);
}

TEST_F(AreaLayout, WithoutALayoutOrARectangleAreaNothingIsLaidOutAndOneLineLogged) {
    cProbeLayoutObject a(10, 10);
    auto* row = new GUI::cGUILayoutLinear;
    row->AddObject(&a);
    LogLines lines(log_guilayout);
    cGUIAreaLayoutComponent notAnArea(nullptr, movie, Qo::PureString("Root.Group"), 1, row);
    notAnArea.Activate();
    // Activate and UpdateLayout both meet the wrong kind of node, yet only one line is logged for
    // the two calls.
    notAnArea.UpdateLayout();
    EXPECT_EQ(a.measures, 0);
    EXPECT_EQ(lines.lines.size(), 1u);
    // Here the area is valid and the layout is null, which logs one line of its own.
    cGUIAreaLayoutComponent empty(nullptr, movie, Qo::PureString("Root.Area"), 2, nullptr);
    empty.Activate();
    EXPECT_EQ(lines.lines.size(), 2u);
}

} // namespace
