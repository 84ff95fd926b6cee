/*
 * Keeps GUI objects with GPU data in an intrusive list and lets a handler upload them in one pass.
 * The handler's Upload walks the list and calls each resource's own Upload, which runs the
 * OnUpload hook only while the uploaded flag is clear; RemoveFrom is the reverse. List membership
 * and upload state are independent: unlinking a resource does not remove its GPU data.
 */
#include "GUI/GUIManagedGraphicsResource.h"

#include "Qo/Fatal.h"

cGUIManagedGraphicsResource::~cGUIManagedGraphicsResource() {
    // Remove and the handler's destructor both clear m_Handler, so one of them must have run
    // before the resource dies.
    if (m_Handler)
        Qo::fatal("a GUI graphics resource was destroyed while still registered with its handler");
}

void cGUIManagedGraphicsResource::Upload(Qo::GraphicsContext& context) {
    if (m_Uploaded)
        return;
    // The flag changes only after the hook returns, so m_Uploaded is still false while OnUpload
    // runs.
    OnUpload(context);
    m_Uploaded = true;
}

void cGUIManagedGraphicsResource::RemoveFrom(Qo::GraphicsContext& context) {
    if (!m_Uploaded)
        return;
    OnRemoveFrom(context);
    m_Uploaded = false;
}

cGUIManagedGraphicsResourceHandler::~cGUIManagedGraphicsResourceHandler() {
    cGUIManagedGraphicsResource* resource = m_First;
    while (resource) {
        // The next link is read before it is cleared, otherwise the walk would stop at the first
        // resource.
        cGUIManagedGraphicsResource* next = resource->m_Next;
        resource->m_Prev = resource->m_Next = nullptr;
        resource->m_Handler = nullptr;
        resource = next;
    }
    m_First = m_Last = nullptr;
}

void cGUIManagedGraphicsResourceHandler::Add(cGUIManagedGraphicsResource* resource) {
    if (!resource)
        Qo::fatal("a null GUI graphics resource was added to a handler");
    if (resource->m_Handler)
        Qo::fatal("a GUI graphics resource was added to a handler while already registered");
    resource->m_Handler = this;
    resource->m_Prev = m_Last;
    resource->m_Next = nullptr;
    if (m_Last)
        m_Last->m_Next = resource;
    else
        m_First = resource;
    m_Last = resource;
}

void cGUIManagedGraphicsResourceHandler::Remove(cGUIManagedGraphicsResource* resource) {
    if (!resource || resource->m_Handler != this)
        Qo::fatal("a GUI graphics resource was removed from a handler it is not registered with");
    // A missing neighbour means the resource is at that end of the list, so the list's own pointer
    // moves instead. For a lone resource both ends become null.
    if (resource->m_Prev)
        resource->m_Prev->m_Next = resource->m_Next;
    else
        m_First = resource->m_Next;
    if (resource->m_Next)
        resource->m_Next->m_Prev = resource->m_Prev;
    else
        m_Last = resource->m_Prev;
    resource->m_Prev = resource->m_Next = nullptr;
    resource->m_Handler = nullptr;
}

void cGUIManagedGraphicsResourceHandler::Upload(Qo::GraphicsContext& context) {
    for (cGUIManagedGraphicsResource* resource = m_First; resource;) {
        // Read the next link first: an upload may unregister the resource.
        cGUIManagedGraphicsResource* next = resource->m_Next;
        resource->Upload(context);
        // A resource appended while the last one uploads is not reached in this pass, as next was
        // already read as null.
        resource = next;
    }
}
