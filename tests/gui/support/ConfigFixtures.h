#pragma once

// Fixtures of the configuration serializer: trees from text, a loader that counts what it
// hands out and takes back, a memory file system holding loose cfg files and a "gui_cfg.qop"
// package, and the clean-up of everything a run registered.

#include "GUI/RTISystem/ConfigSerializer.h"
#include "Qo/Qop.h"
#include "Qo/SimpleMemoryFileSystem.h"
#include "support/FakeInputStream.h"
#include "support/FileSystemSupport.h"
#include "writers/PackageWriter.h"

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace qotest {

// Parses text into config; false (config empty) on any parser message.
inline bool loadText(Qo::Config& config, const std::string& text) {
    Qo::TextFileMessages messages;
    return config.load(Qo::ConstString(text.data(), int(text.size())), messages) &&
           messages.text.getLength() == 0;
}

// Deletes every object a run registered (inline objects included), except keep.
inline void deleteRegistered(cConfigSerializer& serializer, cObjectPtr keep = cObjectPtr()) {
    std::set<void*> seen;
    for (cConfigSerializer::sObjectEntry& entry : serializer.m_Objects) {
        if (entry.object.object == keep.object || !seen.insert(entry.object.object).second)
            continue;
        cObjectPtr object = entry.object;
        object.Delete();
    }
    serializer.m_Objects.removeAll();
    serializer.m_CreatedObjects.removeAll();
}

// The default loader, counting results and returned trees.
class CountingLoader : public cGUIDefaultConfigLoader {
public:
    std::atomic<int> loaded{0}, missing{0}, unparsable{0}, released{0};

    int TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) override {
        const int result = cGUIDefaultConfigLoader::TryLoadConfig(name, out, fs);
        (result == 0 ? loaded : result == 1 ? missing : unparsable)++;
        return result;
    }
    void ReleaseConfig(Qo::Config& config) override {
        ++released;
        cGUIDefaultConfigLoader::ReleaseConfig(config);
    }
};

// Installs a loader for the serializers constructed in its scope.
class LoaderScope {
public:
    explicit LoaderScope(cGUIConfigLoader& loader) : m_previous(gGUIConfigLoader) {
        gGUIConfigLoader = &loader;
    }
    ~LoaderScope() { gGUIConfigLoader = m_previous; }
    LoaderScope(const LoaderScope&) = delete;
    LoaderScope& operator=(const LoaderScope&) = delete;

private:
    cGUIConfigLoader* m_previous;
};

// Loose files by name, and the package "gui_cfg.qop" whose entries sit under "mirrored/"
// (packaged) and at its root (plain).
class ConfigFiles {
public:
    ConfigFiles(const std::map<std::string, std::string>& loose,
                const std::map<std::string, std::string>& packaged,
                const std::map<std::string, std::string>& plain = {}) {
        fs.setNMaxOpenedFiles(8);
        fs.errorHandler = &handler;
        for (const auto& [name, text] : loose)
            add(name, Bytes(text.begin(), text.end()));
        if (!packaged.empty() || !plain.empty()) {
            PackageWriter writer(3);
            for (const auto& [name, text] : packaged)
                writer.add("mirrored/" + name, text);
            for (const auto& [name, text] : plain)
                writer.add(name, text);
            add("gui_cfg.qop", writer.build());
        }
    }

    PackageManagerScope scope;
    CountingErrorHandler handler;
    Qo::SimpleMemoryFileSystem fs;

private:
    std::vector<std::unique_ptr<Bytes>> m_data;

    void add(const std::string& name, Bytes bytes) {
        m_data.push_back(std::make_unique<Bytes>(std::move(bytes)));
        Qo::SimpleMemoryFileSystem::Node& node = fs.files.add();
        node.name = Qo::String(name.c_str());
        node.data = m_data.back()->data();
        node.length = int(m_data.back()->size());
    }
};

} // namespace qotest
