#pragma once

// Flip-book gadgets of the table model: groups of mesh nodes ("parts") whose textures step
// through lists of frames. Part k of every geometry draws with material k, so only the
// visible geometry's textures need binding.

#include <cstdint>

#include "Qo/Array.h"
#include "Qo/EffectMaterial.h"
#include "Qo/InputStream.h"
#include "Qo/Model.h"
#include "Qo/OutputStream.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

// What a Bigyo needs of the table that owns it.
class BigyoOwner {
public:
    virtual ~BigyoOwner() {}
    virtual Qo::Fp::Model& getTableModel() = 0;
    // Prefixes the texture names.
    virtual Qo::PureString getDirectory() const = 0;
};

class Bigyo {
public:
    // A texture's repository slot until set-up, then the texture itself.
    struct TextureHandle {
        int32_t slot = -1;
        Qo::SharedPointer<Qo::Texture> texture;
    };

    struct Node {
        Qo::Fp::Space* space = nullptr;               // null when the model lacks the part
        Qo::Fp::RenderableSurface* surface = nullptr; // the first surface of its mesh
        int32_t frame = 0;
        float time = 0;
        bool running = false;
    };

    struct GeometryNode {
        Qo::String name;
        Qo::DynamicArray<Node> nodes;
        Qo::DynamicArray<TextureHandle> backgrounds;
        Qo::DynamicArray<TextureHandle> foregrounds;
        float backgroundFrameTime = 0;
        float foregroundFrameTime = 0;
        bool looped = false;
        int32_t backgroundFrame = 0;
        float backgroundTime = 0;
    };

    static constexpr int bytesPerPart = 9;
    static constexpr int bytesPerGeometry = 17;

    BigyoOwner* owner = nullptr;
    Qo::DynamicArray<GeometryNode*> geometries; // owned
    Qo::DynamicArray<Qo::SharedPointer<Qo::EffectMaterial>> materials;
    int32_t textureParam = -1;
    int32_t texture2Param = -1;
    Qo::SharedPointer<Qo::Texture> initialTexture;
    Qo::SharedPointer<Qo::Texture> initialTexture2;
    int32_t visibleGeometry = -1;

    Bigyo() {}
    Bigyo(const Bigyo&) = delete;
    Bigyo& operator=(const Bigyo&) = delete;
    ~Bigyo();

    int addGeometry(const Qo::PureString& name, int partCount, float backgroundFps, float foregroundFps,
                    bool looped);
    // Both need a geometry and the owner (for its directory); without them nothing happens.
    void addBackground(const Qo::PureString& textureName);
    void addForeground(const Qo::PureString& textureName);
    // Parts missing from the model are logged and skipped.
    void initialize_(Qo::UploadRepository& uploads);
    void reset();
    void reset(int geometry);
    // Indices outside the set-up do nothing; -1 hides every geometry.
    void setVisibleGeometry(int geometry);
    // Does nothing without a visible geometry or for a part it lacks.
    void play(int part);
    void process(float dt);
    void saveState(Qo::OutputStream& stream) const;
    // A cut record or an index outside the set-up fails the stream and changes nothing.
    void loadState(Qo::InputStream& stream);

private:
    void addTexture(Qo::DynamicArray<TextureHandle>& list, const Qo::PureString& textureName);
    void bindPart(const GeometryNode& geometry, const Node& part, int k);
    static void setShown(Node& part, bool shown);
};
