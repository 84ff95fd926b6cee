#pragma once

// The book's picture beside its text: a panel that hides behind the window's "out" clip, waits
// for the next picture to load and shows it with "in". A picture name with path parts is not
// loaded: the panel keeps its default texture.

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOTexture.h"
#include "Qo/String.h"
#include "Qo/Texture.h"

class cGUIQOPlaneNode;

class cBookImageHolder : public cBasicGUIComponent {
public:
    enum eStates { State_Idle = 0, State_Hiding = 1, State_Waiting = 2, State_Showing = 3 };
    enum { PathLength = 1024 };

    cBookImageHolder(GUI::cGUIComponentGroup* group, const Qo::SharedPointer<cGUIQOMovie>& movie,
                     const Qo::PureString& nodeName, int id)
        : cBasicGUIComponent(group, movie, nodeName, id) {}

    void SetupNodes() override;
    void Activate() override;
    void Update(float dt) override;
    void Deactivate() override;
    void Deactivated() override;

    // The picture folder + name; the same path again changes nothing.
    void ChangeTexture(const Qo::PureString& folder, const Qo::PureString& name);

    cGUIQOMovieNodeOwner m_Window;
    cGUIQOMovieNodeOwner m_WindowAnim;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_Panel;
    cGUIQOMovieNodeOwner m_ViewPanel;
    cGUIQOTexture m_Shown;
    cGUIQOTexture m_Loading;
    Qo::EmbeddedString<PathLength> m_Path;
    int32_t m_State = State_Idle;
    // The last name was refused: nothing to wait for.
    bool m_NoPicture = false;

private:
    cGUIQOPlaneNode* Panel() const;
    void PanelDefault();
};
