#pragma once

// A small cache of player pictures for the panes that show other players: a pane asks every
// time it draws and gets a shared texture object at once, while one lookup process per player
// and kind asks the player service in the background. Up to 15 entries; trimmed to 10 by
// evicting the least recently asked entries that no pane shows. The service has no pictures
// here, so the texture objects stay empty.

#include <cstdint>

#include "PlatformLib/Online.h"
#include "PlatformLib/OnlineID.h"
#include "PlatformLib/Process.h"
#include "PlatformLib/Service.h"
#include "PlatformLib/Singleton.h"

#include "Qo/Array.h"
#include "Qo/SharedPointer.h"

class TextureObject;

class AvatarTextureProcess : public PlatformLib::Process {
public:
    AvatarTextureProcess(const PlatformLib::OnlineID& player, int32_t kind,
                         const Qo::SharedPointer<TextureObject>& texture);
    ~AvatarTextureProcess() override;

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    // Ends the entry: its texture object goes, and a process not finished yet is cancelled.
    void Destroy();

    Qo::SharedPointer<TextureObject> m_Texture;
    PlatformLib::OnlineID m_Player;
    float m_LastUse = 0.0f;
    bool m_Finished = false;
    bool m_Registered = false;
    uint8_t m_Step = 0;
    int32_t m_Kind;
    PlatformLib::RCOReference<PlatformLib::Process> m_PlatformProcess;
};

class TextureManager : public PlatformLib::Service, public PlatformLib::Singleton<TextureManager> {
public:
    TextureManager();
    ~TextureManager() override;

    Qo::SharedPointer<TextureObject> GetAvatarIconTexture(const PlatformLib::OnlineID& player, int32_t kind);
    Qo::SharedPointer<TextureObject> GetFriendAvatarTexture(const PlatformLib::OnlineID& player,
                                                            int32_t kind) {
        return GetAvatarIconTexture(player, kind);
    }
    void Enable();
    // Trims the cache; true when a new entry may be made.
    bool CleanupBuffer();
    // The entry to evict: shown by no pane, lookup done, asked for least recently; -1 when none.
    int FindOldestNonUsed() const;
    // The game GUI's upload and removal of its graphics context (through the menu object's
    // context-textures seam): the context is kept as the one a picture would go to. Nothing to
    // upload or release here (no pictures).
    void OnUpload(void* context);
    void OnRemoveFrom(void* context);
    // The context of the last upload, null none or once it was removed.
    void* GetContext() const { return m_Context; }

    bool OnStart(double dt) override;
    bool OnWork(double dt) override;
    bool OnStop(double dt) override;
    bool OnCancel(double dt) override;
    void OnNetworkTypeChanged(PlatformLib::NetworkType from, PlatformLib::NetworkType to);

    bool IsEnabled() const { return m_Enabled; }
    int GetEntryCount() const { return m_Entries.getCount(); }
    AvatarTextureProcess* GetEntry(int i) const { return m_Entries[i].Get(); }

    // Tests only: stops, unregisters and forgets the instance.
    static void ResetForTests();

private:
    void Track(AvatarTextureProcess* entry);

    int16_t m_KeepCount = 10;
    int16_t m_Limit = 15;
    bool m_Enabled = false;
    void* m_Context = nullptr;
    Qo::DynamicArray<PlatformLib::RCOReference<AvatarTextureProcess>> m_Entries;
    PlatformLib::EventHandler<void(PlatformLib::NetworkType, PlatformLib::NetworkType)> m_NetworkHandler;
};
