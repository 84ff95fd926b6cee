#pragma once

// The tutorial's companions that need no screen layer: the blender that cross-fades the two
// background textures (the phone with the table and the one with the plunger), the changer that
// plays the current page's highlight animation, and where the hint dummies go on the display
// (after the table HUD's layout and the layer's camera).

#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTexture.h"
#include "Qo/Math.h"
#include "Qo/Texture.h"
#include "Table/TableHudLayout.h"

class cGameGUIQOAnim;

namespace Qo {
class EffectMaterial;
} // namespace Qo

class cTextureBlender {
public:
    // The weight moves this much per frame: a full fade takes 20 frames.
    static constexpr float kStep = 0.05f;
    // Parameter indices of the background's effect material.
    enum {
        Param_First = 4,
        Param_Second = 2,
        Param_FirstAgain = 3,
        Param_Weight = 5,
        Param_Rest = 6,
        Param_Zero = 7
    };

    Qo::EffectMaterial* m_Material = nullptr; // not owned
    cGUIQOTexture m_Textures[2];
    float m_Weight = 1.0f;
    float m_Direction = -1.0f;

    // Works on that material with references to the two textures.
    void Init(Qo::EffectMaterial* material, const cGUIQOTexture& first, const cGUIQOTexture& second);
    void SetDirection(float direction) { m_Direction = direction; }
    // Once per frame: the weight one step on, the textures and weights into the material.
    void Update();
    // Clears the material's texture parameters and releases the textures.
    void Destroy();

private:
    void SetValue(int index, float value);
};

class cAnimationChanger {
public:
    enum eStates { State_Idle = 0, State_In = 1, State_Out = 2 };

    int32_t m_State = State_Idle;
    cGameGUIQOAnim* m_Current = nullptr; // not owned
    cGameGUIQOAnim* m_Target = nullptr;  // not owned

    // The highlight to show next (null none).
    void SetTarget(cGameGUIQOAnim* target) { m_Target = target; }
    // Once per frame: the old highlight plays "out", the new one "in" and then "loop".
    void Update();
};

// Where the tutorial's hint dummies go, in pixels from the display's top-left corner.
struct sTutorialDummies {
    Qo::Point2_float launch, plunger, rightFlipper, leftFlipper, leftNudge, centreNudge, rightNudge,
        background, dotMatrix, camera, pause;
};

// The scale of the layer's camera: 1 for an orthographic one; for a perspective one the width
// its view spans at the camera's distance over the display width (GUI units of 100 pixels).
float TutorialCameraScale(bool orthographic, float distance, float fieldOfView, float displayWidth);

// The positions on a display of width x height seen through a camera of scale c; the HUD's
// launch, camera and pause buttons scaled by c, its dot matrix as it is. The launch hint sits
// low in the middle in portrait.
sTutorialDummies PlaceTutorialDummies(float width, float height, float c, bool portrait,
                                      const TableHudLayoutData& hud);

// A pixel position as a node translation on the movie's two screen axes (GUI units, origin at
// the display centre) for a display of W x H (scaled).
Qo::Point2_float TutorialNodeTranslation(float W, float H, const Qo::Point2_float& pixel);

// Puts a model node at a pixel position; keepDepth keeps its own depth translation.
void PlaceTutorialNode(cGUIQOMovieNodeOwner& owner, float W, float H, const Qo::Point2_float& pixel,
                       bool keepDepth);
