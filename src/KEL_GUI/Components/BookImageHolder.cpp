/*
 * Shows a book's current picture in a window and changes it behind a clip. ChangeTexture loads the
 * next picture into m_Loading and starts "out"; Update then clears the panel, moves the picture to
 * m_Shown and plays "in". m_NoPicture lets this sequence go on when there is nothing to show. The
 * window has its own animation for opening and closing, apart from the picture's, and the
 * Deactivating flag follows it.
 */
#include "KEL_GUI/Components/BookImageHolder.h"

#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/Components/BookPages.h"
#include "KEL_GUI/Components/ComponentHelpers.h"
#include "KEL_GUI/KELGUILog.h"

using namespace KELWidgets;

void cBookImageHolder::SetupNodes() {
    BindBelow(m_NodeOwner, m_Window, "Window");
    BindBelow(m_NodeOwner, m_WindowAnim, "WindowAnim");
    // This clip moves the picture inside the window, while WindowAnim above opens and closes the
    // window itself.
    BindBelow(m_NodeOwner, m_Anim, "Window.Anim");
    BindBelow(m_NodeOwner, m_Panel, "Window.Panel");
    BindBelow(m_NodeOwner, m_ViewPanel, "Window.ViewPanel");
}

cGUIQOPlaneNode* cBookImageHolder::Panel() const {
    return m_Panel.IsValid() ? m_Panel.AsPlane() : nullptr;
}

void cBookImageHolder::PanelDefault() {
    if (cGUIQOPlaneNode* panel = Panel())
        panel->SetDefaultTexture(true);
}

void cBookImageHolder::Activate() {
    m_Flags |= GUI::ComponentFlag_Active;
    // With the path cleared, the first ChangeTexture after opening is not mistaken for a repeat.
    m_Path.set(Qo::PureString());
    PlayClip(AnimOf(m_WindowAnim), 0);
    PanelDefault();
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    PlayClip(anim, ClipIndex(anim, "in"));
    m_State = State_Showing;
    m_ViewPanel.Hide();
}

void cBookImageHolder::ChangeTexture(const Qo::PureString& folder, const Qo::PureString& name) {
    Qo::EmbeddedString<PathLength> path;
    // Nothing is put between the two parts, so the folder brings its own separator: "books/" and
    // "a.qot" give "books/a.qot".
    path.format("%n%n", folder, name);
    if (path.getPureString() == m_Path.getPureString())
        return;
    // Kept even if the name is refused or the load fails, so asking again does not replay the clip
    // or log again.
    m_Path = path;
    // Just the waiting picture is replaced; m_Shown stays on the panel until the out clip has
    // ended.
    m_Loading.Destroy();
    m_NoPicture = !IsSafeBookPictureName(name);
    if (!m_NoPicture) {
        m_Loading.Create(path.getPureString(), true);
        m_Loading.Upload();
        // Read at once: a picture that did not load never will, and must not hold the window.
        m_NoPicture = !m_Loading.IsLoaded();
    } else {
        KELGUILogWarning("book picture %n has path parts; not loaded", name);
    }
    m_State = State_Hiding;
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    PlayClip(anim, ClipIndex(anim, "out"));
}

void cBookImageHolder::Update(float) {
    const cGameGUIQOAnim* window = AnimOf(m_WindowAnim);
    // The flag is set during the opening clip as well as the closing one. Without a window
    // animation it is cleared at the next update.
    if (window != nullptr && window->m_Playing)
        m_Flags |= GUI::ComponentFlag_Deactivating;
    else
        m_Flags &= ~uint32_t(GUI::ComponentFlag_Deactivating);
    cGameGUIQOAnim* anim = AnimOf(m_Anim);
    switch (m_State) {
    case State_Hiding:
        if (Finished(anim)) {
            // The panel lets go of m_Shown before it is destroyed.
            PanelDefault();
            m_Shown.Destroy();
            m_State = State_Waiting;
        }
        break;
    case State_Waiting:
        if (m_NoPicture) {
            // The panel keeps its default texture.
            PlayClip(anim, ClipIndex(anim, "in"));
            m_State = State_Showing;
        } else if (m_Loading.IsLoaded()) {
            m_Shown.Create(m_Loading);
            m_Shown.Upload();
            if (cGUIQOPlaneNode* panel = Panel())
                panel->SetTexture(&m_Shown);
            PlayClip(anim, ClipIndex(anim, "in"));
            m_State = State_Showing;
        }
        break;
    case State_Showing:
        if (Finished(anim))
            m_State = State_Idle;
        break;
    default:
        break;
    }
}

void cBookImageHolder::Deactivate() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active);
    // Set here and not left to Update, so there is no moment in which the window has neither flag
    // while its closing clip starts.
    m_Flags |= GUI::ComponentFlag_Deactivating;
    PlayClip(AnimOf(m_WindowAnim), 1);
}

void cBookImageHolder::Deactivated() {
    m_Flags &= ~uint32_t(GUI::ComponentFlag_Active | GUI::ComponentFlag_Deactivating);
    if (m_NodeOwner.m_Movie && m_NodeOwner.m_Movie->m_Shown)
        PanelDefault();
    m_Shown.Destroy();
    m_Loading.Destroy();
    // Opening the book again at the same picture must load it again, as both textures are gone.
    m_Path.set(Qo::PureString());
}
