#include "Main/Program.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "App/Driver.h"
#include "App/ShellSeams.h"
#include "App/UserProfileSeams.h"
#include "Catalogue/CatalogueSeam.h"
#include "Catalogue/PushReceipt.h"
#include "Events/TelemetrySeams.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGuiFrame.h"
#include "Network/OnlineSeams.h"
#include "PlatformLib/GameServerTelemetry.h"
#include "PlatformLib/HTTP.h"
#include "Sound/SfxManager.h"
#include "ZIvozo/MOK/GameProgram.h"

#include "Qo/System.h"
#include "Qo/XAudio.h"

int runProgram(int argc, const char* const* argv) {
    Qo::initializeSystem(argc, const_cast<char* const*>(argv));
    // The HTTP library starts once here, before any worker or request uses it.
    PlatformLib::InitHTTP();
    // The telemetry service is the sink before any telemetry type registers with it.
    PlatformLib::StartTelemetryService();
    // The game's telemetry: the schema registers at the engine's start, the shell's account
    // states and common events go through the game's seams.
    Seams::current.telemetry = &gameTelemetrySeam();
    ProfileSeams::setTelemetry(&gameProfileTelemetrySeam());
    installGameProgram();
    // The game-server connection answers the online seam's connection state and connect; the
    // edition's online configuration its tutorial switches.
    Seams::current.online = &gameOnlineSeam();
    installOnlineServices();
    // The catalogue: the built-in pack beside the program, then the cached one; the table list
    // joins its records and the start-up process brings the menu to its entry screen.
    installCatalogue();
    // The player service of this machine: the online state's sign-ins and the leaderboards.
    installPlayerService();
    // The sound manager replaces the shell's inert sound and keeps the profile's volumes.
    Seams::current.sound = &sfxManager;
    ProfileSeams::setSound(&sfxManager);
    // The game's GUI frame: its host for the GUI root, the GUI sounds and the GUI hooks.
    Seams::current.guiFrame = &kelGuiFrame;
    DriverOptions options;
    Qo::String error;
    int status = 2;
    // "--push FILE" is the program's own: the payload the program is started with, as if the
    // player had opened that notification.
    std::vector<const char*> driverArguments(argv, argv + argc);
    const char* pushFile = nullptr;
    for (size_t i = 1; i + 1 < driverArguments.size(); ++i) {
        if (std::strcmp(driverArguments[i], "--push") == 0) {
            pushFile = driverArguments[i + 1];
            driverArguments.erase(driverArguments.begin() + long(i), driverArguments.begin() + long(i) + 2);
            break;
        }
    }
    sPushPayload launchPayload;
    if (pushFile && !LoadPushPayloadFile(Qo::PureString(pushFile), launchPayload, error)) {
        error += '\0';
        std::fprintf(stderr, "pinball: %s\n", error.getText());
    } else if (parseDriverOptions(int(driverArguments.size()), driverArguments.data(), options, error)) {
        if (pushFile)
            setLaunchPushPayload(launchPayload);
        status = runDriver(options);
        // What the server has not taken yet waits on disk for the next start: a quit is no
        // pause, so nothing else saves it.
        PlatformLib::GameServerTelemetry::Get()->Save();
    } else {
        error += '\0';
        std::fprintf(stderr, "%s\n", error.getText());
    }
    // The GUI sounds' voice handles point into the sound manager's voices: they let go first.
    gGUISFX.Reset();
    // The audio device's thread mixes through the mixer's globals: it stops before they go.
    sfxManager.shutdown();
    Qo::Xbox360_::XAudio::shutdown();
    Qo::shutdownSystem();
    return status;
}
