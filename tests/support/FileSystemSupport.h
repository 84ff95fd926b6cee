#pragma once

// Helpers for file-system tests: files and folders under a temporary directory, a file
// system that counts the package files the package manager opens, and a scope that gives
// the package manager fresh slots.

#include "Qo/FileSystem.h"
#include "Qo/Qop.h"
#include "support/TestSupport.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qotest {

// Writes the bytes to dir/relative, creating the folders on the way.
inline void writeTreeFile(const TempDir& dir, const std::string& relative,
                          const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = std::filesystem::path(dir.path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeTreeFile(const TempDir& dir, const std::string& relative, const std::string& text) {
    writeTreeFile(dir, relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// A general file system that counts what the package manager opens through it: every
// eopen of a name without "|" is a package file (or a plain file the test opened).
class CountingFileSystem : public Qo::FileSystem_General {
public:
    // Counted from any thread.
    std::atomic<int> plainOpens{0};
    std::atomic<int> closes{0};
    // Every open of a must-succeed stream (open), of any name.
    std::atomic<int> opens{0};

    Qo::InputStream* open(Qo::PureString name) override {
        ++opens;
        return FileSystem_General::open(name);
    }

    Qo::InputStream* eopen(Qo::PureString name) override {
        std::string text(name.getText() ? name.getText() : "", size_t(name.getLength()));
        if (text.find('|') == std::string::npos)
            ++plainOpens;
        return FileSystem_General::eopen(name);
    }
    void close(Qo::InputStream& stream) override {
        ++closes;
        FileSystem_General::close(stream);
    }
};

// Fresh package-manager slots for one test; everything is closed again at its end.
class PackageManagerScope {
public:
    explicit PackageManagerScope(int slots = 16) {
        Qo::qopManager.destroy();
        Qo::qopManager.setSize(slots);
    }
    ~PackageManagerScope() { Qo::qopManager.destroy(); }
    PackageManagerScope(const PackageManagerScope&) = delete;
    PackageManagerScope& operator=(const PackageManagerScope&) = delete;
};

// Gives the default file system and the package manager their slots unless an earlier test
// (or the engine's start-up) did.
inline void sizeDefaultFileSystem() {
    if (Qo::fileSystem_default.fileInputNodes.count == 0)
        Qo::fileSystem_default.setNMaxOpenedFiles(16);
    if (Qo::qopManager.nodes.count == 0)
        Qo::qopManager.setSize(16);
}

// Makes the given file system the global one for a scope.
class GlobalFileSystemScope {
public:
    explicit GlobalFileSystemScope(Qo::FileSystem& fs) : m_previous(Qo::fileSystem) { Qo::fileSystem = &fs; }
    ~GlobalFileSystemScope() { Qo::fileSystem = m_previous; }
    GlobalFileSystemScope(const GlobalFileSystemScope&) = delete;
    GlobalFileSystemScope& operator=(const GlobalFileSystemScope&) = delete;

private:
    Qo::FileSystem* m_previous;
};

// Every byte a stream still delivers.
inline std::vector<uint8_t> readAll(Qo::InputStream& stream) {
    std::vector<uint8_t> out;
    uint8_t chunk[1000];
    for (;;) {
        int n = stream.read(chunk, int(sizeof chunk));
        out.insert(out.end(), chunk, chunk + n);
        if (n < int(sizeof chunk))
            return out;
    }
}

inline std::vector<std::string> toStrings(const Qo::DynamicArray<Qo::String>& names) {
    std::vector<std::string> out;
    for (const Qo::String& name : names)
        out.emplace_back(name.getText() ? name.getText() : "", size_t(name.getLength()));
    return out;
}

} // namespace qotest
