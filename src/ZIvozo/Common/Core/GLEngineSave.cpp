// The engine's save record and layout hash.

#include <cstring>

#include "PlatformLib/LinuxPlatform.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

const char nextObjectMarker[] = "NextObject";

// The pass id only marks which save or load a provider's shared-object map belongs to. It
// comes from the system's random source, not the game-play generator, so that saving or
// loading never shifts the random draws of a replay.
unsigned long long NewPassId() {
    static unsigned long long fallback = 0x9E3779B97F4A7C15ull;
    unsigned long long id = 0;
    if (!PlatformLib::Linux::GetRandomBytes(&id, sizeof(id)))
        id = (fallback += 0x9E3779B97F4A7C15ull);
    return id;
}

// Objects whose PostLoad asked for PostPostLoad, by ascending order; equal orders keep
// index order.
void InsertByPostPostLoadOrder(Qo::DynamicArray<GLTarget*>& list, GLTarget* object) {
    int at = list.count;
    while (at > 0 && list[at - 1]->postPostLoadOrder > object->postPostLoadOrder)
        --at;
    list.addAt(at, object);
}

} // namespace

void GLEngine::Save(DataBufferIOHandler& io) {
    GLProfiler whole;
    whole.Start("Saving", false);
    m_SerialisationPassId = NewPassId();

    GLProfiler phase;
    phase.Start("  Preparing to save", false);
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->PreSave();
    phase.Stop("  Preparing to save", m_Objects.count);

    phase.Start("  Saving", false);
    io.WriteBytes(GLConstants::emptyHash, GLConstants::hashBytes);
    // The time's own bytes, whatever the handler's byte order, like every float.
    io.WriteBytes(&m_Time, 4);
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->Save(io, m_SaveVersion);
    phase.Stop("  Saving", m_Objects.count);

    phase.Start("  Finalizing save", false);
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->PostSave();
    phase.Stop("  Finalizing save", m_Objects.count);
    whole.Stop("Saving", m_Objects.count);
}

bool GLEngine::Load(DataBufferIOHandler& io, bool restoreClock) {
    GLProfiler whole;
    whole.Start("Loading", false);
    m_SerialisationPassId = NewPassId();

    GLProfiler phase;
    phase.Start("  Preparing to load", false);
    // The queued flags stay; the first finalizing pass rebuilds the queues from them.
    ClearProcessableQueues();
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->PreLoad();
    phase.Stop("  Preparing to load", m_Objects.count);

    phase.Start("  Loading", false);
    // The hash slot is not compared with anything.
    unsigned char hashSlot[GLConstants::hashBytes];
    io.ReadBytes(hashSlot, GLConstants::hashBytes);
    float time = 0.0f;
    if (io.GetBytesLeft() >= 4)
        io.ReadBytes(&time, 4);
    else
        io.SetFailed();
    if (restoreClock)
        m_Time = time;
    for (int i = 0; i < m_Objects.count; ++i)
        m_Objects[i]->Load(io, m_SaveVersion);
    phase.Stop("  Loading", m_Objects.count);

    phase.Start("  Finalizing load I", false);
    // Callbacks added while the pass runs are run as well.
    for (int i = 0; i < m_PostLoadCallbacks.count; ++i) {
        const Qo::Delegate<void()> callback = m_PostLoadCallbacks[i];
        if (callback.getObject())
            callback();
    }
    phase.Stop("  Finalizing load I", m_PostLoadCallbacks.count);

    phase.Start("  Finalizing load II", false);
    Qo::DynamicArray<GLTarget*> postPostLoad;
    for (int i = 0; i < m_Objects.count; ++i) {
        if (m_Objects[i]->PostLoad())
            InsertByPostPostLoadOrder(postPostLoad, m_Objects[i]);
    }
    phase.Stop("  Finalizing load II", m_Objects.count);

    phase.Start("  Finalizing load III", false);
    for (int i = 0; i < postPostLoad.count; ++i)
        postPostLoad[i]->PostPostLoad();
    phase.Stop("  Finalizing load III", postPostLoad.count);
    whole.Stop("Loading", m_Objects.count);
    return !io.HasFailed();
}

GLHash GLEngine::GetSaveGameHash(unsigned saveVersion) {
    GLHash hash;
    for (int i = 0; i < m_Objects.count; ++i) {
        const GLTargetDesc* desc = m_Objects[i]->desc;
        if (!desc || desc->versionFrom > saveVersion || saveVersion > desc->versionTo)
            continue;
        hash.Add(nextObjectMarker, int(sizeof(nextObjectMarker)) - 1);
        for (int p = 0; p < desc->properties.count; ++p) {
            const GLPropertyDesc& property = desc->properties[p];
            if (GLTarget::IsPropertySerializableStatic(desc, property, saveVersion) &&
                property.signature.GetLength() > 0)
                hash.Add(property.signature.GetText(), property.signature.GetLength());
        }
    }
    return hash;
}
