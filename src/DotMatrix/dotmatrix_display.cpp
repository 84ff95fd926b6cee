/*
 * Turns the dot buffer into texels and uploads them to one of two textures that a material then
 * samples. initialize must come first: it creates the textures on the context, fixes the mode and
 * draws the static frame into texelBuffer. Each refresh overwrites just the dot area inside that
 * frame, switches to the other texture and uploads the whole buffer there. setOnMaterial hands
 * over the texture of the latest refresh, so it belongs after it.
 */
#include "DotMatrix/dotmatrix_display.h"

#include "App/DisplayManager.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/GlDispatch.h"
#include "Qo/GraphicsContext.h"
#include "Qo/Log.h"

#include <cstring>

extern Qo::Log log_dotmatrix;

namespace {

void put(uint8_t* row, int x, uint16_t t) {
    std::memcpy(row + x * 2, &t, 2);
}
// Two texels at once, the first at the lower address.
void putPair(uint8_t* row, int x, uint32_t pair) {
    // Copied rather than stored through a uint32_t pointer, because the dot area starts at texel
    // 3, byte 6 of a row, which is not a multiple of 4.
    std::memcpy(row + x * 2, &pair, 4);
}
uint32_t pair(uint16_t first, uint16_t second) {
    uint32_t p;
    const uint16_t both[2] = {first, second};
    std::memcpy(&p, both, 4);
    return p;
}

// Shared by all displays, so each warning is logged at most once per process.
bool warnedNoPalette = false;
bool warnedNoSampler = false;

} // namespace

DotMatrixDisplay::DotMatrixDisplay() : texelBuffer(new uint8_t[bufferBytes]) {
    for (Qo::PlaneTexture& t : textures) {
        t.width = textureWidth;
        t.height = textureHeight;
        t.nMipmaps = 1;
        t.format = Qo::PixelFormat_RGBA4444;
        t.addOwnerReference(); // embedded: the repository must never delete it
        Qo::bitmapRepository.add(t, false);
    }
}

DotMatrixDisplay::~DotMatrixDisplay() {
    for (Qo::PlaneTexture& t : textures) {
        // Taken out of the repository while the owner reference is still held.
        Qo::bitmapRepository.remove(t);
        t.dropOwnerReference();
    }
    delete[] texelBuffer;
}

// Looked up anew at each call, so context must not change between initialize and removeFrom, or
// the textures would be destroyed on a different context from the one they were created on.
Qo::GraphicsContext& DotMatrixDisplay::graphicsContext() const {
    return context ? *context : *displayManager.graphicsContext;
}

void DotMatrixDisplay::initialize(int newMode) {
    Qo::GraphicsContext& ctx = graphicsContext();
    // The textures took their slots without sizing the contexts' managers.
    for (Qo::PlaneTexture& t : textures)
        if (t.repositoryIndex >= ctx.bitmapManager->records.getCount())
            Qo::bitmapRepository.updateBitmapManagers();
    for (Qo::PlaneTexture& t : textures) {
        t.createOn(ctx);
        Qo::gl->BindTexture(GL_TEXTURE_2D, ctx.bitmapManager->records[t.repositoryIndex].name);
        // Nearest filtering keeps the texels of neighbouring dots from blending.
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        Qo::gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    m_onContext = true;
    mode = newMode;
    renderStatic(mode, texelBuffer, rowBytes);
    currentTexture = 0;
}

// Draws a border two texels wide in opaque black (0x000F) and fills the rest of the frame with
// black at alpha 10 of 15 (0x000A). The dots start at texel 3, so one texel of that fill stays
// visible around them. In mode 3 the frame is 390 x 102 texels, which fits the 512 x 128 image.
void DotMatrixDisplay::renderStatic(int m, uint8_t* buffer, int bytesPerRow) {
    const int w = 128 * m, h = 32 * m;
    for (int y = 0; y < textureHeight; ++y) {
        uint8_t* row = buffer + y * bytesPerRow;
        std::memset(row, 0, size_t(textureWidth) * 2);
        if (y >= h + 6)
            continue;
        const bool edgeRow = y < 2 || y >= h + 4;
        for (int x = 0; x < w + 6 && x < textureWidth; ++x) {
            const bool edgeColumn = x < 2 || x >= w + 4;
            put(row, x, edgeRow || edgeColumn ? 0x000F : 0x000A);
        }
    }
}

void DotMatrixDisplay::refresh(const unsigned char* dots, const DotMatrixPalette* palette) {
    if (!palette) {
        if (!warnedNoPalette && log_dotmatrix.isEnabled(Qo::LogLevel_WARNING))
            log_dotmatrix.log_(Qo::LogLevel_WARNING, "display refreshed without a palette%n", "");
        warnedNoPalette = true;
        return;
    }
    // Switches between 0 and 1. After initialize it is 0, so the first refresh uploads to texture
    // 1. The return above comes before this, so a call without a palette leaves the last picture
    // in use.
    currentTexture = currentTexture <= 0 ? currentTexture + 1 : 0;
    // The palette holds four colours of 4 bytes for each dot value; value 2, role 1 is colour 9,
    // at byte 36. Converting them once here leaves only table lookups in the dot loops.
    uint16_t t[3][4];
    for (int v = 0; v < 3; ++v)
        for (int role = 0; role < 4; ++role)
            t[v][role] = texel(palette->colours + (4 * v + role) * 4);

    if (mode == 1) {
        for (int y = 0; y < 32; ++y) {
            uint8_t* row = texelBuffer + (3 + y) * rowBytes;
            // The remainder keeps the index inside t for any byte in the buffer: a 4 is drawn as
            // 1.
            for (int x = 0; x < 128; ++x)
                put(row, 3 + x, t[dots[y * 128 + x] % 3][DotMatrixPalette::Flat]);
        }
    } else if (mode == 2) {
        // A dot becomes t0 t1 over t1 t2. Both rows depend only on its value, so the three
        // possible pairs of each are built once.
        uint32_t top[3], bottom[3];
        for (int v = 0; v < 3; ++v) {
            top[v] = pair(t[v][0], t[v][1]);
            bottom[v] = pair(t[v][1], t[v][2]);
        }
        for (int y = 0; y < 32; ++y) {
            uint8_t* row0 = texelBuffer + (3 + 2 * y) * rowBytes;
            uint8_t* row1 = row0 + rowBytes;
            for (int x = 0; x < 128; ++x) {
                const int v = dots[y * 128 + x] % 3;
                putPair(row0, 3 + 2 * x, top[v]);
                putPair(row1, 3 + 2 * x, bottom[v]);
            }
        }
    } else {
        // Two neighbouring dots a, b: per texel row three pairs, the middle one spanning both.
        // Rows 0 and 2: t2 t1 t2 | t2 t1 t2 = (t2a t1a) (t2a t2b) (t1b t2b); row 1 likewise
        // with t1 and t0.
        for (int y = 0; y < 32; ++y) {
            uint8_t* row0 = texelBuffer + (3 + 3 * y) * rowBytes;
            uint8_t* row1 = row0 + rowBytes;
            uint8_t* row2 = row1 + rowBytes;
            // Three texels per dot make an odd count, so dots are taken in twos to fill six texels
            // with three pair writes: x = 0 covers texels 3 to 8, x = 2 starts at 9. Within a dot
            // t0 is the centre, t1 the sides and t2 the corners.
            for (int x = 0; x < 128; x += 2) {
                const int a = dots[y * 128 + x] % 3, b = dots[y * 128 + x + 1] % 3;
                const int c = 3 + 3 * x;
                const uint32_t outer[3] = {pair(t[a][2], t[a][1]), pair(t[a][2], t[b][2]),
                                           pair(t[b][1], t[b][2])};
                const uint32_t inner[3] = {pair(t[a][1], t[a][0]), pair(t[a][1], t[b][1]),
                                           pair(t[b][0], t[b][1])};
                for (int i = 0; i < 3; ++i) {
                    putPair(row0, c + 2 * i, outer[i]);
                    putPair(row1, c + 2 * i, inner[i]);
                    putPair(row2, c + 2 * i, outer[i]);
                }
            }
        }
    }
    textures[currentTexture].setMipmap(graphicsContext(), 0, texelBuffer);
}

void DotMatrixDisplay::setOnMaterial(Qo::EffectMaterial& material) {
    const int index = material.getParameterIndexByName(Qo::PureString("textureSampler", 14));
    if (index < 0) {
        if (!warnedNoSampler && log_dotmatrix.isEnabled(Qo::LogLevel_WARNING))
            log_dotmatrix.log_(Qo::LogLevel_WARNING, "display material without \"textureSampler\"%n", "");
        warnedNoSampler = true;
        return;
    }
    // The next refresh switches textures, so the material must be set again after it.
    material.setParameterValue(index, &textures[currentTexture]);
}

void DotMatrixDisplay::removeFrom() {
    if (!m_onContext)
        return;
    // Cleared so that a second call does nothing until initialize runs again.
    m_onContext = false;
    Qo::GraphicsContext& ctx = graphicsContext();
    for (Qo::PlaneTexture& t : textures)
        t.destroyOn(ctx);
}
