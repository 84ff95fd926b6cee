#include "App/SmallProcesses.h"

#include "App/ShellSeams.h"
#include "App/UserProfile.h"

namespace {
constexpr int kBaseTableContextId = 21;
}

cIntroduceVibrationFeatureAtStartUp::cIntroduceVibrationFeatureAtStartUp()
    : Process("cIntroduceVibrationFeatureAtStartUp", true) {}

bool cIntroduceVibrationFeatureAtStartUp::OnWork(double) {
    return true;
}

cQPSkillzGameProcess::cQPSkillzGameProcess() : Process("cSkillzGameProcess", true) {}

bool cQPSkillzGameProcess::OnWork(double) {
    return false;
}

void cOrskAdSystem::StoreVolumes() {
    mMusicVolume = userProfile.musicVolume();
    mSfxVolume = userProfile.sfxVolume();
    userProfile.setMusicVolume(0);
    if (Seams::current.sound->musicVolume() != 0)
        Seams::current.sound->setMusicVolume(0);
}

void cOrskAdSystem::RestoreVolumes() {
    userProfile.setMusicVolume(mMusicVolume);
    userProfile.setSfxVolume(mSfxVolume);
}

void cBackgroundMusicHandler::UnmuteMusic() {
    Seams::current.sound->unmuteMusic();
}

bool IsBaseTable(int contextId) {
    return contextId == kBaseTableContextId;
}

Qo::DynamicArray<int> GetBaseTables() {
    Qo::DynamicArray<int> tables;
    tables.add(kBaseTableContextId);
    return tables;
}
