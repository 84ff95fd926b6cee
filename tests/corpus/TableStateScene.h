#pragma once

// A fixed set of table-runtime objects whose saved states the table-state fuzz target reads:
// a player of a two-clip animation, a Bigyo of two geometries (3 and 1 parts, no model) and
// a flashing controller over two lamps. Records follow one another in that order.

#include "Qo/Model.h"
#include "Table/AnimationPlayer.h"
#include "Table/Bigyo.h"
#include "Table/Lights.h"

#include <cstring>

namespace qotest {

struct TableStateScene {
    Qo::Fp::Model model; // empty: the player binds nothing
    Qo::Fp::Animation animation;
    AnimationPlayer player{animation};
    Bigyo bigyo;
    Light1 lamps[2];
    SimpleLightController controller;

    TableStateScene() {
        animation.length = 2;
        for (int c = 0; c < 2; ++c) {
            Qo::Fp::Animation::Clip& clip = animation.clips.add();
            clip.nameLength = 1;
            std::memcpy(clip.name, c ? "b" : "a", 1);
            clip.start = float(c);
            clip.end = float(c + 1);
        }
        player.initialize(model);
        bigyo.addGeometry(Qo::PureString("dial"), 3, 2, 4, true);
        bigyo.addGeometry(Qo::PureString("gear"), 1, 0, 1, false);
        for (Light1& lamp : lamps)
            controller.lights.add(&lamp);
        controller.initialize();
    }

    void save(Qo::OutputStream& out) const {
        player.saveState(out);
        bigyo.saveState(out);
        controller.saveState(out);
        for (const Light1& lamp : lamps)
            lamp.saveState(out);
    }
    void load(Qo::InputStream& in) {
        player.loadState(in);
        bigyo.loadState(in);
        controller.loadState(in);
        for (Light1& lamp : lamps)
            lamp.loadState(in);
    }
    void step(float dt) {
        player.process(dt);
        bigyo.process(dt);
        controller.process(dt);
        for (Light1& lamp : lamps)
            lamp.process(dt);
    }
};

} // namespace qotest
