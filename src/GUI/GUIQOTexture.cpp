#include "GUI/GUIQOTexture.h"

#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GraphicsLib.h"
#include "Qo/BitmapLoader.h"
#include "Qo/BitmapManager.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Renderable.h"
#include "Qo/Space.h"
#include "Qo/Texture.h"
#include "Qo/UploadRepository.h"

namespace {

Qo::GraphicsContext* HostContext() {
    return GUI::gGUI.m_Host ? GUI::gGUI.m_Host->GetGraphicsContext() : nullptr;
}

bool NeedsNoPath(const Qo::PureString& name) {
    for (int i = 0; i < name.getLength(); ++i) {
        const char c = name.getText()[i];
        if (c == '/' || c == '\\' || c == '|')
            return true;
    }
    return false;
}

Qo::EffectMaterial* SurfaceMaterial(Qo::Fp::Space* space, int surface) {
    if (!space || !space->renderable || surface < 0 || surface >= space->renderable->nSurfaces())
        return nullptr;
    Qo::Fp::RenderableSurface* s = space->renderable->surface(surface);
    return s ? dynamic_cast<Qo::EffectMaterial*>(s->material()) : nullptr;
}

const Qo::PureString kTextureSampler("textureSampler");

} // namespace

// ---- TextureObject -----------------------------------------------------------------------

TextureObject::~TextureObject() {
    DestroyTexture();
    delete[] m_Data;
}

void TextureObject::DestroyTexture() {
    if (!m_Texture)
        return;
    Qo::GraphicsContext* context = HostContext();
    if (m_Uploaded && context)
        m_Texture->destroyOn(*context);
    if (m_Texture->repositoryIndex >= 0)
        Qo::bitmapRepository.remove(*m_Texture);
    m_Texture = nullptr;
    m_Uploaded = false;
}

// ---- cGUIQOTexture::cResourceInterface ---------------------------------------------------

void cGUIQOTexture::cResourceInterface::Upload(Qo::GraphicsContext& context) {
    if (m_Marked)
        return;
    OnUpload(context);
    m_Marked = true;
}

void cGUIQOTexture::cResourceInterface::RemoveFrom(Qo::GraphicsContext& context) {
    if (!m_Marked)
        return;
    OnRemoveFrom(context);
    m_Marked = false;
}

void cGUIQOTexture::cResourceInterface::OnUpload(Qo::GraphicsContext&) {
    m_Owner->Upload();
}

void cGUIQOTexture::cResourceInterface::OnRemoveFrom(Qo::GraphicsContext&) {
    m_Owner->RemoveFrom();
}

// ---- cGUIQOTexture -----------------------------------------------------------------------

cGUIQOTexture::cGUIQOTexture(const cGUIQOTexture& other)
    : m_Texture(other.m_Texture), m_RepositoryIndex(other.m_RepositoryIndex),
      m_SharedObject(other.m_SharedObject) {
    if (other.m_Uploaded)
        Upload();
}

cGUIQOTexture::~cGUIQOTexture() {
    Destroy();
    m_SharedObject = nullptr;
}

void cGUIQOTexture::Create(const Qo::PureString& name, bool loadNow) {
    Qo::EmbeddedString<256> full;
    const Qo::PureString path =
        GUI::gGUI.m_Host && !NeedsNoPath(name) ? GUI::gGUI.m_Host->GetGFxPath() : Qo::PureString();
    if (path.getLength() + name.getLength() > full.getCapacity()) {
        // a cut name could name another file
        GUILogGraphics("texture name too long: %n%n", path, name);
        return;
    }
    full.format(Qo::PureString("%n%n"), path, name);
    if (!loadNow) {
        m_RepositoryIndex = Qo::bitmapRepository.addTexture(full, true);
        return;
    }
    const int slot = Qo::bitmapRepository.findTexture(full);
    if (slot >= 0) {
        m_RepositoryIndex = slot;
        if (Qo::bitmapRepository.hasTexture(slot))
            Take(Qo::bitmapRepository.texture(slot));
        return;
    }
    Qo::Texture* texture = Qo::BitmapLoader::sloadTexture(full, nullptr, nullptr);
    if (!texture) {
        GUILogGraphics("cannot load the texture %n", full.getPureString());
        return;
    }
    Qo::SharedPointer<Qo::Texture> hold(texture); // freed with the handle if it goes no further
    m_RepositoryIndex = Qo::bitmapRepository.add(*texture, true);
    Take(texture);
}

void cGUIQOTexture::Create(const cGUIQOTexture& other) {
    Destroy();
    m_RepositoryIndex = other.m_RepositoryIndex;
    m_Texture = other.m_Texture;
}

void cGUIQOTexture::CreateRef(Qo::PlaneTexture* texture) {
    if (!texture)
        return;
    Take(texture);
    Upload();
}

void cGUIQOTexture::CreateRef(Qo::Fp::Space* space, int surface) {
    Qo::EffectMaterial* material = SurfaceMaterial(space, surface);
    if (!material)
        return;
    const int index = material->findParameterIndexByName(kTextureSampler);
    if (index >= 0 && material->parameters[index].texture)
        Take(material->parameters[index].texture.get());
}

void cGUIQOTexture::Set(const Qo::SharedPointer<TextureObject>& object) {
    Destroy();
    m_SharedObject = object;
    if (object && object->m_Texture) {
        Take(object->m_Texture.get());
        Upload();
    }
}

void cGUIQOTexture::Upload() {
    if (m_Uploaded)
        return;
    if (!m_Texture) {
        if (m_SharedObject) {
            if (!m_SharedObject->m_Texture)
                return;
            Take(m_SharedObject->m_Texture.get());
        } else if (m_RepositoryIndex >= 0 && Qo::bitmapRepository.hasTexture(m_RepositoryIndex)) {
            Take(Qo::bitmapRepository.texture(m_RepositoryIndex));
        } else {
            return;
        }
    }
    Qo::GraphicsContext* context = HostContext();
    if (GUI::gGUI.m_Initialised && context) {
        m_Texture->upload(*context, GUI::gGUI.m_FreeTextures);
        m_Uploaded = true;
    }
    if (!m_Registered) {
        m_ResourceInterface.MarkUploaded();
        GUI::gGUI.m_GraphicsLib.AddManagedResource(&m_ResourceInterface);
        m_Registered = true;
    }
}

void cGUIQOTexture::Upload(Qo::UploadRepository& repository) {
    if (!m_Texture && m_RepositoryIndex >= 0 && Qo::bitmapRepository.hasTexture(m_RepositoryIndex))
        Take(Qo::bitmapRepository.texture(m_RepositoryIndex));
    if (m_Texture)
        repository.add(*m_Texture);
}

void cGUIQOTexture::RemoveFrom() {
    if (!m_Texture || !m_Uploaded)
        return;
    if (Qo::GraphicsContext* context = HostContext())
        m_Texture->removeFrom(*context);
    m_Uploaded = false;
    // the next upload takes the shared object's texture as it is then
    if (m_SharedObject)
        m_Texture = nullptr;
}

bool cGUIQOTexture::IsLoaded() {
    if (m_Texture)
        return true;
    if (!m_SharedObject || !m_SharedObject->m_Texture)
        return false;
    Take(m_SharedObject->m_Texture.get());
    if (m_SharedObject->m_Uploaded && GUI::gGUI.m_Initialised)
        Upload();
    return true;
}

void cGUIQOTexture::SetPlane(Qo::Fp::Space* space, int surface) {
    Qo::EffectMaterial* material = SurfaceMaterial(space, surface);
    if (!material)
        return;
    const int index = material->findParameterIndexByName(kTextureSampler);
    if (index >= 0)
        material->setParameterValue(index, m_Texture.get());
}

void cGUIQOTexture::Destroy() {
    if (m_Texture) {
        if (m_Uploaded)
            if (Qo::GraphicsContext* context = HostContext())
                m_Texture->removeFrom(*context);
        // the repository's reference and this one: nobody else shows it
        if (m_Texture->getReferenceCount() == 2 && m_Texture->repositoryIndex >= 0)
            Qo::bitmapRepository.remove(*m_Texture);
        m_Texture = nullptr;
        m_Uploaded = false;
    }
    if (m_Registered) {
        GUI::gGUI.m_GraphicsLib.RemoveManagedResource(&m_ResourceInterface);
        m_Registered = false;
    }
    m_SharedObject = nullptr;
    m_RepositoryIndex = -1;
}
