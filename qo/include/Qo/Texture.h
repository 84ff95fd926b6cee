#pragma once

#include "Qo/Bitmap.h"

namespace Qo {

enum : unsigned {
    GlTarget_Texture2D = 3553,       // GL_TEXTURE_2D
    GlTarget_TextureCubeMap = 34067, // GL_TEXTURE_CUBE_MAP
};

// A bitmap that lives on the GPU; base of the plane and cube textures.
class Texture : public Bitmap {
public:
    unsigned target; // the GL texture target

    explicit Texture(unsigned glTarget) : target(glTarget) {}
};

} // namespace Qo
