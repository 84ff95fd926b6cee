#pragma once

// One picture of the dot buffer: a 512 x 128 RGBA 4444 texture in render mode 1 (a texel
// per dot), 2 (2 x 2 per dot) or 3 (3 x 3 per dot), inside a static frame. Two textures
// alternate so that an upload never writes the one the previous frame draws with.

#include "DotMatrix/dotmatrix_palette.h"
#include "Qo/Texture.h"

namespace Qo {
class EffectMaterial;
class GraphicsContext;
} // namespace Qo

class DotMatrixDisplay : public DmxSafeDump::Node {
public:
    static constexpr int textureWidth = 512;
    static constexpr int textureHeight = 128;
    static constexpr int rowBytes = textureWidth * 2;
    static constexpr int bufferBytes = 262144;

    int32_t mode = -1;
    uint8_t* texelBuffer;
    int32_t currentTexture = 0;
    Qo::PlaneTexture textures[2];

    // The graphics context of initialize, refresh, setOnMaterial and removeFrom; the
    // display manager's when null.
    Qo::GraphicsContext* context = nullptr;

    DotMatrixDisplay();
    ~DotMatrixDisplay() override;
    DotMatrixDisplay(const DotMatrixDisplay&) = delete;
    DotMatrixDisplay& operator=(const DotMatrixDisplay&) = delete;

    void initialize(int mode);
    void refresh(const unsigned char* dots, const DotMatrixPalette* palette);
    void setOnMaterial(Qo::EffectMaterial& material);
    // Nothing when the textures are not on the context.
    void removeFrom();

    // The frame of a mode at the top-left corner of a 512 x 128 texel image, zero elsewhere.
    static void renderStatic(int mode, uint8_t* buffer, int rowBytes);
    // The texel of a colour (bytes red, green, blue, alpha).
    static uint16_t texel(const uint8_t* colour) {
        return uint16_t(((colour[0] >> 4) << 12) | ((colour[1] >> 4) << 8) | ((colour[2] >> 4) << 4) |
                        (colour[3] >> 4));
    }
    uint16_t texelAt(int x, int y) const {
        uint16_t t;
        __builtin_memcpy(&t, texelBuffer + y * rowBytes + x * 2, 2);
        return t;
    }

private:
    bool m_onContext = false; // between initialize and removeFrom

    Qo::GraphicsContext& graphicsContext() const;
};
