/*
 * Finds a social trophy group's index by id, passing over null groups and giving -1 without a
 * match, and hands out an empty publish process.
 */
#include "App/SocialSeams.h"

#include "App/ShellSeams.h"

namespace Seams {

int Online::findSocialTrophyGroup(int id) {
    for (int i = 0; i < socialTrophyGroupCount(); ++i) {
        const SocialTrophyGroup* group = socialTrophyGroup(i);
        if (group != nullptr && group->id == id)
            return i;
    }
    return -1;
}

PlatformLib::PPtr<cVudavivPrepareFBPublishProcess> Online::createPrepareFBPublishProcess() {
    return PlatformLib::PPtr<cVudavivPrepareFBPublishProcess>();
}

} // namespace Seams
