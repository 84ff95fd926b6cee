// The buttons' layout adaptor: measuring against what a container allows, the placing matrix
// with pivot correction, and the 0.01 grid.

#include "KEL_GUI/LayoutButton.h"

#include "Qo/TransformableKinds.h"

#include <gtest/gtest.h>

namespace {

class FakeButton : public cLayoutButtonOwner {
public:
    // With these defaults a button measures 300 by 60, so one unit of its own size counts as 100
    // layout units. The limits and expected sizes in the tests below rest on that pair.
    float width = 3.0f, height = 0.6f;
    bool pivot = true;
    Qo::Fp::Space* parent = nullptr;
    Qo::Matrix_float matrix = Qo::Matrix_float::identity;
    int placed = 0;

    float GetWidth() const override { return width; }
    float GetHeight() const override { return height; }
    void SetLayoutPosition(Qo::Fp::Space* p, const Qo::Matrix_float& m) override {
        parent = p;
        matrix = m;
        ++placed;
    }
    bool NeedPivotCorrection() const override { return pivot; }
};

// Index 0 is the horizontal axis and index 1 the vertical one, the same order in which the size is
// measured.
GUI::sGUILayoutMeasureParam Limits(int modeX, int sizeX, int modeY, int sizeY) {
    GUI::sGUILayoutMeasureParam p;
    p.m_Axis[0].m_Mode = modeX;
    p.m_Axis[0].m_Size = sizeX;
    p.m_Axis[1].m_Mode = modeY;
    p.m_Axis[1].m_Size = sizeY;
    return p;
}

// Each asking axis gives its limit divided by the natural size, and the smaller factor wins. At
// most 150 by 50 gives 150/300 = 0.5 and 50/60 = 0.83, hence 0.5 and 150 by 30. A free axis takes
// no part, whatever size it carries. At-most limits only shrink, so 400 by 100 leaves the factor
// at 1, while an exact 600 enlarges to 2. Exact 600 with at most 45 compares 2 with 0.75 and ends
// at 225 by 45.
TEST(LayoutButton, MeasuresByTheSmallerFactorOfTheAxesThatAsk) {
    using GUI::LayoutMode_AtMost;
    using GUI::LayoutMode_Exact;
    using GUI::LayoutMode_Free;
    struct Case {
        GUI::sGUILayoutMeasureParam limits;
        bool scaled;
        float scale;
        int width, height;
    } cases[] = {
        {Limits(LayoutMode_AtMost, 150, LayoutMode_AtMost, 50), true, 0.5f, 150, 30},
        {Limits(LayoutMode_AtMost, 400, LayoutMode_AtMost, 100), false, 1.0f, 300, 60},
        {Limits(LayoutMode_Exact, 600, LayoutMode_Free, 0), true, 2.0f, 600, 120},
        {Limits(LayoutMode_Exact, 300, LayoutMode_Exact, 60), false, 1.0f, 300, 60},
        {Limits(LayoutMode_Free, 10, LayoutMode_AtMost, 30), true, 0.5f, 150, 30},
        {Limits(LayoutMode_Exact, 600, LayoutMode_AtMost, 45), true, 0.75f, 225, 45},
    };
    for (const Case& k : cases) {
        FakeButton button;
        cLayoutButton layout(&button);
        layout.OnMeasure(k.limits);
        EXPECT_EQ(layout.m_Scaled, k.scaled) << k.width;
        EXPECT_FLOAT_EQ(layout.m_Scale, k.scale) << k.width;
        EXPECT_EQ(layout.m_MeasuredSize.m_Width, k.width);
        EXPECT_EQ(layout.m_MeasuredSize.m_Height, k.height);
        // The natural size stays unscaled next to the measured one, whatever factor was chosen.
        EXPECT_EQ(layout.m_Width, 300);
        EXPECT_EQ(layout.m_Height, 60);
    }
}

TEST(LayoutButton, SnapsToTheHundredthAndZeroesTheTinyValues) {
    struct Case {
        float in, out;
    } cases[] = {{0.00009f, 0.0f},  {-0.00009f, 0.0f}, {0.004f, 0.0f},   {0.005f, 0.01f},
                 {-0.016f, -0.02f}, {1.234f, 1.23f},   {-1.235f, -1.24f}};
    for (const Case& k : cases)
        EXPECT_NEAR(cLayoutButton::Snap(k.in), k.out, 1e-6f) << k.in;
}

TEST(LayoutButton, PlacesTheCornerWithPivotCorrectionAndScale) {
    FakeButton button;
    cLayoutButton layout(&button);
    Qo::Fp::Transformable_MaxRectangle area;
    GUI::sGUILayoutRefPosition position;
    position.m_X = 20;
    position.m_Y = 10;
    position.m_Node = &area;

    // Unscaled with pivot correction: the centre goes half the size right and down.
    layout.OnMeasure(Limits(GUI::LayoutMode_Free, 0, GUI::LayoutMode_Free, 0));
    layout.OnLayout(position, layout.m_MeasuredSize);
    EXPECT_EQ(button.placed, 1);
    EXPECT_EQ(button.parent, static_cast<Qo::Fp::Space*>(&area));
    // Layout x = 20 becomes 0.2, and half the width of 3.0 adds 1.5. Layout y grows downwards
    // while the matrix's y grows upwards, so y = 10 becomes -0.1 and the half height is
    // subtracted.
    EXPECT_NEAR(button.matrix(3, 0), 0.2f + 1.5f, 1e-5f);
    EXPECT_NEAR(button.matrix(3, 1), -0.1f - 0.3f, 1e-5f);
    EXPECT_FLOAT_EQ(button.matrix(0, 0), 1.0f);

    // Scaled by 0.5: the scale on the diagonal, the correction halved.
    layout.OnMeasure(Limits(GUI::LayoutMode_AtMost, 150, GUI::LayoutMode_AtMost, 50));
    layout.OnLayout(position, layout.m_MeasuredSize);
    EXPECT_FLOAT_EQ(button.matrix(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(button.matrix(1, 1), 0.5f);
    EXPECT_NEAR(button.matrix(3, 0), 0.2f + 0.75f, 1e-5f);
    EXPECT_NEAR(button.matrix(3, 1), -0.1f - 0.15f, 1e-5f);

    // Without pivot correction and unscaled the translation is used as it stands (no grid).
    button.pivot = false;
    // Half of 0.333 is 0.1665, which is off the grid. The corrected placing at the end must
    // therefore give 0.17, while the placing without correction must stay at exactly zero.
    button.width = 0.333f;
    layout.OnMeasure(Limits(GUI::LayoutMode_Free, 0, GUI::LayoutMode_Free, 0));
    position.m_X = 0;
    position.m_Y = 0;
    layout.OnLayout(position, layout.m_MeasuredSize);
    EXPECT_EQ(button.matrix(3, 0), 0.0f);
    EXPECT_EQ(button.matrix(3, 1), 0.0f);
    // With it, an odd size lands on the grid.
    button.pivot = true;
    layout.OnLayout(position, layout.m_MeasuredSize);
    EXPECT_NEAR(button.matrix(3, 0), 0.17f, 1e-6f);
}

} // namespace
