/*
 * Stands in for the table's neighbours so that a test can read back what the table asked of them.
 * The GUI double hands out textures that share its log, so calls on different textures stay in the
 * order they were made. The sound double keeps the last pitch, and the table subclass turns
 * restart into a no-op.
 */
#pragma once

// Test doubles of the table's neighbours: the GUI library's textures and graphics path,
// recorded; the sound manager's pitch; and the test subclass of Table.

#include "App/ShellSeams.h"
#include "Qo/IString.h"
#include "Qo/Space.h"
#include "Table/Table.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tabletest {

// A null text gives an empty string, since std::string must not be built from a null pointer.
inline std::string textOf(const Qo::PureString& s) {
    return s.getText() ? std::string(s.getText(), size_t(s.getLength())) : std::string();
}
inline std::string textOf(const Qo::IString& s) {
    return textOf(s.getPureString());
}

class RecordingTexture : public Seams::GuiTexture {
public:
    // Refers to the log of the GUI that made the texture, so that GUI must outlive it.
    std::vector<std::string>& log;
    std::string id;
    bool loaded = false;

    RecordingTexture(std::vector<std::string>& l, std::string i) : log(l), id(std::move(i)) {}
    bool create(const Qo::PureString& name, bool shared) override {
        log.push_back(id + " create " + textOf(name) + (shared ? " shared" : ""));
        loaded = true;
        return true;
    }
    void createRef(Qo::Fp::Space& node, int surface) override {
        log.push_back(id + " ref " + textOf(node.name) + " " + std::to_string(surface));
        loaded = true;
    }
    void setPlane(Qo::Fp::Space& node, int surface) override {
        log.push_back(id + " plane " + textOf(node.name) + " " + std::to_string(surface));
    }
    void upload() override { log.push_back(id + " upload"); }
    void destroy() override {
        log.push_back(id + " destroy");
        loaded = false;
    }
    bool isLoaded() const override { return loaded; }
};

class RecordingGui : public Seams::Gui {
public:
    std::string path;
    std::vector<std::string> log;
    int made = 0;
    Qo::String gfxPath() override { return Qo::String(path.c_str()); }
    Seams::GuiTexture* createTexture() override {
        // Ids count up from #0 in order of creation, so a log line such as "#1 upload" names the
        // second texture made.
        return new RecordingTexture(log, "#" + std::to_string(made++));
    }
    bool has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

class RecordingSound : public Seams::Sound {
public:
    float pitch = 0;
    void setPinballPitch(float p) override { pitch = p; }
};

class TestTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

} // namespace tabletest
