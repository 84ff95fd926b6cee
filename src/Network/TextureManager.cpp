/*
 * Keeps one entry per player and kind, each a process that runs a platform lookup and shares a
 * texture object with the panes. A request finds or makes an entry, and Track stamps it and
 * registers it once the manager is enabled. Entries made before that wait for Enable. The
 * texture's reference count decides what may be evicted: a count of 1 means that only the entry
 * itself still holds it.
 */
#include "Network/TextureManager.h"

#include "GUI/GUIQOTexture.h"
#include "Network/FriendsLBInfoHolder.h"
#include "Network/GameCenterProcesses.h"

#include "Qo/Texture.h"
#include "Qo/Time.h"

// ---- one entry -------------------------------------------------------------------------------

AvatarTextureProcess::AvatarTextureProcess(const PlatformLib::OnlineID& player, int32_t kind,
                                           const Qo::SharedPointer<TextureObject>& texture)
    : PlatformLib::Process(Qo::PureString("AvatarTextureProcess"), false),
      m_Texture(texture.get() ? texture : Qo::SharedPointer<TextureObject>(new TextureObject)),
      m_Player(player), m_Kind(kind) {}

AvatarTextureProcess::~AvatarTextureProcess() {}

bool AvatarTextureProcess::OnStart(double) {
    // The first call only starts the lookup; later calls poll it until it has finished.
    if (m_Step == 0) {
        m_PlatformProcess = new cAppleAvatarTextureProcess(m_Player, m_Texture);
        m_Step = 1;
        return false;
    }
    if (!m_PlatformProcess.Get() || m_PlatformProcess->GetState() != PlatformLib::eProcessState::Finished)
        return false;
    if (m_PlatformProcess->HasError()) {
        // A failed lookup ends the entry with its error, so the next request starts it again.
        SetError(m_PlatformProcess->GetErrorCode());
        m_Finished = true;
    }
    // The lookup holds the texture object too; let it go, so that only the panes' references
    // tell whether the entry is shown.
    m_PlatformProcess = nullptr;
    // After a good lookup m_Finished is still false, so OnWork keeps the entry running until
    // Destroy. After a failed one OnWork ends it at once, with the error set.
    return true;
}

bool AvatarTextureProcess::OnWork(double) {
    return m_Finished;
}

void AvatarTextureProcess::Destroy() {
    m_Finished = true;
    m_Texture = Qo::SharedPointer<TextureObject>();
    // The lookup itself stays with the player service until it has answered.
    if (GetState() != PlatformLib::eProcessState::Finished)
        Cancel();
}

// ---- the cache -------------------------------------------------------------------------------

TextureManager::TextureManager() : PlatformLib::Service(Qo::PureString("TextureManager"), true) {}

TextureManager::~TextureManager() {}

void TextureManager::ResetForTests() {
    PlatformLib::RCOReference<TextureManager> manager = TakeSingletonForTests<TextureManager>();
    if (!manager)
        return;
    manager->OnStop(0.0);
    EndServiceForTests(*manager);
}

bool TextureManager::OnStart(double) {
    if (!m_Enabled)
        Enable();
    m_NetworkHandler.Register(PlatformLib::Online::Get()->GetNetworkTypeChangedEvent(),
                              Qo::Delegate<void(PlatformLib::NetworkType, PlatformLib::NetworkType)>::create<
                                  TextureManager, &TextureManager::OnNetworkTypeChanged>(*this));
    return true;
}

bool TextureManager::OnWork(double) {
    return false;
}

bool TextureManager::OnStop(double) {
    m_NetworkHandler.Unregister();
    // Destroy comes before removeAll because dropping the cache's reference alone would not cancel
    // an entry still at work.
    for (int i = 0; i < m_Entries.getCount(); ++i)
        m_Entries[i]->Destroy();
    m_Entries.removeAll();
    return true;
}

bool TextureManager::OnCancel(double dt) {
    return OnStop(dt);
}

void TextureManager::OnNetworkTypeChanged(PlatformLib::NetworkType, PlatformLib::NetworkType) {
    if (!m_Enabled)
        Enable();
}

void TextureManager::Enable() {
    if (m_Enabled)
        return;
    m_Enabled = true;
    // Settles the entries made before enabling: those with a picture or with a holder besides the
    // entry are registered, the others dropped. The index moves on only when an entry stays, since
    // removeAt shifts the next one into its place.
    for (int i = 0; i < m_Entries.getCount();) {
        AvatarTextureProcess& entry = *m_Entries[i];
        const TextureObject* texture = entry.m_Texture.get();
        if (texture && (texture->m_Texture.get() || texture->getReferenceCount() > 1)) {
            if (!entry.m_Registered) {
                entry.Register();
                entry.m_Registered = true;
            }
            ++i;
        } else {
            m_Entries.removeAt(i);
        }
    }
}

void TextureManager::Track(AvatarTextureProcess* entry) {
    // Stamped even while the manager is disabled, so eviction can already rank the entry;
    // registration is then left to Enable.
    entry->m_LastUse = SocialUptimeSeconds();
    if (m_Enabled) {
        entry->Register();
        entry->m_Registered = true;
    }
}

Qo::SharedPointer<TextureObject> TextureManager::GetAvatarIconTexture(const PlatformLib::OnlineID& player,
                                                                      int32_t kind) {
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        AvatarTextureProcess* entry = m_Entries[i].Get();
        if (entry->m_Player.id != player.id || entry->m_Kind != kind)
            continue;
        if (entry->GetState() == PlatformLib::eProcessState::Finished && entry->HasError()) {
            // A failed lookup starts again in the same texture object, which panes still hold.
            PlatformLib::RCOReference<AvatarTextureProcess> fresh(
                new AvatarTextureProcess(player, kind, entry->m_Texture));
            // Takes the same slot, so the entry count does not grow and no trimming is needed. The
            // old entry may lose its last reference here, so its pointer must not be used
            // afterwards.
            m_Entries[i] = fresh;
            Track(fresh.Get());
            return fresh->m_Texture;
        }
        entry->m_LastUse = SocialUptimeSeconds();
        return entry->m_Texture;
    }
    // When the cache is full of entries that can't go, the caller gets an empty object that is not
    // tracked. The next request for this player tries again.
    if (!CleanupBuffer())
        return Qo::SharedPointer<TextureObject>(new TextureObject);
    PlatformLib::RCOReference<AvatarTextureProcess> fresh(
        new AvatarTextureProcess(player, kind, Qo::SharedPointer<TextureObject>()));
    m_Entries.add(fresh);
    Track(fresh.Get());
    return fresh->m_Texture;
}

bool TextureManager::CleanupBuffer() {
    // Trimming starts only above m_KeepCount: with 10 entries nothing goes and the new one makes
    // 11, and the next new player first evicts one, back to 10. If no entry can go, the count may
    // grow to 15, where the result is false.
    while (m_Entries.getCount() > m_KeepCount) {
        const int i = FindOldestNonUsed();
        if (i < 0)
            break;
        // This reference keeps the entry alive between its removal from the array and Destroy.
        PlatformLib::RCOReference<AvatarTextureProcess> evicted = m_Entries[i];
        m_Entries.removeAt(i);
        evicted->Destroy();
    }
    return m_Entries.getCount() < m_KeepCount || m_Entries.getCount() < m_Limit;
}

int TextureManager::FindOldestNonUsed() const {
    // One second ahead of now, so that even an entry asked for at this very moment passes the
    // strict comparison below. On equal times the earlier entry wins.
    float best = SocialUptimeSeconds() + 1.0f;
    int candidate = -1;
    for (int i = 0; i < m_Entries.getCount(); ++i) {
        const AvatarTextureProcess& entry = *m_Entries[i];
        const PlatformLib::eProcessState state = entry.GetState();
        // An entry still starting is left alone, as its lookup is not done and holds the texture
        // object too.
        if (state != PlatformLib::eProcessState::Work && state != PlatformLib::eProcessState::Finished)
            continue;
        if (!entry.m_Texture.get() || entry.m_Texture->getReferenceCount() != 1)
            continue;
        if (entry.m_LastUse < best) {
            best = entry.m_LastUse;
            candidate = i;
        }
    }
    return candidate;
}

// No pictures on this platform: nothing goes to or leaves the graphics context.
void TextureManager::OnUpload(void* context) {
    m_Context = context;
}

void TextureManager::OnRemoveFrom(void* context) {
    // Only the current context is cleared, so a late removal of an older one does not lose a newer
    // upload.
    if (m_Context == context)
        m_Context = nullptr;
}
