#pragma once

// What every downloadable pack's loader shares: the pack file read whole through the global
// file system, its bytes as the one file of a memory file system, its "version.txt" and uptime.

#include "Qo/Array.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "Qo/String.h"

#include <cstdint>

namespace CataloguePacks {

// "<prefix><entry>".
Qo::String EntryName(const Qo::PureString& prefix, const char* entry);
// The whole file; false (logged) when it cannot be opened, is empty or comes short.
bool ReadWhole(const Qo::PureString& name, Qo::DynamicArray<unsigned char>& bytes);
// The bytes as the one file `name` of files (at most 8 open files, reads past the end fail
// quietly); the bytes must outlive files.
void Mount(Qo::SimpleMemoryFileSystem& files, const Qo::PureString& name, const unsigned char* data,
           int size);
// The first line of "<prefix>version.txt" (at most 1,024 characters) as a signed 32-bit
// number; -1 when missing or no number.
int32_t ReadVersion(Qo::FileSystem& fs, const Qo::PureString& prefix);
double UptimeSeconds();

// load(fileSystem) over the bytes mounted as the one file `name`; its result.
template <class Load>
bool WithMountedPack(const Qo::PureString& name, const unsigned char* data, int size, Load load) {
    Qo::SimpleMemoryFileSystem files;
    Mount(files, name, data, size);
    const bool loaded = load(files);
    files.closeCached();
    return loaded;
}
// The same over the file at path read whole; false when it cannot be read.
template <class Load> bool WithPackFile(const Qo::PureString& path, const Qo::PureString& name, Load load) {
    Qo::DynamicArray<unsigned char> bytes;
    return ReadWhole(path, bytes) && WithMountedPack(name, bytes.items, bytes.count, load);
}

} // namespace CataloguePacks
