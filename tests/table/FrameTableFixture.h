/*
 * Builds a table from model bytes written in memory, so tests need no files on disk. SetUp puts
 * the two recorders into the global Seams, clears the controller input, creates the table and
 * streams the model of writer() into it; a test then adds balls and looks nodes up by name. The
 * table works with objects the fixture owns, so TearDown destroys it before the balls and resets
 * the seams afterwards.
 */
#pragma once

// A table built around a small model with the camera, marker and attachment nodes the frame
// and camera tests use (named as in the demo table), recording doubles of the sound and
// pause-menu seams, and balls registered straight with the physics scene.

#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "App/TableInfo.h"
#include "Physics/Ball.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"
#include "Table/Table.h"

#include "support/ModelFixture.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace frametest {

constexpr float degree = 3.14159265358979f / 180;

class TestTable : public Table {
public:
    explicit TestTable(TableInfo* info) : Table(info) {}
    // A restart does nothing here, so the table keeps the state a test has given it.
    void restart() override {}
};

class RecordingSound : public Seams::Sound {
public:
    std::vector<int> killed;
    std::vector<std::string> waves = {"music_a", "music_b"};
    void killAllByType(int type) override { killed.push_back(type); }
    // A wave's id is its index, so music_a is 0 and music_b is 1; an unknown name gives -1. The
    // text is compared by its length, not by a terminator.
    int findWave(const Qo::PureString& name) override {
        for (size_t i = 0; i < waves.size(); ++i)
            if (waves[i] == std::string(name.getText(), size_t(name.getLength())))
                return int(i);
        return -1;
    }
    // The reverse of findWave: an id outside the list, such as its -1, gives an empty string.
    Qo::String waveName(int sfx) override {
        return sfx >= 0 && sfx < int(waves.size()) ? Qo::String(waves[sfx].c_str()) : Qo::String();
    }
};

class RecordingGuiFrame : public Seams::GuiFrame {
public:
    bool custom = false;
    bool ready = true;
    std::vector<bool> layerCalls;
    int resets = 0;
    // Answers the custom flag alone; aspect keeps the value the caller passed in.
    void tableViewportInfo(float& aspect, bool& c) override {
        (void)aspect;
        c = custom;
    }
    void onResetTable() override { ++resets; }
    bool pauseMenuReady() override { return ready; }
    bool setOperatorMenuLayer(bool active) override {
        layerCalls.push_back(active);
        return true;
    }
};

// Perspective camera bytes: horizontal fov, aspect, near, far.
inline qotest::ModelNode cameraNode(const std::string& name, const std::vector<float>& local,
                                    float verticalFov, float nearPlane, float farPlane,
                                    const char* userText = nullptr) {
    qotest::TransformableFields fields;
    fields.space.name = name;
    // Without user text the field keeps its default, since a std::string must not be built from a
    // null pointer.
    if (userText)
        fields.space.userString = std::string(userText);
    // Reads 16 values, so local has to hold a full matrix, as at() and turnedAt() return it.
    for (int i = 0; i < 16; ++i)
        fields.local[i] = local[size_t(i)];
    const float aspect = 0.75f;
    // Tests think in vertical angles but the record stores the horizontal one: tan(h / 2) = tan(v
    // / 2) * aspect. A vertical 60 degrees gives 2 atan(0.577 * 0.75) = 46.8 degrees.
    const float horizontal = 2 * std::atan(std::tan(verticalFov / 2) * aspect);
    return qotest::transformableNode(qotest::perspectiveCameraTypeId, fields,
                                     qotest::writeFloats({horizontal, aspect, nearPlane, farPlane}));
}

// The translation sits in elements 12 to 14, which is why the camera tests read x from m[12].
inline std::vector<float> at(float x, float y, float z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}
// Turned about y by the angle, at the point.
inline std::vector<float> turnedAt(float angle, float x, float y, float z) {
    const float c = std::cos(angle), s = std::sin(angle);
    return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, y, z, 1};
}

class FrameTable : public qotest::ModelFixture {
protected:
    TableInfo info;
    std::unique_ptr<TestTable> table;
    RecordingSound sound;
    RecordingGuiFrame guiFrame;
    // Held by pointer so that a ball keeps its address when the vector grows; the physics scene
    // and the references from addBall rely on it.
    std::vector<std::unique_ptr<Physics::Ball>> balls;

    static qotest::ModelWriter writer() {
        using namespace qotest;
        ModelWriter w;
        w.components = {skeletonCollectionRecord({{SkeletonJoint(), SkeletonJoint()}})};
        const std::vector<float> armBase = turnedAt(0.5f, 1, 0, 0);
        // The camera tests depend on these numbers: cam_p0 and cam_p1 lie one unit apart in z, so
        // a ball at z -0.5 is half way, and cam_centre is 0.1 beside them in x.
        std::vector<ModelNode> nodes = {
            cameraNode("camera", at(0, 1, 2), 60 * degree, 0.1f, 10),
            cameraNode("camera_su", turnedAt(0.2f, 0, 1.5f, 2), 50 * degree, 0.2f, 20),
            cameraNode("cam_start", at(0, 1, 1), 40 * degree, 0.1f, 10),
            cameraNode("cam_end", turnedAt(0.4f, 0, 2, -1), 80 * degree, 0.5f, 30, "useOwnClipPlanes here"),
            cameraNode("cam_pip", at(0, 3, 0), 30 * degree, 1, 2),
            transformable("cam_centre", at(0.3f, 0, 0).data()),
            transformable("cam_p0", at(0.2f, 0, 0).data()),
            transformable("cam_p1", at(0.2f, 0, -1).data()),
            transformable("gravity",
                          std::vector<float>{0, -9.5f, 1.5f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}.data()),
            transformable("nonnudge_apron", at(0, 0, 0.5f).data()),
            transformable("arm_base", armBase.data(), {transformable("toy_arm", at(0, 0, 1).data())}),
            transformable("ramp_wire"),
            jointNode("joint_1", 0, 1),
        };
        w.root = transformable("table_root", nullptr, nodes);
        return w;
    }

    void SetUp() override {
        qotest::ModelFixture::SetUp();
        Seams::current.sound = &sound;
        Seams::current.guiFrame = &guiFrame;
        // The controller is global and the camera tests turn it sideways, so what an earlier test
        // left has to be cleared.
        controller.nodes[0].orientation = 0;
        for (float& a : controller.nodes[0].acceleration)
            a = 0;
        table = std::make_unique<TestTable>(&info);
        table->tableModel.loader = table.get();
        const qotest::Bytes bytes = writer().build();
        Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
        ASSERT_TRUE(
            table->tableModel.loadWithHeader(Qo::PureString("table.qom"), stream, table.get(), nullptr));
        table->defaultClipPlanes[0] = 0.1f;
        table->defaultClipPlanes[1] = 10;
    }
    void TearDown() override {
        // The physics scene refers to the balls, so the table goes first; the seams are still in
        // place while its destructor runs.
        table.reset();
        balls.clear();
        Seams::reset();
        qotest::ModelFixture::TearDown();
    }

    Physics::Ball& addBall(float x, float y, float z) {
        balls.push_back(std::make_unique<Physics::Ball>());
        Physics::Ball& ball = *balls.back();
        ball.position = Qo::Point3_float(x, y, z);
        ball.previousPosition = ball.position;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a reference.
        EXPECT_TRUE(table->physicsScene.add(ball));
        return ball;
    }
    // The name has to exist in the model of writer(), as the result is dereferenced directly.
    Qo::Fp::Space& node(const char* name) { return *table->tableModel.findSpaceByName(Qo::PureString(name)); }
    Qo::Point3_float worldPosition(const char* name) {
        return node(name).currentWorldMatrix().getTranslation();
    }
};

} // namespace frametest
