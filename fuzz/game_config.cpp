// Untrusted configuration texts read into the game configuration and its preview tables
// (the texts a game-data package carries). Files they name are looked for in an empty file
// system.

#include "App/GameConfig.h"

#include "Qo/Config.h"
#include "Qo/FileSystem.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static Qo::FileSystem_General* empty = [] {
        auto* fs = new Qo::FileSystem_General;
        fs->setNMaxOpenedFiles(2);
        fs->setPlainFilesDisabled(true);
        return fs;
    }();
    Qo::fileSystem = empty;
    Qo::Config config;
    Qo::TextFileMessages messages;
    if (!config.load(Qo::ConstString(reinterpret_cast<const char*>(data), int(size)), messages))
        return 0;
    if (config.getCount() != 0)
        fuzzReached();
    gGameConfig.SetFromConfig(config);
    gGameConfig.AddPreviewTablesFrom(config);
    if (gGameConfig.BOSSCode.getLength() > cGameConfig::kMaxBOSSCode + 1 ||
        gGameConfig.AccessKey.getLength() > cGameConfig::kMaxAccessKey + 1)
        __builtin_trap();
    gGameConfig.Reset();
    return 0;
}
