#pragma once

// Base of GUI objects that own GPU data (model copies, renderable texts, GUI textures): each
// uploads itself once, can be removed from the graphics context and uploaded again, and is
// registered in a handler's list so the graphics library can upload all that are pending.

namespace Qo {
class GraphicsContext;
namespace Fp {
class Scene;
} // namespace Fp
} // namespace Qo

class cGUIManagedGraphicsResourceHandler;

class cGUIManagedGraphicsResource {
public:
    cGUIManagedGraphicsResource() {}
    cGUIManagedGraphicsResource(const cGUIManagedGraphicsResource&) = delete;
    cGUIManagedGraphicsResource& operator=(const cGUIManagedGraphicsResource&) = delete;
    // A resource still in a handler's list is a programming error: the list would point at
    // freed memory.
    virtual ~cGUIManagedGraphicsResource();

    // OnUpload once, until RemoveFrom.
    virtual void Upload(Qo::GraphicsContext& context);
    // OnRemoveFrom when uploaded.
    virtual void RemoveFrom(Qo::GraphicsContext& context);
    virtual bool IsUploaded() const { return m_Uploaded; }
    virtual void AddRenderableTo(Qo::Fp::Scene*) {}
    virtual void RemoveRenderableFrom(Qo::Fp::Scene*) {}
    virtual void Release() {}

    // The handler this resource is linked into, null when none.
    cGUIManagedGraphicsResourceHandler* GetHandler() const { return m_Handler; }
    cGUIManagedGraphicsResource* GetPrev() const { return m_Prev; }
    cGUIManagedGraphicsResource* GetNext() const { return m_Next; }

protected:
    virtual void OnUpload(Qo::GraphicsContext& context) = 0;
    virtual void OnRemoveFrom(Qo::GraphicsContext& context) = 0;

private:
    friend class cGUIManagedGraphicsResourceHandler;

    cGUIManagedGraphicsResource* m_Prev = nullptr;
    cGUIManagedGraphicsResource* m_Next = nullptr;
    bool m_Uploaded = false;
    // Tells a linked resource from an unlinked one when it is alone in its list.
    cGUIManagedGraphicsResourceHandler* m_Handler = nullptr;
};

// The intrusive, doubly linked list of registered resources.
class cGUIManagedGraphicsResourceHandler {
public:
    cGUIManagedGraphicsResourceHandler() {}
    cGUIManagedGraphicsResourceHandler(const cGUIManagedGraphicsResourceHandler&) = delete;
    cGUIManagedGraphicsResourceHandler& operator=(const cGUIManagedGraphicsResourceHandler&) = delete;
    // Unlinks whatever is still registered (the resources stay alive, unlinked).
    virtual ~cGUIManagedGraphicsResourceHandler();

    // Appends at the end. A resource already in a list is a programming error.
    void Add(cGUIManagedGraphicsResource* resource);
    // Unlinks; a resource of another list (or none) is a programming error.
    void Remove(cGUIManagedGraphicsResource* resource);
    // Upload on every resource, first to last; uploaded ones ignore it.
    void Upload(Qo::GraphicsContext& context);

    cGUIManagedGraphicsResource* GetFirst() const { return m_First; }
    cGUIManagedGraphicsResource* GetLast() const { return m_Last; }

private:
    cGUIManagedGraphicsResource* m_First = nullptr;
    cGUIManagedGraphicsResource* m_Last = nullptr;
};
