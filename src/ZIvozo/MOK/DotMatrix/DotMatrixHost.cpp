/*
 * Answers the display objects' questions by casting the engine to its DotMatrixHost side, and
 * falls back on the engine itself or a fixed value when that cast gives null. Texts are asked for
 * in English unless both localisation switches are on.
 */
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

#include "Qo/SharedConstants.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"

GLUcs2 DotMatrixHost::GetDMLanguage() {
    // A cast across to the object's engine side; a host that is no engine gives null here, and
    // UseEnglish answers true for null.
    GLEngine* engine = dynamic_cast<GLEngine*>(this);
    return GLInterface::Get()->GetString(Qo::PureString("LANG_LANG"), DMHost::UseEnglish(engine));
}

DotMatrixHost* DotMatrixHost::Of(GLEngine* engine) {
    return dynamic_cast<DotMatrixHost*>(engine);
}

DotMatrix* DMHost::GetDotMatrix(GLEngine* engine) {
    if (!engine)
        return nullptr;
    if (DotMatrixHost* host = DotMatrixHost::Of(engine))
        return host->GetDotMatrix();
    // The false argument is passed on unchanged; the class name alone selects the object.
    return static_cast<DotMatrix*>(engine->GetSingleton(GLStr::Ref("DotMatrix"), false));
}

int DMHost::GetPlatform(GLEngine* engine) {
    DotMatrixHost* host = DotMatrixHost::Of(engine);
    return host ? host->GetPlatform() : Qo::Constants::linuxPlatform;
}

bool DMHost::IsLocalized(GLEngine* engine) {
    return engine && engine->GetLocalizedTexts();
}

bool DMHost::UseEnglish(GLEngine* engine) {
    return !(IsLocalized(engine) && GLInterface::Get()->IsLocalizationEnabled());
}

GLUcs2 DMHost::GetDMLanguage(GLEngine* engine) {
    if (DotMatrixHost* host = DotMatrixHost::Of(engine))
        return host->GetDMLanguage();
    return GLInterface::Get()->GetString(Qo::PureString("LANG_LANG"), UseEnglish(engine));
}
