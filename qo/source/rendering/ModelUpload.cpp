// The GPU half of the model: its surfaces reached through a scene of its own, its textures
// through the bitmap repository.

#include "Qo/BitmapManager.h"
#include "Qo/MaterialManager.h"
#include "Qo/Model.h"
#include "Qo/Scene.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

namespace Qo::Fp {

namespace {

// Texture indices come from the model's materials; an index outside the repository (or an
// empty slot) has nothing to upload.
template <class F> void forEachTexture(const DynamicArray<int32_t>& textures, F&& f) {
    for (int32_t slot : textures)
        if (slot >= 0 && slot < bitmapRepository.nTextures())
            if (Texture* texture = bitmapRepository.texture(slot))
                f(*texture);
}

} // namespace

void Model::upload(GraphicsContext& context, bool flag) {
    bitmapRepository.updateBitmapManagers();
    materialRepository.updateMaterialManagers();
    Scene scene;
    scene.add(*this);
    scene.upload(context, flag);
    uploadTextures(context, flag);
}

void Model::uploadTextures(GraphicsContext& context, bool flag) {
    forEachTexture(textures, [&](Texture& t) { t.upload(context, flag); });
}

void Model::removeFrom(GraphicsContext& context) {
    Scene scene;
    scene.add(*this);
    scene.removeFrom(context);
    removeTexturesFrom(context);
}

void Model::removeTexturesFrom(GraphicsContext& context) {
    forEachTexture(textures, [&](Texture& t) { t.removeFrom(context); });
}

void Model::addTo(UploadRepository& repository) {
    Scene scene;
    scene.add(*this);
    scene.addTo(repository);
    forEachTexture(textures, [&](Texture& t) { repository.add(t); });
}

} // namespace Qo::Fp
