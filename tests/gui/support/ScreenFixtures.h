#pragma once

// Fixtures of the screen, collection and navigator tests and of later widget suites: a
// scripted screen handler (answers per frame, every call into one shared call log, optional
// actions per callback), and a test collection that adds screens by name, keeps a scene and
// takes orientation changes the way the game's screen layer does (ChangeOrientation
// activates its current screen).

#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "gui/support/ComponentFixtures.h"

#include <functional>
#include <string>
#include <vector>

namespace qotest {

class ScriptedScreenHandler : public GUI::cGUIScreenHandler {
public:
    explicit ScriptedScreenHandler(std::vector<std::string>* log = nullptr) : log(log) {}

    void Activate(int flags) override { note("activate " + std::to_string(flags)); }
    bool OnPreActivate(float) override {
        note("preactivate");
        return preActivateRefusals-- <= 0;
    }
    void StartActivation() override {
        note("start");
        if (onStartActivation)
            onStartActivation(*this);
    }
    bool OnActivate(float) override {
        note("onactivate");
        return activateRefusals-- <= 0;
    }
    void OnUpdate(float) override {
        note("update");
        if (onUpdate)
            onUpdate(*this);
    }
    void Deactivate(int flags) override { note("deactivate " + std::to_string(flags)); }
    bool OnDeactivate(float dt) override {
        note("ondeactivate");
        if (onDeactivate)
            onDeactivate(*this);
        if (deactivateRefusals-- > 0)
            return false;
        return GUI::cGUIScreenHandler::OnDeactivate(dt);
    }
    void Deactivated() override { note("deactivated"); }
    void OnComponentEvent(int kind, int id) override {
        note("event " + std::to_string(kind) + "," + std::to_string(id));
        if (onComponentEvent)
            onComponentEvent(*this);
    }
    bool OnButtonEvent(GUI::sButtonEventData& e) override {
        note("button " + std::to_string(e.button));
        return consumeButtons;
    }
    bool OnTouchEvent(GUI::sTouchEventData& e) override {
        note("touch " + std::to_string(e.type));
        lastTouch = e;
        return consumeTouches;
    }
    void OnGestureEvent(GUI::sGestureData& g) override { note("gesture " + std::to_string(g.kind)); }
    void OnRender() override {
        note("render");
        if (onRender)
            onRender(*this);
    }

    void note(const std::string& what) {
        if (log)
            log->push_back(name() + " " + what);
    }
    std::string name() const {
        return m_Screen ? std::string(m_Screen->GetName().getText(), size_t(m_Screen->GetName().getLength()))
                        : std::string("?");
    }

    std::vector<std::string>* log = nullptr;
    int preActivateRefusals = 0; // frames OnPreActivate answers false
    int activateRefusals = 0;    // frames OnActivate answers false
    int deactivateRefusals = 0;  // frames OnDeactivate answers false (an animation out)
    bool consumeButtons = false;
    bool consumeTouches = false;
    GUI::sTouchEventData lastTouch{};
    std::function<void(ScriptedScreenHandler&)> onStartActivation, onUpdate, onDeactivate, onComponentEvent,
        onRender;
};

class TestScreenCollection : public GUI::cGUIScreenCollection {
public:
    explicit TestScreenCollection(std::vector<std::string>* log = nullptr) : log(log) {}

    // A screen with a scripted handler; the handler, or null when the collection refused it.
    ScriptedScreenHandler* Add(const std::string& name, bool independent = true, bool backgroundAnim = true,
                               const std::string& movie = "screen.cfg") {
        auto* handler = new ScriptedScreenHandler(log);
        auto* screen = new GUI::cGUIScreen(handler, Qo::PureString(name.c_str(), int(name.size())),
                                           Qo::PureString(movie.c_str(), int(movie.size())), this);
        screen->m_Independent = independent;
        screen->m_PlayBackgroundAnim = backgroundAnim;
        return AddScreen(screen) ? handler : nullptr;
    }
    GUI::cGUIScreen* Screen(const std::string& name) const {
        return GetScreenByName(Qo::PureString(name.c_str(), int(name.size())));
    }
    std::vector<std::string> StackNames() const { return names(m_Stack); }
    std::vector<std::string> ClosingNames() const { return names(m_ClosingScreens); }
    std::string CurrentName() const {
        return m_CurrentScreen ? std::string(m_CurrentScreen->GetName().getText(),
                                             size_t(m_CurrentScreen->GetName().getLength()))
                               : std::string();
    }

    void Deactivated() override {
        if (log)
            log->push_back("collection deactivated");
        GUI::cGUIScreenCollection::Deactivated();
    }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    // As the game's screen layer: the current screen starts once the new orientation shows.
    void ChangeOrientation(int) override {
        if (m_CurrentScreen != nullptr && !m_CurrentScreen->IsActive())
            m_CurrentScreen->Activate(0);
    }
    void OnResolutionChanged() override {}

    static std::vector<std::string> names(const Qo::DynamicArray<GUI::cGUIScreen*>& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.getCount(); ++i)
            out.emplace_back(list[i]->GetName().getText(), size_t(list[i]->GetName().getLength()));
        return out;
    }

    std::vector<std::string>* log = nullptr;
};

} // namespace qotest
