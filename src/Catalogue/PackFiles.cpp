/*
 * Reads a downloaded pack into memory, presents its bytes as the one entry of a memory file system
 * and reads the number in its version entry. A loader goes through ReadWhole, then Mount, then
 * reads through the mounted system, so the byte buffer has to stay alive and unmoved until that
 * system is done. Entry names are made by plain joining, so a separator has to be part of the
 * prefix.
 */
#include "Catalogue/PackFiles.h"

#include "Catalogue/CatalogueLog.h"

#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Time.h"

#include <climits>

namespace CataloguePacks {

namespace {
enum { kMaxLine = 1024 };
}

Qo::String EntryName(const Qo::PureString& prefix, const char* entry) {
    Qo::String name(prefix);
    name += Qo::PureString(entry);
    return name;
}

bool ReadWhole(const Qo::PureString& name, Qo::DynamicArray<unsigned char>& bytes) {
    bytes.removeAll();
    Qo::InputStream* stream = Qo::fileSystem->open(name);
    if (stream == nullptr)
        return false;
    long long size = 0;
    // Bounded by INT_MAX because resize and read take an int; an empty file counts as a failure.
    bool whole = stream->getSize(size) && size > 0 && size < INT_MAX;
    if (whole) {
        bytes.resize(int(size));
        whole = stream->read(bytes.items, int(size)) == int(size) && !stream->hasFailed();
    }
    Qo::fileSystem->close(*stream);
    if (!whole) {
        CatalogueLogWarning("catalogue: %n is empty or cannot be read whole", name);
        bytes.removeAll();
    }
    return whole;
}

void Mount(Qo::SimpleMemoryFileSystem& files, const Qo::PureString& name, const unsigned char* data,
           int size) {
    files.errorHandler = &Qo::nullInputStreamErrorHandler;
    files.setNMaxOpenedFiles(8);
    Qo::SimpleMemoryFileSystem::Node& file = files.files.add();
    file.name = name;
    file.data = data;
    file.length = size;
}

int32_t ReadVersion(Qo::FileSystem& fs, const Qo::PureString& prefix) {
    // Stays -1 on each failure path, which ranks below a pack numbered from 0.
    int32_t version = -1;
    const Qo::String versionName = EntryName(prefix, "version.txt");
    if (Qo::InputStream* stream = fs.open(versionName)) {
        Qo::String line;
        if (stream->readLine(line, kMaxLine)) {
            const Qo::PureString text(line);
            if (text.isS32())
                version = text.asS32();
        }
        fs.close(*stream);
    }
    return version;
}

double UptimeSeconds() {
    Qo::BigTime now;
    now.setToUptime();
    return double(int64_t(now)) / double(Qo::bigTimeUnitsPerSecond);
}

} // namespace CataloguePacks
