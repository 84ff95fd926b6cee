/*
 * Follows one finger on an area and turns its position into a value and a change since the last
 * move. cGUITouchAreaBase holds the tracking state: OnGesture starts, updates and ends a touch,
 * HitPoint gets the touched point from the derived class's CheckTouch, and ValueAt converts it by
 * the type given to Init. cGUITouchArea finds the point by meeting a ray with a movie's rectangle
 * node, so its touches and gestures must carry a ray, which ConvertToRay prepares.
 * cGUISimpleTouchArea compares screen coordinates with a fixed rectangle.
 */
#include "GUI/GUITouchArea.h"

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodes.h"
#include "Qo/Camera.h"
#include "Qo/Fatal.h"
#include "Qo/Scene.h"
#include "Qo/TransformableKinds.h"

#include <cmath>

namespace {

constexpr float planeEpsilon = 1e-5f;
// A stopped finger decays the drag speed owners read from the delta.
constexpr float stillDecay = 0.3f;
// Multiplying alone would make the delta smaller and smaller; at or below this size it is set to
// exactly 0.
constexpr float stillFloor = 1e-5f;

// IntersectSegmentPlane returns 0 to 1 for a hit and 2 for a miss; 1.5 parts the two without
// comparing floats for equality.
bool Hits(float t) {
    return t < 1.5f;
}

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A zero-sized side gives 0 rather than a division by zero.
float Ratio(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

// A filter takes exactly one kind of move gesture, and an unknown filter takes none.
bool FilterMatches(int filter, int kind) {
    switch (filter) {
    case cGUITouchAreaBase::Filter_Any:
        return kind == GUI::Gesture_Move;
    case cGUITouchAreaBase::Filter_Horizontal:
        return kind == GUI::Gesture_Horizontal;
    case cGUITouchAreaBase::Filter_Vertical:
        return kind == GUI::Gesture_Vertical;
    default:
        return false;
    }
}

} // namespace

// ---- cGUITouchAreaBase -------------------------------------------------------------------------

void cGUITouchAreaBase::CheckType(int type) {
    if (type < Type_Relative || type > Type_AbsoluteUnits)
        Qo::fatal("touch area: value type outside 0-3");
}

// Gives up the touch and, with capture, its ownership. The value goes back to zero, so it has to
// be read before the touch ends; m_Delta is left alone and lasts until StartTouch clears it.
void cGUITouchAreaBase::InvalidateTouch() {
    if (m_Capture)
        GUI::gGUI.m_Input.RemoveTouchInputOwner(this);
    m_TouchID = GUI::TouchId_None;
    m_Moved = false;
    m_Value = Qo::Point2_float{0, 0};
    GUI::cGUITouchInputHandler::InvalidateTouch();
}

void cGUITouchAreaBase::OnTouchLeave(int touchId) {
    if (touchId == m_TouchID)
        InvalidateTouch();
}

void cGUITouchAreaBase::OnGesture(GUI::sGestureData& gesture) {
    switch (gesture.kind) {
    case GUI::Gesture_Start:
        // While one touch is followed, a second finger cannot take over.
        if (m_TouchID == GUI::TouchId_None && m_TrackedTouch == gesture.id)
            StartTouch(gesture);
        return;
    case GUI::Gesture_Move:
    case GUI::Gesture_Horizontal:
    case GUI::Gesture_Vertical:
        if (FilterMatches(m_Filter, gesture.kind) && (gesture.flags & GUI::GestureFlag_Consumed) == 0 &&
            m_TrackedTouch == gesture.id && m_TouchID == gesture.id)
            UpdateTouch(gesture);
        return;
    case GUI::Gesture_FlickEnd:
    case GUI::Gesture_ScrollEnd:
        if (gesture.id == m_TouchID) {
            // Read before InvalidateTouch clears m_Moved. A press that did not move ends without
            // being marked as consumed.
            if (m_Moved)
                gesture.flags |= GUI::GestureFlag_Consumed;
            // InvalidateTouch resets m_TouchID, so the id is saved for OnTouchLeave. The base
            // version then finds no match for it and does not invalidate a second time.
            const int id = m_TouchID;
            InvalidateTouch();
            OnTouchLeave(id);
        }
        return;
    case GUI::Gesture_Still:
        // While the finger rests, a delta of 0.1 goes to 0.03 and then 0.009 with successive
        // gestures. The value itself does not change.
        if (m_Moved) {
            m_Delta.x = std::fabs(m_Delta.x) > stillFloor ? m_Delta.x * stillDecay : 0.0f;
            m_Delta.y = std::fabs(m_Delta.y) > stillFloor ? m_Delta.y * stillDecay : 0.0f;
        }
        return;
    default:
        // A tap or a directed flick end: the touch-up that follows ends the tracking.
        return;
    }
}

bool cGUITouchAreaBase::HitPoint(const GUI::sGestureData& gesture, Qo::Point2_float& point) const {
    // The 3-D variant passes on x and y of the point and drops z.
    if (m_Use3DPoint) {
        Qo::Point3_float p;
        if (!CheckTouch(gesture, p))
            return false;
        point = Qo::Point2_float{p.x, p.y};
        return true;
    }
    return CheckTouch(gesture, point);
}

// `p` is measured from the centre of the area, apart from 3-D points, which come as they are. The
// relative types subtract the start point: from 50 to 100 in a width of 200 gives 0.25, or 50 in
// units. `clamp` affects Type_Absolute alone.
Qo::Point2_float cGUITouchAreaBase::ValueAt(const Qo::Point2_float& p, bool clamp) const {
    const float w = GetAreaWidth(), h = GetAreaHeight();
    switch (m_Type) {
    case Type_Relative:
        return Qo::Point2_float{Ratio(p.x - m_StartPoint.x, w), Ratio(p.y - m_StartPoint.y, h)};
    case Type_Absolute: {
        // Shifts the origin from the centre to the edge: in a width of 200, -100 gives 0, 50 gives
        // 0.75 and 100 gives 1.
        const Qo::Point2_float v{Ratio(w / 2 + p.x, w), Ratio(h / 2 + p.y, h)};
        return clamp ? Qo::Point2_float{Clamp01(v.x), Clamp01(v.y)} : v;
    }
    case Type_RelativeUnits:
        return Qo::Point2_float{p.x - m_StartPoint.x, p.y - m_StartPoint.y};
    case Type_AbsoluteUnits:
        return p;
    default:
        CheckType(m_Type);
        return Qo::Point2_float{0, 0};
    }
}

void cGUITouchAreaBase::StartTouch(const GUI::sGestureData& gesture) {
    Qo::Point2_float p;
    // After a miss m_TouchID stays unset, so the later moves of this finger are ignored as well.
    if (!HitPoint(gesture, p))
        return;
    m_TouchID = gesture.id;
    // Must be set before ValueAt, which subtracts it for the relative types; their value therefore
    // starts at 0.
    m_StartPoint = p;
    m_Value = ValueAt(p, false);
    m_Delta = Qo::Point2_float{0, 0};
    m_Moved = false;
}

void cGUITouchAreaBase::UpdateTouch(GUI::sGestureData& gesture) {
    Qo::Point2_float p;
    // A move that misses changes neither value nor delta and leaves the gesture unconsumed.
    if (!HitPoint(gesture, p))
        return;
    // Ownership is taken with the first accepted move and not on touching down, so the test has to
    // come before m_Moved is set.
    if (!m_Moved && m_Capture)
        GUI::gGUI.m_Input.SetTouchInputOwner(m_TouchID, this);
    m_Moved = true;
    const Qo::Point2_float value = ValueAt(p, true);
    // Needs the previous value, which the next line overwrites. A clamped value resting at the
    // edge gives a delta of 0.
    m_Delta = Qo::Point2_float{value.x - m_Value.x, value.y - m_Value.y};
    m_Value = value;
    gesture.flags |= GUI::GestureFlag_Consumed;
}

float cGUITouchAreaBase::IntersectSegmentPlane(const Qo::Vector3_float& origin,
                                               const Qo::Vector3_float& direction,
                                               const Qo::Point3_float& planePoint,
                                               const Qo::Vector3_float& normal, float epsilon) const {
    // The direction spans the whole segment, so the result is the fraction of it travelled. From z
    // = 10 along (0, 0, -20) to the plane z = 0, d is -20 and t is -10 / -20 = 0.5. A segment
    // nearly parallel to the plane, or one that ends before it, gives 2.
    const float d = direction.dot(normal);
    if (std::fabs(d) < epsilon)
        return 2.0f;
    const Qo::Vector3_float offset(origin.x - planePoint.x, origin.y - planePoint.y, origin.z - planePoint.z);
    const float t = -normal.dot(offset) / d;
    return t >= 0.0f && t <= 1.0f ? t : 2.0f;
}

// ---- cGUITouchArea -----------------------------------------------------------------------------

void cGUITouchArea::Init(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, eFilters filter,
                         eTypes type) {
    CheckType(type);
    m_AreaNode.Set(movie, node);
    m_Filter = filter;
    m_Type = type;
}

// The scene's own camera comes first, then the one at the active index, then the first in the
// list. An index out of range falls through to that last choice, and a scene without cameras gives
// null.
const Qo::Fp::Camera* cGUITouchArea::SceneCamera(const Qo::Fp::Scene* scene) {
    if (scene == nullptr)
        return nullptr;
    if (scene->camera != nullptr)
        return scene->camera;
    const int active = scene->activeCameraIndex;
    if (active >= 0 && active < scene->cameras.getCount())
        return scene->cameras[active];
    return scene->cameras.getCount() > 0 ? scene->cameras[0] : nullptr;
}

void cGUITouchArea::ConvertToRay(GUI::sTouchEventData& event) const {
    // An event that already carries a ray is not converted again. Without a camera or a host it
    // stays as it is.
    if (event.flags & GUI::TouchFlag_Ray)
        return;
    const Qo::Fp::Camera* camera = SceneCamera(m_AreaNode.m_Movie ? m_AreaNode.m_Movie->m_Scene : nullptr);
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(event, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
}

void cGUITouchArea::ConvertToRay(GUI::sGestureData& gesture) const {
    if (gesture.flags & GUI::GestureFlag_Ray)
        return;
    const Qo::Fp::Camera* camera = SceneCamera(m_AreaNode.m_Movie ? m_AreaNode.m_Movie->m_Scene : nullptr);
    if (camera != nullptr && GUI::gGUI.m_Host != nullptr)
        GUI::cGUIInput::ConvertTouchTo(gesture, *camera, GUI::gGUI.m_Host->GetDisplayWidth(),
                                       GUI::gGUI.m_Host->GetDisplayHeight());
}

// Meets the endless plane of the rectangle and ignores its edges, which lets a drag carry on
// outside it. A node of another type, or one without a rectangle, counts as a miss.
float cGUITouchArea::IntersectPlane(const Qo::Point3_float& origin,
                                    const Qo::Vector3_float& direction) const {
    const cGUIQORectangleAreaNode* area =
        m_AreaNode.m_Node != nullptr && m_AreaNode.m_Node->m_TypeCode == cGUIQOMovieNode::Type_RectangleArea
            ? static_cast<const cGUIQORectangleAreaNode*>(m_AreaNode.m_Node)
            : nullptr;
    if (area == nullptr || area->m_Rectangle == nullptr)
        return 2.0f;
    // currentWorldMatrix brings a dirty matrix up to date first.
    const Qo::Matrix_float& world = area->m_Rectangle->currentWorldMatrix();
    // The first two rows are the rectangle's x and y axes in the world, and their cross product
    // stands upright on it. It need not have length 1, since its length cancels out of t.
    const Qo::Vector3_float normal = world.getRow3(0).cross(world.getRow3(1));
    return IntersectSegmentPlane(Qo::Vector3_float(origin.x, origin.y, origin.z), direction,
                                 world.getTranslation(), normal, planeEpsilon);
}

bool cGUITouchArea::CheckTouch(const GUI::sTouchEventData& event) const {
    // A captured touch that is already tracked may slide off the rectangle and still hit its
    // plane. Others, and those of type TouchType_Check, must pass the area node's own test.
    if (event.id == m_TrackedTouch && m_Capture && event.type != GUI::TouchType_Check)
        return Hits(IntersectPlane(event.rayOrigin, event.rayDirection));
    const cGUIQORectangleAreaNode* area =
        m_AreaNode.m_Node != nullptr && m_AreaNode.m_Node->m_TypeCode == cGUIQOMovieNode::Type_RectangleArea
            ? static_cast<const cGUIQORectangleAreaNode*>(m_AreaNode.m_Node)
            : nullptr;
    return area != nullptr && Hits(area->IntersectSegmentMin(event.rayOrigin, event.rayDirection));
}

bool cGUITouchArea::CheckTouch(const GUI::sGestureData& gesture, Qo::Point2_float& point) const {
    const float t = IntersectPlane(gesture.rayOrigin, gesture.rayDirection);
    if (!Hits(t))
        return false;
    // The cast holds because IntersectPlane reports a hit only for a rectangle node.
    const auto* area = static_cast<const cGUIQORectangleAreaNode*>(m_AreaNode.m_Node);
    const Qo::Point3_float local = area->GetDistance(gesture.rayOrigin, gesture.rayDirection, t);
    // Mirroring turns both axes round: (10, -5) becomes (-10, 5).
    point = m_Mirror ? Qo::Point2_float{-local.x, -local.y} : Qo::Point2_float{local.x, local.y};
    return true;
}

bool cGUITouchArea::CheckTouch(const GUI::sGestureData& gesture, Qo::Point3_float& point) const {
    const float t = IntersectPlane(gesture.rayOrigin, gesture.rayDirection);
    if (!Hits(t))
        return false;
    // This point is in world space, unlike the 2-D variant, which is relative to the area and can
    // be mirrored.
    point = gesture.rayOrigin + gesture.rayDirection * t;
    return true;
}

float cGUITouchArea::GetAreaWidth() const {
    // A size of 0 stands for no rectangle; Ratio then gives 0 in ValueAt.
    if (m_AreaNode.m_Node == nullptr || m_AreaNode.m_Node->m_TypeCode != cGUIQOMovieNode::Type_RectangleArea)
        return 0.0f;
    return static_cast<const cGUIQORectangleAreaNode*>(m_AreaNode.m_Node)->GetWidth();
}

float cGUITouchArea::GetAreaHeight() const {
    if (m_AreaNode.m_Node == nullptr || m_AreaNode.m_Node->m_TypeCode != cGUIQOMovieNode::Type_RectangleArea)
        return 0.0f;
    return static_cast<const cGUIQORectangleAreaNode*>(m_AreaNode.m_Node)->GetHeight();
}

// ---- cGUISimpleTouchArea -----------------------------------------------------------------------

void cGUISimpleTouchArea::Init(int left, int top, int width, int height, eFilters filter, eTypes type) {
    CheckType(type);
    m_Left = left;
    m_Top = top;
    m_Width = width;
    m_Height = height;
    m_Filter = filter;
    m_Type = type;
}

bool cGUISimpleTouchArea::Hit(int x, int y, Qo::Point2_float* point) const {
    const int dx = x - m_Left, dy = y - m_Top;
    // Both edges belong to the rectangle.
    if (dx < 0 || dx > m_Width || dy < 0 || dy > m_Height)
        return false;
    // Measured from the centre, as ValueAt expects. With left 100 and width 50, x = 150 gives 25,
    // which Type_Absolute turns into (25 + 25) / 50 = 1. Halving as a float keeps the half pixel
    // of odd sizes.
    if (point != nullptr)
        *point = Qo::Point2_float{float(dx) - float(m_Width) / 2, float(dy) - float(m_Height) / 2};
    return true;
}

bool cGUISimpleTouchArea::CheckTouch(const GUI::sTouchEventData& event) const {
    // There is no exception for a captured touch here: outside the rectangle it misses.
    return Hit(event.x, event.y, nullptr);
}

bool cGUISimpleTouchArea::CheckTouch(const GUI::sGestureData& gesture, Qo::Point2_float& point) const {
    return Hit(gesture.x, gesture.y, &point);
}

bool cGUISimpleTouchArea::CheckTouch(const GUI::sGestureData&, Qo::Point3_float&) const {
    // HitPoint comes here if m_Use3DPoint is set, so that flag has to stay off for this class.
    Qo::fatal("simple touch area: asked for a 3-D point");
}
