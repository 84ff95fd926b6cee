#pragma once

// The game's ball: the simulated ball with the model it is drawn with.

#include "Physics/Ball.h"

namespace Qo {
namespace Fp {
class Model;
} // namespace Fp
class Log;
} // namespace Qo

namespace Physics {
extern Qo::Log log_physics;
} // namespace Physics

class Ball : public Physics::Ball {
public:
    Qo::Fp::Model* model = nullptr;

    // Takes the model's nodes "ball" (required), "shadow" and "center" (each null when the
    // model lacks it) and its first 32 particle emitters in depth-first order, each frozen with
    // the threshold 1e15. False, logged and the ball unchanged, when the model has no "ball"
    // node with a matrix of its own.
    bool setModel(Qo::Fp::Model& model);
};
