#pragma once

// Touch buttons: touch input handlers that turn a touch into clicks for a target. In press mode
// a button clicks when the finger goes down and repeats while it stays (0.5 s, then gaps
// shrinking by 0.6 down to 0.08 s); in click-on-release mode it clicks when a tap or a scroll
// ends on it. cGUITouchButton hit-tests the "Area" child of a movie node, the animated one adds
// a "hit" flash, the space button hit-tests a node of a 3-D scene.

#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUITouchInputHandler.h"
#include "Qo/SharedPointer.h"

namespace Qo::Fp {
class Space;
}

class cGUIBasicTouchButton : public GUI::cGUITouchInputHandler {
public:
    class cGUITouchButtonTarget {
    public:
        virtual ~cGUITouchButtonTarget() {}
        virtual void OnClick(int buttonId) = 0;
        virtual bool IsEnabled() const = 0;
        virtual void OnTouchOver(int buttonId, int touchId) {
            (void)buttonId;
            (void)touchId;
        }
        virtual void OnTouchLeave(int buttonId, int touchId) {
            (void)buttonId;
            (void)touchId;
        }
    };

    cGUIBasicTouchButton() {}
    cGUIBasicTouchButton(int buttonId, bool clickOnRelease)
        : m_ButtonID(buttonId), m_ClickOnRelease(clickOnRelease) {}

    void Update(float dt) override;
    // A button without a target, or with a disabled one, neither captures nor tracks.
    bool OnTouchEvent(GUI::sTouchEventData& event) override;
    void InvalidateTouch() override;
    void OnTouchEnter(int touchId) override;
    void OnTouchLeave(int touchId) override;
    void OnGesture(GUI::sGestureData& gesture) override;

    void SetTarget(cGUITouchButtonTarget* target) { m_Target = target; }

    cGUITouchButtonTarget* m_Target = nullptr; // not owned
    float m_RepeatCountdown = 0;
    float m_RepeatInterval = 0;
    int32_t m_ButtonID = -1;
    bool m_Held = false;
    bool m_ClickOnRelease = false;

private:
    void Click();
};

// A target over an owner class: clicks go to the owner's OnClicked(id); always enabled.
template <class Owner>
class tSimpleGUITouchButtonTarget : public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    explicit tSimpleGUITouchButtonTarget(Owner* owner = nullptr) : m_Owner(owner) {}
    void OnClick(int buttonId) override {
        if (m_Owner)
            m_Owner->OnClicked(buttonId);
    }
    bool IsEnabled() const override { return true; }

    Owner* m_Owner;
};

class cGUITouchButton : public cGUIBasicTouchButton {
public:
    cGUITouchButton() {}
    // Binds the node and its child "Area".
    cGUITouchButton(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, int buttonId,
                    bool clickOnRelease);

    bool CheckTouch(const GUI::sTouchEventData& event) const override;
    // Binds both handles again (the owner's movie changed).
    void SetupNode(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node);

    cGUIQOMovieNodeOwner m_Node;
    cGUIQOMovieNodeOwner m_Area;
};

class cGUIAnimatedTouchButton : public cGUITouchButton {
public:
    cGUIAnimatedTouchButton() {}
    cGUIAnimatedTouchButton(Qo::SharedPointer<cGUIQOMovie>& movie, cGUIQOMovieNode* node, int buttonId,
                            bool clickOnRelease)
        : cGUITouchButton(movie, node, buttonId, clickOnRelease) {}

    // The handler's, then the animation posed at time 0.
    void Activate() override;
    // Plays the clip "hit"; nothing when there is none.
    void Flash();

    cGUIQOMovieNodeOwner m_Anim;
};

class cGUIQOSpaceTouchButton : public cGUIBasicTouchButton {
public:
    using cGUIBasicTouchButton::cGUIBasicTouchButton;

    // A rectangle node by its own test, any other node by its renderable's.
    bool CheckTouch(const GUI::sTouchEventData& event) const override;

    Qo::Fp::Space* m_Space = nullptr; // not owned; set by the owner
};
