#pragma once

// The layout adaptor of the game's buttons: measures a button by its touch rectangle, scales
// it uniformly to fit what a layout container allows, and places it at the container's
// position (on a 0.01 grid, corrected for a centred pivot).

#include "GUI/Layout/GUILayout.h"
#include "Qo/Math.h"

namespace Qo {
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qo

// What the adaptor needs of its button: the four layout hooks.
class cLayoutButtonOwner {
public:
    virtual ~cLayoutButtonOwner() {}
    // The touch rectangle in GUI units (one unit is 100 pixels).
    virtual float GetWidth() const = 0;
    virtual float GetHeight() const = 0;
    virtual void SetLayoutPosition(Qo::Fp::Space* parent, const Qo::Matrix_float& matrix) = 0;
    virtual bool NeedPivotCorrection() const = 0;
};

class cLayoutButton : public GUI::cGUILayoutObjectInterface {
public:
    explicit cLayoutButton(cLayoutButtonOwner* owner = nullptr) : m_Owner(owner) {}

    void OnMeasure(const GUI::sGUILayoutMeasureParam& constraint) override;
    void OnLayout(const GUI::sGUILayoutRefPosition& position, const GUI::sGUILayoutSize& size) override;
    GUI::cGUILayoutParam* GetParams() const override { return m_Params; }

    // The matrix OnLayout hands the button for a position in pixels.
    Qo::Matrix_float LayoutMatrix(int x, int y) const;
    // v on the 0.01 grid, rounded half away from zero; within 0.0001 of zero it is 0.
    static float Snap(float v);

    cLayoutButtonOwner* m_Owner;
    GUI::cGUILayoutParam* m_Params = nullptr;
    bool m_Scaled = false;
    float m_Scale = 1.0f;
    // The button's own size in pixels at the last measure.
    int m_Width = 0;
    int m_Height = 0;
};
