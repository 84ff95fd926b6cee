#pragma once

// One button of a message box: a touch button over the movie node "Root.Window.Button0N" with
// its caption, its touch areas ("Area" and "ButtonBG", anywhere below the node) and its focus
// animation ("Anim": "select" and "default"). A box places it by a position dummy of the
// window: one button in the middle, two side by side. It clicks on a tap that ends on it or,
// with the pad focus, on the confirm button; the click goes to its target with the code.

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUITouchButton.h"
#include "Qo/String.h"

class cGUIQOTexture;

// Clips of a bound animation node, by name; each does nothing (false) when the node is unbound,
// not an animation or has no such clip.
namespace MsgBoxClips {
// Plays the clip from its start.
bool Play(const cGUIQOMovieNodeOwner& anim, const char* clip);
// Plays "to" from the point mirroring the playing "from" (from its start when "from" is not
// playing).
bool PlayMirrored(const cGUIQOMovieNodeOwner& anim, const char* from, const char* to);
// Poses the clip's last frame; nothing plays.
bool SetToEnd(const cGUIQOMovieNodeOwner& anim, const char* clip);
// Unbound, or not playing.
bool Finished(const cGUIQOMovieNodeOwner& anim);
} // namespace MsgBoxClips

class cGUIMsgBoxButton : public cGUITouchButton {
public:
    // The button as a stop of pad focus navigation.
    class cNavNode : public GUI::cGUINavigationNode {
    public:
        cGUIMsgBoxButton* m_Owner = nullptr;
        bool IsNavigationActive() const override { return m_Owner->m_Shown; }
        bool IsFocused() const override { return m_Owner->m_Focused; }
        // A press of the confirm button clicks the focused button.
        bool OnButtonEvent(GUI::sButtonEventData& event) override;
        void OnFocused() override { m_Owner->OnFocused(); }
        void OnFocusLost() override { m_Owner->OnFocusLost(); }
    };

    cGUIMsgBoxButton();

    void Update(float dt) override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    // A tap, or a drag released over the button, clicks it with the press sound.
    void OnGesture(GUI::sGestureData& gesture) override;
    // "ButtonBG" or "Area".
    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    // Binds the nodes below the root path of this movie.
    virtual void Initialize(Qo::SharedPointer<cGUIQOMovie>& movie, const Qo::PureString& rootPath);
    // Code (also the click id), style and caption key; placed for its index among count buttons.
    // The texture is the one of its code; the button draws none.
    virtual void Set(int code, uint8_t style, cGUIQOTexture* texture, const Qo::PureString& captionKey,
                     int index, int count);

    void Show();
    // Shown and focused cleared, root hidden, no touches.
    void TakeDown();
    void OnFocused();
    void OnFocusLost();
    void SetLayout(GUI::cGUINavigationLayout* layout) { m_Layout = layout; }

    // The position dummy of the window the button stands at for its index among count.
    static const char* PositionDummy(int index, int count);

    cNavNode m_NavNode;
    GUI::cGUINavigationLayout* m_Layout = nullptr; // not owned; null without navigation
    int m_Code = -1;
    uint8_t m_Style = 0;
    Qo::EmbeddedString<64> m_CaptionKey;
    bool m_Shown = false;
    bool m_Focused = false;
    cGUIQOMovieNodeOwner m_Caption;
    cGUIQOMovieNodeOwner m_Anim;
    cGUIQOMovieNodeOwner m_ButtonBG;

private:
    void Click();
    void PlayClip(const char* name, bool toEnd);
    void CaptionColor();
};
