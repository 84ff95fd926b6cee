#pragma once

// Loads a catalogue pack's bytes into a catalogue as it reads a downloaded or cached pack
// ("PTSData.qop" in a memory file system).

#include "Catalogue/PTSHandler.h"

#include "Qo/SimpleMemoryFileSystem.h"

#include "writers/PackageWriter.h"

namespace onlinetest {

inline bool LoadCataloguePack(PTSHandler& into, const qotest::Bytes& bytes, bool newerOnly) {
    Qo::SimpleMemoryFileSystem files;
    files.setNMaxOpenedFiles(8);
    Qo::SimpleMemoryFileSystem::Node& node = files.files.add();
    node.name = "PTSData.qop";
    node.data = bytes.data();
    node.length = int(bytes.size());
    const bool loaded = into.CreateFromFS(files, Qo::PureString("PTSData.qop|"), newerOnly);
    files.closeCached();
    return loaded;
}

} // namespace onlinetest
