#include "Qo/System.h"

#include "Qo/BitmapManager.h"
#include "Qo/FileSystem.h"
#include "Qo/FilenameNormalizer.h"
#include "Qo/Log.h"
#include "Qo/MaterialManager.h"
#include "Qo/OutputStream.h"
#include "Qo/Qop.h"
#include "Qo/Time.h"
#include "Qo/TypeRegistry.h"

// Here rather than in the foundation: closing releases the materials and the textures.

namespace Qo {

System system;

void System::initialize() {
    BigTime::initializeUptimeCounter();
    connectStandardStreams();
    Log::update();
    TypeInfo::update();
    fileSystem->setNMaxOpenedFiles(1024);
    qopManager.setSize(16);
}

void System::shutdown() {
    qopManager.destroy();
    fileSystem->destroy();
    materialRepository.shutdown();
    bitmapRepository.shutdown();
    releaseStandardStreams();
    TypeInfo::unlink();
    Log::unlink();
}

void initializeSystem(int argc, char* const* argv) {
    System::initialize();
    // The array is reallocated only when the count changes.
    system.arguments.allocate(argc);
    for (int i = 0; i < argc; ++i)
        system.arguments[i] = PureString(argv[i]);
    if (argc > 0)
        FilenameNormalizer::setProgramPath(system.arguments[0]);
}

void shutdownSystem() {
    System::shutdown();
}

} // namespace Qo
