#pragma once

// Writer of the GUI's packages: configuration and script files into
// "gui_cfg.qop", models, clips, textures, effect sources and fonts into "gui.qop", string
// files into "txt.qop", and the GUI's sound samples into "gui_sfx.qop" (written only when
// there are any). Tests write them into their own temporary folder; only
// tools/make_gui_data writes the product's.

#include "writers/LstWriter.h"
#include "writers/PackageWriter.h"

#include <string>

namespace qotest {

class GuiPackageWriter {
public:
    PackageWriter cfg;
    PackageWriter gui;
    PackageWriter txt;
    PackageWriter sfx;
    // The game's own configuration ("game_cfg.qop", written only when it has entries).
    PackageWriter game;
    // The built-in catalogue pack ("PTSData.qop", written only when it has entries).
    PackageWriter catalogue;
    // The built-in push data ("PushNotifData.qop", written only when it has entries).
    PackageWriter push;

    // A GUI configuration file (".cfg" text) or a GUI script.
    GuiPackageWriter& config(const std::string& name, const std::string& text) {
        cfg.add(name, text);
        return *this;
    }
    GuiPackageWriter& script(const std::string& name, const std::string& text) {
        cfg.add(name, text);
        return *this;
    }
    // A graphics file (model, animation, texture, effect source, font).
    GuiPackageWriter& graphics(const std::string& name, const Bytes& bytes) {
        gui.add(name, bytes);
        return *this;
    }
    // A string file ("gui_eng.lst" is what the GUI's texts come from).
    GuiPackageWriter& strings(const std::string& name, const std::string& text) {
        txt.add(name, text);
        return *this;
    }
    GuiPackageWriter& strings(const std::string& name, const LstBuilder& lst) {
        return strings(name, lst.text());
    }

    // A GUI sound sample (".wav" or ".ogg").
    GuiPackageWriter& sound(const std::string& name, const Bytes& bytes) {
        sfx.add(name, bytes);
        return *this;
    }

    // "gui_cfg.qop", "gui.qop", "txt.qop" (and "gui_sfx.qop") into the folder, entries in name order; false
    // when one cannot be written.
    bool write(const std::string& folder);
};

} // namespace qotest
