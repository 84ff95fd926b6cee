#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/Texture.h"

namespace Qo {

int BitmapRepository::nTextures() const {
    MutexLock lock(mutex);
    return slots.getCount();
}

bool BitmapRepository::hasTexture(int slot) const {
    MutexLock lock(mutex);
    return !slots[slot].texture.isNull();
}

Texture* BitmapRepository::texture(int slot) const {
    MutexLock lock(mutex);
    return slots[slot].texture.get();
}

int BitmapRepository::getFreeTexture(bool resize) {
    for (int i = 0; i < slots.getCount(); ++i)
        if (!slots[i].name && slots[i].texture.isNull())
            return i;
    slots.add(TextureNode{nullptr, 0, nullptr});
    if (resize)
        updateBitmapManagers();
    return slots.getCount() - 1;
}

int BitmapRepository::add(Texture& texture, bool resize) {
    MutexLock lock(mutex);
    const int slot = getFreeTexture(resize);
    texture.repositoryIndex = slot;
    slots[slot].texture = &texture;
    return slot;
}

void BitmapRepository::remove(Texture& texture) {
    MutexLock lock(mutex);
    const int slot = texture.repositoryIndex;
    if (slot < 0 || slot >= slots.getCount() || slots[slot].texture != &texture)
        fatal("BitmapRepository::remove of a texture that holds no slot");
    texture.repositoryIndex = -1;
    TextureNode& node = slots[slot];
    delete[] node.name;
    node.name = nullptr;
    node.nameLength = 0;
    node.texture = nullptr;
}

namespace {

template <int Channels>
void scaleDown(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch, unsigned char* dst,
               int dstPitch, int xShift, int yShift) {
    const int outWidth = srcWidth >> xShift;
    const int outHeight = srcHeight >> yShift;
    const int shift = xShift + yShift;
    const unsigned rounding = shift > 0 ? 1u << (shift - 1) : 0;
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
            for (int c = 0; c < Channels; ++c) {
                unsigned sum = 0;
                for (int sy = 0; sy < 1 << yShift; ++sy) {
                    const unsigned char* row = src + ptrdiff_t((y << yShift) + sy) * srcPitch;
                    for (int sx = 0; sx < 1 << xShift; ++sx)
                        sum += row[((x << xShift) + sx) * Channels + c];
                }
                dst[ptrdiff_t(y) * dstPitch + x * Channels + c] = (unsigned char)((sum + rounding) >> shift);
            }
}

} // namespace

void scaleDown_log_rgb888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                          unsigned char* dst, int dstPitch, int xShift, int yShift) {
    scaleDown<3>(src, srcWidth, srcHeight, srcPitch, dst, dstPitch, xShift, yShift);
}

void scaleDown_log_rgba8888(const unsigned char* src, int srcWidth, int srcHeight, int srcPitch,
                            unsigned char* dst, int dstPitch, int xShift, int yShift) {
    scaleDown<4>(src, srcWidth, srcHeight, srcPitch, dst, dstPitch, xShift, yShift);
}

} // namespace Qo
