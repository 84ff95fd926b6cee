#pragma once

// The GUI's handle to a texture shown on a plane: a texture of the bitmap repository named
// by file, an existing plane texture, the texture on a model surface, or a run-time texture
// shared through a counted TextureObject (player avatars). It holds one reference on the
// texture, uploads it to the host's context once and registers itself as a managed graphics
// resource in the graphics library, which uploads it again after a removal.

#include <cstdint>

#include "GUI/GUIManagedGraphicsResource.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

namespace Qo {
class PlaneTexture;
class Texture;
class UploadRepository;
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qo

// A texture made at run time (the game fills the fields) and shared by counted pointers.
class TextureObject : public Qo::SharedObject {
public:
    // Owned: the repository and handles that took it hold their own references.
    Qo::SharedPointer<Qo::PlaneTexture> m_Texture;
    unsigned char* m_Data = nullptr; // owned pixel data (new[])
    int32_t m_DataSize = 0;
    bool m_Uploaded = false;

    TextureObject() {}
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;
    ~TextureObject();

    // Destroys the GL object when uploaded, empties its repository slot and lets it go.
    void DestroyTexture();
};

class cGUIQOTexture {
public:
    // The handle's entry in the graphics library's managed resources.
    class cResourceInterface : public cGUIManagedGraphicsResource {
    public:
        cGUIQOTexture* m_Owner;
        explicit cResourceInterface(cGUIQOTexture* owner) : m_Owner(owner) {}

        // The handle marks its entry uploaded when it registers, whether or not the GUI could
        // upload yet; the base keeps that flag to itself, so the entry keeps its own.
        void Upload(Qo::GraphicsContext& context) override;
        void RemoveFrom(Qo::GraphicsContext& context) override;
        bool IsUploaded() const override { return m_Marked; }
        void MarkUploaded() { m_Marked = true; }

    protected:
        void OnUpload(Qo::GraphicsContext&) override;
        void OnRemoveFrom(Qo::GraphicsContext&) override;

    private:
        bool m_Marked = false;
    };

    Qo::SharedPointer<Qo::Texture> m_Texture; // one reference while held
    int32_t m_RepositoryIndex = -1;
    bool m_Uploaded = false;
    bool m_Registered = false;
    Qo::SharedPointer<TextureObject> m_SharedObject;
    cResourceInterface m_ResourceInterface{this};

    cGUIQOTexture() {}
    cGUIQOTexture(const cGUIQOTexture& other);
    cGUIQOTexture& operator=(const cGUIQOTexture&) = delete;
    virtual ~cGUIQOTexture();

    // A plain name gets the host's GFx path in front; one with '/', '\' or '|' is used as
    // it is. Without loadNow the repository reserves a slot, loaded with its other pending
    // textures; with it the file is read at once. A file no loader reads leaves the handle
    // empty (logged).
    void Create(const Qo::PureString& name, bool loadNow);
    // The other's slot and texture; neither its shared object nor its upload.
    void Create(const cGUIQOTexture& other);
    void CreateRef(Qo::PlaneTexture* texture);
    // The texture of "textureSampler" on that surface of the space's renderable.
    void CreateRef(Qo::Fp::Space* space, int surface);
    void Set(const Qo::SharedPointer<TextureObject>& object);

    void Upload();
    // Queues the texture for the flow manager's upload.
    void Upload(Qo::UploadRepository& repository);
    void RemoveFrom();
    // True once the handle has a texture; a shared object's texture is taken when it exists.
    bool IsLoaded();
    // Puts the texture on "textureSampler" of that surface's material.
    void SetPlane(Qo::Fp::Space* space, int surface);
    void Destroy();

    Qo::Texture* GetTexture() const { return m_Texture.get(); }

private:
    void Take(Qo::Texture* texture) { m_Texture = texture; }
};
