#pragma once

// Touch areas: touch input handlers that turn a tracked touch into a continuous two-axis value
// (where the finger is inside a rectangle, or how far it has been dragged) and its change per
// gesture update. The base holds the tracking and the arithmetic; cGUITouchArea hit-tests a
// rectangle area node of a GUI movie with the event's ray, cGUISimpleTouchArea a rectangle in
// screen pixels. Sliders, scroll bars, scrollers, switches and the on-screen stick use them.

#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "Qo/Math.h"
#include "Qo/SharedPointer.h"

namespace Qo::Fp {
class Camera;
class Scene;
} // namespace Qo::Fp

class cGUITouchAreaBase : public GUI::cGUITouchInputHandler {
public:
    // Which movement reports move the value.
    enum eFilters {
        Filter_Any = 0,        // gesture kind 2
        Filter_Horizontal = 1, // gesture kind 3
        Filter_Vertical = 2,   // gesture kind 4
    };
    // How the value is computed (p the hit point, s the start point, w, h the area's size).
    enum eTypes {
        Type_Relative = 0,      // (p - s) / (w, h)
        Type_Absolute = 1,      // (w/2 + p.x) / w, (h/2 + p.y) / h, clamped to [0, 1] on updates
        Type_RelativeUnits = 2, // p - s
        Type_AbsoluteUnits = 3, // p
    };

    cGUITouchAreaBase() {}

    void InvalidateTouch() override;
    void OnTouchEnter(int) override {}
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;
    using GUI::cGUITouchInputHandler::CheckTouch;

    virtual float GetAreaWidth() const = 0;
    virtual float GetAreaHeight() const = 0;
    // The gesture's hit point in the area's units, origin at the area's centre; false on a miss.
    virtual bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point2_float& point) const = 0;
    virtual bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point3_float& point) const = 0;

    bool IsProcessing() const { return m_TouchID != GUI::TouchId_None; }
    void StartTouch(const GUI::sGestureData& gesture);
    void UpdateTouch(GUI::sGestureData& gesture);
    // The segment parameter in [0, 1] where origin + t direction meets the plane; 2 for a miss
    // (parallel within epsilon, or outside the segment).
    float IntersectSegmentPlane(const Qo::Vector3_float& origin, const Qo::Vector3_float& direction,
                                const Qo::Point3_float& planePoint, const Qo::Vector3_float& normal,
                                float epsilon) const;

    int32_t m_TouchID = GUI::TouchId_None; // the touch tracked as a drag
    Qo::Point2_float m_StartPoint{0, 0};
    Qo::Point2_float m_Value{0, 0};
    Qo::Point2_float m_Delta{0, 0};
    int32_t m_Filter = Filter_Any;
    int32_t m_Type = Type_Relative;
    bool m_Moved = false;
    // Owns the touch once the drag moves and keeps hitting anywhere on the area's plane.
    bool m_Capture = false;
    bool m_Mirror = false;
    bool m_Use3DPoint = false;

protected:
    // Only code passes a value type: one outside 0-3 is a programming error.
    static void CheckType(int type);

private:
    bool HitPoint(const GUI::sGestureData& gesture, Qo::Point2_float& point) const;
    Qo::Point2_float ValueAt(const Qo::Point2_float& point, bool clamp) const;
};

class cGUITouchArea : public cGUITouchAreaBase {
public:
    void Init(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, eFilters filter, eTypes type);

    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point2_float& point) const override;
    bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point3_float& point) const override;
    float GetAreaWidth() const override;
    float GetAreaHeight() const override;

    // The camera of a scene as a screen collection uses it: the explicit one, else the active
    // one, else the first; null without any.
    static const Qo::Fp::Camera* SceneCamera(const Qo::Fp::Scene* scene);
    // Fills the event's ray, unless it has one, through the camera of the scene that shows the
    // area's movie, with the host's display size; owners whose touches come without a ray (an
    // owned touch goes to its owner unconverted) call these first.
    void ConvertToRay(GUI::sTouchEventData& event) const;
    void ConvertToRay(GUI::sGestureData& gesture) const;

    cGUIQOMovieNodeOwner m_AreaNode;

private:
    // The ray against the infinite plane of the area node: the parameter, 2 for a miss.
    float IntersectPlane(const Qo::Point3_float& origin, const Qo::Vector3_float& direction) const;
};

class cGUISimpleTouchArea : public cGUITouchAreaBase {
public:
    void Init(int left, int top, int width, int height, eFilters filter, eTypes type);

    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point2_float& point) const override;
    // A pixel rectangle has no 3-D point: asking for one is a programming error.
    bool CheckTouch(const GUI::sGestureData& gesture, Qo::Point3_float& point) const override;
    float GetAreaWidth() const override { return float(m_Width); }
    float GetAreaHeight() const override { return float(m_Height); }

    int32_t m_Left = 0, m_Top = 0, m_Width = 0, m_Height = 0;

private:
    bool Hit(int x, int y, Qo::Point2_float* point) const;
};
