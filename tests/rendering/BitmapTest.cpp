/*
 * Exercises the base behaviour textures inherit from a bitmap: the initial state, pixel memory and
 * reference counting. Pixel memory comes from the heap unless an allocator is set, and must be
 * released through the same texture while that setting is unchanged. A small texture class that
 * does no uploading raises a flag in its destructor, which shows when and through which class an
 * object is destroyed.
 */
#include "Qo/Bitmap.h"
#include "Qo/SharedPointer.h"
#include "Qo/Texture.h"

#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using qotest::CountingAllocator;

class PlainTexture : public Qo::Texture {
public:
    bool* destroyed;
    explicit PlainTexture(bool* flag) : Qo::Texture(Qo::GlTarget_TextureCubeMap), destroyed(flag) {}
    ~PlainTexture() override { *destroyed = true; }
    void upload(Qo::GraphicsContext&, bool) override {}
    void removeFrom(Qo::GraphicsContext&) override {}
    int sizeInMainMemory() const override { return 0; }
};

TEST(Bitmap, StartsOutsideEveryRepositoryUnnamedAndOnTheHeap) {
    bool destroyed = false;
    PlainTexture texture(&destroyed);
    EXPECT_EQ(texture.repositoryIndex, -1);
    EXPECT_TRUE(texture.name.isNull());
    EXPECT_EQ(texture.pixelAllocator, nullptr);
    EXPECT_EQ(texture.uploadedContextCount, 0u);
    EXPECT_EQ(texture.getReferenceCount(), 0);
    // The numeric value of the cube map target that the constructor passes on.
    EXPECT_EQ(texture.target, 34067u);
    texture.freeFromMainMemory(); // does nothing by default
}

TEST(Bitmap, PixelMemoryComesFromTheHeapWithoutAnAllocator) {
    bool destroyed = false;
    PlainTexture texture(&destroyed);
    unsigned char* pixels = texture.allocate(64);
    ASSERT_NE(pixels, nullptr);
    for (int i = 0; i < 64; ++i)
        pixels[i] = (unsigned char)i; // the whole block is usable (ASan checks it)
    texture.free(pixels);
    texture.free(nullptr);
    // The result for zero bytes is not checked for null; it only has to be accepted by free().
    unsigned char* none = texture.allocate(0);
    texture.free(none);
}

TEST(Bitmap, PixelMemoryGoesThroughTheAllocatorWhenOneIsSet) {
    bool destroyed = false;
    PlainTexture texture(&destroyed);
    CountingAllocator allocator;
    texture.pixelAllocator = &allocator;
    unsigned char* pixels = texture.allocate(48);
    EXPECT_EQ(allocator.sizes, std::vector<int>{48});
    texture.free(pixels);
    EXPECT_EQ(allocator.freed, std::vector<void*>{pixels});
}

TEST(Bitmap, ANegativeSizeIsAProgrammingError) {
    bool destroyed = false;
    PlainTexture texture(&destroyed);
    // The death test runs the statement in a child process, so the abort does not end the test
    // run.
    EXPECT_DEATH(texture.allocate(-1), "negative");
}

TEST(Bitmap, TheLastSharedReferenceDestroysThroughTheTexturesOwnClass) {
    bool destroyed = false;
    {
        // The pointer knows only the base class, so the flag can be set only if destruction goes
        // through a virtual destructor.
        Qo::SharedPointer<Qo::Bitmap> first(new PlainTexture(&destroyed));
        first->name = "named";
        Qo::SharedPointer<Qo::Bitmap> second = first;
        EXPECT_EQ(first->getReferenceCount(), 2);
        // Dropping one of two references must leave the object alive; it goes when second leaves
        // the block.
        first = nullptr;
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

} // namespace
