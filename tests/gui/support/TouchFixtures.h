#pragma once

// Touch widgets on the real input road: a movie fixture whose scene has an orthographic camera
// (100 pixels per unit on the kit host's 320 x 240, the display centre at the origin, y up), a
// test screen collection added to the GUI root as a layer, and the kit's frame runner with the
// uptime held still so that gestures are decided the same way every run. Movies put their
// rectangles at z = -5, inside the camera's depth range.

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUITouchArea.h"
#include "Qo/Camera.h"
#include "Qo/Time.h"

#include "gui/support/FrameRunner.h"
#include "gui/support/MovieFixture.h"
#include "gui/support/ScreenFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace qotest {

class TouchRig : public MovieFixture {
protected:
    Qo::Fp::OrthoCamera camera;
    TestScreenCollection* collection = nullptr; // owned by the GUI root's layer list
    std::unique_ptr<FrameRunner> runner;
    std::vector<std::string> log;

    static int64_t stillUptime() { return 0; }

    TouchRig() {}
    // Draws on a headless context of that size, for goldens.
    explicit TouchRig(HeadlessSize size) : MovieFixture(size) {}

    void SetUp() override {
        MovieFixture::SetUp();
        Qo::BigTime::setUptimeSource(&stillUptime);
        camera.orthoFrustum.set(-1.6f, 1.6f, -1.2f, 1.2f, 1.0f, 10.0f);
        scene.activeCameraIndex = scene.add(camera);
        runner = std::make_unique<FrameRunner>();
        // Touches an earlier test left down would meet this test's first frames.
        Qo::gamepads[0].touchCount = 0;
    }
    void TearDown() override {
        if (collection != nullptr) {
            collection->Destroy();
            GUI::gGUI.RemoveGUILayer(collection);
            collection = nullptr;
        }
        runner.reset();
        scene.remove(camera);
        Qo::BigTime::setUptimeSource(nullptr);
        MovieFixture::TearDown();
    }

    // The component events the screens logged since the last call (what follows "event ").
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.find("event ") != std::string::npos)
                out.push_back(line.substr(line.find("event ") + 6));
        log.clear();
        return out;
    }

    // The collection with one screen per (name, movie file), initialised in the scene and added
    // to the root; the first screen is activated and running when this returns.
    void build(const std::vector<std::pair<std::string, std::string>>& screens) {
        collection = new TestScreenCollection(&log);
        for (const auto& [name, movie] : screens)
            collection->Add(name, true, false, movie);
        collection->SetScene(&scene);
        collection->Initialize(host->loadRepository, &lib());
        lib().Initialize(false);
        lib().Upload();
        collection->PostInitialize();
        GUI::gGUI.AddGUILayer(collection);
        collection->Activate(Qo::PureString(screens.front().first.c_str()), 0);
        for (int i = 0; i < 3; ++i)
            GUI::gGUI.Process(runner->dt);
    }
    GUI::cGUIScreen* screen(const std::string& name) const { return collection->Screen(name); }
    cGUIQOMovieNode* node(const std::string& screenName, const char* path) const {
        return screen(screenName)->m_Movie->GetNode(Qo::PureString(path));
    }

    // Frames as the game runs them: the root's Process, then its PreRender, which plays the
    // movies' animations.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            runner->step();
            GUI::gGUI.PreRender();
        }
    }

    // The script ("FRAME touch ID down|move|up X Y", X and Y 0-1 from the top left).
    void script(const std::string& text) {
        std::string error;
        ASSERT_TRUE(runner->load(text, error)) << error;
    }

    // A gesture whose ray goes through the pixel, for calls made directly.
    GUI::sGestureData gestureAt(int x, int y, int kind = GUI::Gesture_Start, int id = 1) const {
        GUI::sGestureData g;
        g.id = id;
        g.kind = kind;
        g.x = x;
        g.y = y;
        GUI::cGUIInput::ConvertTouchTo(g, camera, 320, 240);
        return g;
    }
};

// A 3-D area that converts its own events (an owned touch reaches it without a ray) and logs
// enter and leave.
class cLoggingTouchArea : public cGUITouchArea {
public:
    std::vector<std::string>* calls = nullptr;

    bool OnTouchEvent(GUI::sTouchEventData& event) override {
        ConvertToRay(event);
        return cGUITouchArea::OnTouchEvent(event);
    }
    void OnGesture(GUI::sGestureData& gesture) override {
        ConvertToRay(gesture);
        cGUITouchArea::OnGesture(gesture);
    }
    void OnTouchEnter(int id) override {
        if (calls)
            calls->push_back("area enter " + std::to_string(id));
        cGUITouchArea::OnTouchEnter(id);
    }
    void OnTouchLeave(int id) override {
        if (calls)
            calls->push_back("area leave " + std::to_string(id));
        cGUITouchArea::OnTouchLeave(id);
    }
};

} // namespace qotest
