/*
 * Answers the library's questions about its shell from stored values, the environment and the
 * system. The setters only store what they are given and the getters compute their answer on each
 * call, so a new setting shows at the next call.
 */
#include "PlatformLib/ShellServices.h"

#include "PlatformLib/LinuxPlatform.h"

#include <math.h>
#include <stdlib.h>
#include <sys/utsname.h>

#ifndef QO_VERSION_STRING
#define QO_VERSION_STRING "0.0.0"
#endif

namespace {

Qo::String g_documentPathOverride;
float g_screenWidth = 0.0f;
float g_screenHeight = 0.0f;
int g_interfaceIdiom = 0;

} // namespace

Qo::String getDocumentPath() {
    if (g_documentPathOverride.getLength() > 0)
        return g_documentPathOverride;
    // A variable that is set but empty counts as not set, and the data folder is used.
    const char* setting = getenv("QO_DOCUMENT_PATH");
    if (setting && setting[0])
        return Qo::String(setting);
    char folder[4096];
    int n = PlatformLib::Linux::GetDataFolder(folder, (int)sizeof(folder));
    return n > 0 ? Qo::String(folder, n) : Qo::String("");
}

void setDocumentPath(const Qo::PureString& path) {
    g_documentPathOverride = path;
}

Qo::String getDeviceType() {
    struct utsname names;
    if (uname(&names) != 0)
        return Qo::String("");
    return Qo::String(names.machine);
}

Qo::String getGameVersionCode() {
    return Qo::String(QO_VERSION_STRING);
}

void setScreenMetrics(float widthPoints, float heightPoints, int interfaceIdiom) {
    g_screenWidth = widthPoints;
    g_screenHeight = heightPoints;
    g_interfaceIdiom = interfaceIdiom;
}

Qo::String GetScreenDiagonalSize() {
    // A tablet of 1024 by 768 points gives about 7.76 by 5.82 inches, a diagonal near 9.70. Until
    // setScreenMetrics is called both sides are 0, and so is the diagonal.
    float density = g_interfaceIdiom == 1 ? 132.0f : 163.0f;
    float w = g_screenWidth / density;
    float h = g_screenHeight / density;
    float diagonal = sqrtf(w * w + h * h);
    Qo::String text;
    text.format("%n", diagonal);
    return text;
}
