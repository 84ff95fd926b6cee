/*
 * Uploads one small model to a headless graphics context and to an upload repository, and checks
 * what arrives and in which order. The fixture joins two observers: logging materials, which write
 * their uploads and removals into a shared log, and the use count the context's bitmap manager
 * keeps for the texture. The tests read those two against the number of placements and surfaces.
 * The fixture's setup has to finish first, since it registers the materials and the texture in the
 * global repositories that the managers are compared with.
 */
#include "Qo/BitmapManager.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

#include "support/MeshTestKinds.h"
#include "support/MissingSetup.h"
#include "support/ModelFixture.h"
#include "support/gl/HeadlessGl.h"
#include "writers/ModelWriter.h"

#include <gtest/gtest.h>

namespace {

using namespace Qo::Fp;
using Strings = std::vector<std::string>;

// A model of two placements sharing one mesh of two surfaces, both drawn with logging
// materials, and one texture in the model's texture table.
class ModelUpload : public qotest::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        gl = std::make_unique<qotest::HeadlessGl>(16, 16);
        QO_SKIP_WITHOUT_GL(gl->context);
        qotest::ModelWriter w;
        w.materials = {qotest::testMaterialRecord("a", 1, 1)};
        w.components = {
            qotest::meshCollectionRecord({qotest::testMeshRecord({0, 0, 0, 1}, {{0, {}}, {0, {}}})})};
        w.root = qotest::transformable("root", nullptr,
                                       {qotest::meshPlacement("p", 0), qotest::meshPlacement("q", 0)});
        ASSERT_TRUE(qotest::loadModel(model, w.build()));
        auto& mesh = dynamic_cast<qotest::TestMesh&>(*model.nodes[1]->renderable);
        for (int s = 0; s < 2; ++s) {
            auto* m = new qotest::LoggingMaterial(log, s ? "m1" : "m0");
            mesh.surfaces[s].setMaterial(*m);
            // Registered globally, so the material repository's slot count includes these two when
            // the first test compares the manager's table with it.
            Qo::materialRepository.add(*m, false);
        }
        // The texture is a member of the fixture and not a heap object; the fixture holds a
        // reference of its own while the repository lists it.
        texture.addOwnerReference();
        texture.createPixels(4, 4, Qo::PixelFormat_RGBA8888, 1);
        slot = Qo::bitmapRepository.add(texture, false);
        model.textures.add(slot);
    }
    // Also runs when the setup was skipped, hence the test for a context. The texture and the
    // model go while the context still exists; the context goes after them.
    void TearDown() override {
        if (gl && gl->context) {
            Qo::bitmapRepository.remove(texture);
            model.destroy();
        }
        gl.reset();
        ModelFixture::TearDown();
    }
    // The repository slot doubles as the index into the manager's records, so the table must
    // already reach past the slot.
    int textureUses() const { return gl->context->bitmapManager->records[slot].useCount; }

    std::unique_ptr<qotest::HeadlessGl> gl;
    Model model;
    Strings log;
    Qo::PlaneTexture texture;
    int slot = -1;
};

TEST_F(ModelUpload, ManagersThenSurfacesThenTextures) {
    Qo::GraphicsContext& ctx = *gl->context;
    ctx.bitmapManager->records.resize(0); // out of date, as after slots added untold
    ctx.materialManager->entries.resize(0);
    std::vector<int> seen;
    auto& first = dynamic_cast<qotest::LoggingMaterial&>(*model.nodes[1]->renderable->surface(0)->material());
    // Runs in the middle of the upload, which is how the order becomes visible: full tables with a
    // use count of 0 mean managers first, textures later. The -1 stands for a table still too
    // short to index.
    first.onUpload = [&] {
        seen = {ctx.bitmapManager->records.getCount(), ctx.materialManager->entries.getCount(),
                ctx.bitmapManager->records.getCount() > slot ? textureUses() : -1};
    };
    model.upload(ctx, true);
    EXPECT_EQ(seen,
              (std::vector<int>{Qo::bitmapRepository.nTextures(), Qo::materialRepository.getSlotCount(), 0}))
        << "managers refreshed before the surfaces, the texture not yet up";
    EXPECT_EQ(log, Strings({"m0 upload 1", "m1 upload 1", "m0 upload 1", "m1 upload 1"}))
        << "every surface of every placement, in scene order";
    EXPECT_EQ(textureUses(), 1);
}

TEST_F(ModelUpload, RepeatedUploadsAndRemovalsLeaveTheTablesAlone) {
    Qo::GraphicsContext& ctx = *gl->context;
    const int nodes = model.nodes.getCount(), surfaces = model.renderableSurfaces.getCount(),
              transformables = model.transformables.getCount();
    // Two uploads count 2 uses and two removals bring them back to 0; the second round shows that
    // a removed model can go up again.
    for (int round = 0; round < 2; ++round) {
        model.upload(ctx, false);
        model.upload(ctx, false);
        EXPECT_EQ(textureUses(), 2);
        model.removeFrom(ctx);
        model.removeFrom(ctx);
        EXPECT_EQ(textureUses(), 0);
    }
    EXPECT_EQ(model.nodes.getCount(), nodes);
    EXPECT_EQ(model.renderableSurfaces.getCount(), surfaces);
    EXPECT_EQ(model.transformables.getCount(), transformables);
    ASSERT_EQ(model.textures.getCount(), 1);
    EXPECT_EQ(model.textures[0], slot);
    // 2 rounds x 2 removals x 2 placements of the surface give 8.
    EXPECT_EQ(std::count(log.begin(), log.end(), "m0 removeFrom"), 8);
}

// Shared surfaces are not merged: 2 placements x 2 surfaces fill entries 0 to 3, and the texture
// follows as entry 4.
TEST_F(ModelUpload, AnUploadRepositoryGetsTheSurfacesThenTheTextures) {
    Qo::UploadRepository repository;
    model.addTo(repository);
    auto& mesh = *model.nodes[1]->renderable;
    ASSERT_EQ(repository.resources.getCount(), 5);
    EXPECT_EQ(repository.resources[0], mesh.surface(0));
    EXPECT_EQ(repository.resources[1], mesh.surface(1));
    EXPECT_EQ(repository.resources[2], mesh.surface(0)) << "the second placement";
    EXPECT_EQ(repository.resources[4], &texture);
}

} // namespace
