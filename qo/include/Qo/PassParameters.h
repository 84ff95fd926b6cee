#pragma once

// What a drawn surface reads of one material pass on one context: the attribute locations
// its vertex streams bind to and the uniform locations it may set itself (the joint
// palette of skinned surfaces). A location is -1 when the pass's program lacks it. The
// material kinds keep the rest of a pass's state in a class derived from this one.

#include <cstdint>

namespace Qo {

struct PassParameters_ {
    // ---- attribute locations ----
    int16_t pos = -1;
    int16_t normal = -1;
    int16_t color = -1;
    int16_t tex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int16_t jointWeights = -1;
    int16_t jointIndices = -1;
    // ---- uniform locations ----
    int16_t world = -1;
    int16_t worldInverseTranspose = -1;
    int16_t worldView = -1;
    int16_t worldViewInverse = -1;
    int16_t worldViewProjection = -1;
    int16_t worldCameraPosition = -1;
    int16_t viewInverse = -1;
    int16_t viewProjection = -1;
    int16_t worldViewThirdRow = -1;
    int16_t jointMatrices = -1;
};

} // namespace Qo
