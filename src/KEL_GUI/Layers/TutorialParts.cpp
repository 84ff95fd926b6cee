/*
 * Fades the tutorial background, sequences the highlight clips and computes where the hint nodes
 * sit. The blender and the changer advance by frame: their setters only store a direction or a
 * target, and Update does the work. For placement, PlaceTutorialDummies yields pixel points on a
 * display scaled by the camera factor, and PlaceTutorialNode turns such a point into a model
 * node's offset, which needs the same scaled width and height.
 */
#include "KEL_GUI/Layers/TutorialParts.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "Qo/EffectMaterial.h"

#include <cmath>
#include <cstring>

using namespace KELWidgets;

// ---- cTextureBlender ---------------------------------------------------------------------------

void cTextureBlender::Init(Qo::EffectMaterial* material, const cGUIQOTexture& first,
                           const cGUIQOTexture& second) {
    m_Material = material;
    m_Textures[0].Create(first);
    m_Textures[1].Create(second);
}

// Marks the material's hash stale only when the stored float really changes, so a finished fade
// causes no further marking here. An index beyond the material's parameter count is ignored.
void cTextureBlender::SetValue(int index, float value) {
    if (index >= m_Material->parameters.getCount())
        return;
    float old = 0.0f;
    std::memcpy(&old, m_Material->parameters[index].words, sizeof old);
    if (old == value)
        return;
    std::memcpy(m_Material->parameters[index].words, &value, sizeof value);
    m_Material->setHashStale();
}

void cTextureBlender::Update() {
    // The clamp ends a fade: with direction -1 the weight goes 1.0, 0.95 and so on down to 0 and
    // stays there. A reversal halfway continues from the current weight.
    float w = m_Weight + m_Direction * kStep;
    m_Weight = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    if (m_Material == nullptr)
        return;
    m_Material->setParameterValue(Param_First, m_Textures[0].GetTexture());
    m_Material->setParameterValue(Param_FirstAgain, m_Textures[0].GetTexture());
    m_Material->setParameterValue(Param_Second, m_Textures[1].GetTexture());
    SetValue(Param_Weight, m_Weight);
    SetValue(Param_Rest, 1.0f - m_Weight);
    SetValue(Param_Zero, 0.0f);
}

void cTextureBlender::Destroy() {
    if (m_Material != nullptr) {
        // The material lets go of the textures before they are released below, so it is not left
        // pointing at them.
        m_Material->setParameterValue(Param_First, nullptr);
        m_Material->setParameterValue(Param_FirstAgain, nullptr);
        m_Material->setParameterValue(Param_Second, nullptr);
    }
    m_Textures[0].Destroy();
    m_Textures[1].Destroy();
}

// ---- cAnimationChanger -------------------------------------------------------------------------

void cAnimationChanger::Update() {
    switch (m_State) {
    case State_Idle:
        if (m_Target == m_Current)
            break;
        if (m_Current != nullptr) {
            PlayClip(m_Current, ClipIndex(m_Current, "out"));
            m_State = State_Out;
        } else {
            m_Current = m_Target;
            PlayClip(m_Current, ClipIndex(m_Current, "in"));
            m_State = State_In;
        }
        break;
    case State_Out:
        if (!Finished(m_Current))
            break;
        // The target is read only now, so after several changes during the "out" clip the last one
        // wins; a null target leaves the changer idle with no highlight.
        m_Current = m_Target;
        if (m_Current == nullptr) {
            m_State = State_Idle;
        } else {
            PlayClip(m_Current, ClipIndex(m_Current, "in"));
            m_State = State_In;
        }
        break;
    // A target set during "in" has to wait: the loop is started first, and the next Update, idle
    // again, begins the "out" clip.
    case State_In:
        if (!Finished(m_Current))
            break;
        PlayClip(m_Current, ClipIndex(m_Current, "loop"));
        if (m_Current != nullptr)
            m_Current->m_Loop = true;
        m_State = State_Idle;
        break;
    default:
        break;
    }
}

// ---- dummy placement ---------------------------------------------------------------------------

float TutorialCameraScale(bool orthographic, float distance, float fieldOfView, float displayWidth) {
    if (orthographic || !(displayWidth > 0.0f))
        return 1.0f;
    // The angle is in radians. Distance 10, a half-angle tangent of 1 and a width of 1000 give 10
    // * 200 / 1000 = 2.
    return distance * 200.0f * std::tan(fieldOfView / 2.0f) / displayWidth;
}

sTutorialDummies PlaceTutorialDummies(float width, float height, float c, bool portrait,
                                      const TableHudLayoutData& hud) {
    const float W = width * c;
    const float H = height * c;
    sTutorialDummies d;
    d.launch = portrait ? Qo::Point2_float{W / 2, 0.84f * H}
                        : Qo::Point2_float{float(hud.launchX) * c, float(hud.launchY) * c};
    d.plunger = d.rightFlipper = Qo::Point2_float{W, H};
    d.leftFlipper = Qo::Point2_float{0.0f, H};
    d.leftNudge = Qo::Point2_float{0.0f, 0.0f};
    d.centreNudge = Qo::Point2_float{W / 2, 0.0f};
    d.rightNudge = Qo::Point2_float{W, 0.0f};
    d.background = Qo::Point2_float{W / 2, H};
    d.dotMatrix = Qo::Point2_float{float(hud.dmdX), float(hud.dmdY)};
    d.camera = Qo::Point2_float{float(hud.camX) * c, float(hud.camY) * c};
    d.pause = Qo::Point2_float{float(hud.pauseX) * c, float(hud.pauseY) * c};
    return d;
}

Qo::Point2_float TutorialNodeTranslation(float W, float H, const Qo::Point2_float& pixel) {
    // The pixel's y feeds the first component and its x the second, both reversed. For W 1000 and
    // H 600, pixel (0, 0) gives (3, 5), the centre (500, 300) gives (0, 0) and (1000, 600) gives
    // (-3, -5).
    return Qo::Point2_float{H / 200.0f - pixel.y / 100.0f, W / 200.0f - pixel.x / 100.0f};
}

void PlaceTutorialNode(cGUIQOMovieNodeOwner& owner, float W, float H, const Qo::Point2_float& pixel,
                       bool keepDepth) {
    cGUIQOModelNode* model = owner.IsValid() ? cGUIQOMovieNode::AsModelNode(owner.m_Node) : nullptr;
    if (model == nullptr)
        return;
    const Qo::Point2_float t = TutorialNodeTranslation(W, H, pixel);
    // Starting from a copy of the current matrix keeps the node's rotation and scale; only the
    // translation elements 12 to 14 are replaced.
    Qo::Matrix_float m = model->m_OffsetMatrix;
    m.m[12] = t.x;
    m.m[13] = t.y;
    if (!keepDepth)
        m.m[14] = 0.0f;
    model->SetOffsetMatrix(m);
    model->InvalidateWorldMatrix();
}
