// The start-up registration of the table extras: boosters, upgrades, user properties and the
// external slots and signals.

#include "ZIvozo/MOK3/Booster.h"
#include "ZIvozo/MOK3/Challenge.h"
#include "ZIvozo/MOK3/ExternalSlot.h"
#include "ZIvozo/MOK3/GuideCharacter.h"
#include "ZIvozo/MOK3/UserPropertyInt.h"

namespace {

const GLTypeRegistrar tableExtras[] = {
    GL_TYPE_REGISTRAR(Booster),
    GL_TYPE_REGISTRAR(Upgrade),
    GL_TYPE_REGISTRAR(UserPropertyInt),
    GL_TYPE_REGISTRAR(ExternalSlot),
    GL_TYPE_REGISTRAR(ExternalSignal),
    GL_TYPE_REGISTRAR(ChallengeSelectorInterface),
    GL_TYPE_REGISTRAR(Challenge),
    GL_TYPE_REGISTRAR(ChallengeTask),
    GL_TYPE_REGISTRAR(GuideCharacterTaskBase),
    GL_TYPE_REGISTRAR(GuideCharacterTask),
    GL_TYPE_REGISTRAR(GuideCharacterVoiceOver),
};

} // namespace

GL_REGISTER_TYPES(tableExtras);
