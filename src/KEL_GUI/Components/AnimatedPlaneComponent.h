#pragma once

// A textured plane that swaps its texture behind an animation: the old texture plays "out",
// the plane waits for the new one to load, then it plays "in". Changes that arrive while the
// swap runs only replace the texture waited for, so the plane ends on the last one asked for.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "Qo/String.h"

class cGUIQOPlaneNode;

class cAnimatedPlaneComponent : public cBasicGUIComponent {
public:
    enum eStates { State_Idle = 0, State_Out = 1, State_Waiting = 2, State_In = 3 };

    cAnimatedPlaneComponent() {}
    cAnimatedPlaneComponent(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                            const Qo::PureString& nodeName, int id)
        : cBasicGUIComponent(group, movie, nodeName, id) {}

    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    // Null shows the plane's default texture.
    void ChangeTexture(cGUIQOTexture* texture);
    // A texture file loaded at the next activation (set by subclasses).
    void SetPendingName(const Qo::PureString& name) { m_PendingName = name; }

    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_Plane;
    int32_t m_State = State_Idle;
    cGUIQOTexture m_Shown;
    cGUIQOTexture m_Pending;
    Qo::String m_PendingName;

protected:
    cGUIQOPlaneNode* Plane() const;
    // Puts the shown texture on the plane.
    void ShowTexture();
};
