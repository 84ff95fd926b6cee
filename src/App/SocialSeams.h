#pragma once

// What the leaderboards seam hands the trophy and publish screens of the social service: the
// social trophy groups ("SocialTrophyList.cfg") and the network's preparing process. Offline
// there are no groups and no processes.

#include "PlatformLib/Process.h"

#include "Qo/Array.h"
#include "Qo/String.h"
#include "Qo/Ucs2.h"

#include <cstdint>

namespace Qo {
class PlaneTexture;
}

// One social trophy group: its id (shown by the table switch beside the tables), its icon and up
// to five trophies.
struct SocialTrophyGroup {
    struct Entry {
        int32_t achievementId = -1;
        Qo::String nameKey;
        Qo::String descriptionKey;
        // The description key when the list gives none.
        Qo::String doneKey;
        // Read from outside data: checked before it is opened.
        Qo::String picturePath;
    };
    int32_t id = -1;
    Qo::PlaneTexture* texture = nullptr; // not owned
    Qo::DynamicArray<Entry> entries;
};

// The social network's preparing step: once finished without error it holds the player's name
// on the network (empty when it has none).
class cVudavivPrepareFBPublishProcess : public PlatformLib::Process {
public:
    cVudavivPrepareFBPublishProcess() : Process(Qo::PureString("cVudavivPrepareFBPublishProcess"), true) {}
    Qo::Ucs2 m_Name;
};
