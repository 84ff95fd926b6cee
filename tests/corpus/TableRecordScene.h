#pragma once

// The table whose state record (the table's own: node poses, the physics world, the animation
// players, lamps, switchable textures, dot-matrix movies, music, picture-in-picture and the
// competition record) the table-record fuzz target loads and its seeds are saved from. The
// model is built in code: a root and three nodes, one of them a static body's; one ball, a
// two-clip animation player, two lamps and a Bigyo of two geometries. Product classes only.

#include "App/TableInfo.h"
#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Qo/Animation.h"
#include "Qo/Transformable.h"
#include "Table/Bigyo.h"
#include "Table/Lights.h"
#include "Table/Table.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

#include <cstring>
#include <initializer_list>

namespace qotest {

class RecordTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

struct TableRecordScene {
    TableInfo info;
    RecordTable table{&info};
    Qo::Fp::Animation animation;
    Physics::Ball ball;
    Physics::Sphere postShape;
    Physics::RigidBody post;
    Light1 lamps[2];
    Bigyo bigyo;

    TableRecordScene() {
        Qo::Fp::Model& model = table.tableModel;
        auto* root = new Qo::Fp::Transformable;
        root->name = Qo::PureString("R");
        model.root = root;
        model.nodes.add(root);
        for (const char* name : {"toy_arm", "post_1", "flap"}) {
            auto* node = new Qo::Fp::Transformable;
            node->name = Qo::PureString(name);
            node->local.setTranslation(Qo::Point3_float(0.05f * float(model.nodes.getCount()), 0, 0));
            node->setDirty_(Qo::Fp::Space::dirtyTransform);
            root->addChild(*node);
            model.nodes.add(node);
        }

        ball.inverseMass = 12.5f;
        ball.inverseInertia = 1 / (0.4f * ball.radius * ball.radius);
        ball.position = ball.previousPosition = Qo::Point3_float(0.1f, 0.03f, 0);
        ball.velocity = Qo::Vector3_float(-0.3f, 0, 0.2f);
        table.physicsScene.add(ball);
        postShape.set(0.02f, 3);
        post.node = model.nodes[2];
        post.setCollidable(postShape);
        post.setMatrixAccordingToTransformable_();
        table.physicsScene.add(post);

        animation.length = 2;
        for (int c = 0; c < 2; ++c) {
            Qo::Fp::Animation::Clip& clip = animation.clips.add();
            clip.nameLength = 1;
            std::memcpy(clip.name, c ? "b" : "a", 1);
            clip.start = float(c);
            clip.end = float(c + 1);
        }
        table.animationPlayers.emplace(animation, -1).player.initialize(model);
        for (Light1& lamp : lamps) {
            lamp.riseRate = 4;
            lamp.fallRate = 2;
            table.lamps.add(&lamp);
        }
        bigyo.addGeometry(Qo::PureString("dial"), 3, 2, 4, true);
        bigyo.addGeometry(Qo::PureString("gear"), 1, 0, 1, false);
        table.add(bigyo);
    }
    ~TableRecordScene() {
        table.lamps.removeAll();
        table.switchableTextures.removeAll();
    }

    AnimationPlayer& player() { return table.animationPlayers[0].player; }
    bool load(Qo::InputStream& in) { return table.loadState(in, int(GLConstants::saveVersion)); }
    void save(Qo::OutputStream& out) { table.saveState(out); }
    void frame(float dt) {
        bool ran = false, stopped = false;
        table.preProcess(dt);
        table.process(dt, false, ran, stopped);
    }
};

} // namespace qotest
