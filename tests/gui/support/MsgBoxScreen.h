#pragma once

// The message-box movie of the kit, "msgbox_screen.cfg", and its portrait twin
// "msgbox_screen_portrait.cfg", written into a folder with their models and clips: a dark
// translucent backdrop with its own "in"/"out" clips ("Root.Blackness.Anim"), the window
// ("Root.Window": panel, "Area", "Msg") with the clips "in"/"out" ("Root.Anim"), the button line
// ("Root.ButtonLine") and two buttons "Button00"/"Button01" (a sub-model placed by the window's
// dummies "dummy_button01" to "dummy_button03", with "Caption", "Area", "Anim" and "ButtonBG").
// Flat colours on a 4:3 view looking down -z (the layer's default camera): backdrop at z -6,
// window at -5, buttons at -4. The portrait window is narrow and tall, its buttons narrower
// and lower.

#include "writers/EffectMaterialWriter.h"
#include "writers/GuiModelBuilder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

// A flat colour of the effect (data/gui/effects/gui_flat.fx).
inline GuiMaterial msgBoxColour(const std::string& effect, const std::string& name, float r, float g, float b,
                                float a, uint32_t priority) {
    GuiMaterial m;
    m.name = name;
    m.effectSource = effect;
    m.parameters = {floatsParameter("color", 2, {r, g, b, a})};
    m.priority = priority;
    return m;
}

// The window's nodes without materials: the backdrop (material 0), the panel (1), its area, the
// message's rectangle, the button line (3) along the panel's foot and the buttons' places.
inline GuiModelDescription msgBoxWindowLayout(bool portrait) {
    const float w = portrait ? 1.6f : 2.4f, h = portrait ? 1.8f : 1.4f;
    const float buttonY = portrait ? -0.6f : -0.4f, spread = portrait ? 0.4f : 0.7f;
    GuiModelDescription window;
    window.root.children = {
        guiPlane("BlacknessPlane", 4.0f, 4.0f, 0).at(0, 0, -6),
        guiPlane("WindowPanel", w, h, 1).at(0, 0, -5),
        guiRectangle("WindowArea", w, h).at(0, 0, -5),
        guiTextRectangle("MsgRect", w - 0.2f, h * 0.4f).at(0, h * 0.15f, -4.9f),
        guiPlane("ButtonLinePlane", w, 0.05f, 3).at(0, -h / 2 + 0.05f, -4.9f),
        guiDummy("dummy_button01").at(-spread, buttonY, 0),
        guiDummy("dummy_button02").at(0, buttonY, 0),
        guiDummy("dummy_button03").at(spread, buttonY, 0),
    };
    return window;
}

// The models and clips both movies name, by file name, drawn with the flat-colour effect source.
inline std::vector<std::pair<std::string, Bytes>> msgBoxScreenModels(const std::string& flatEffect) {
    std::vector<std::pair<std::string, Bytes>> files;
    auto putBytes = [&](const std::string& name, const Bytes& bytes) { files.emplace_back(name, bytes); };
    for (const bool portrait : {false, true}) {
        const float bw = portrait ? 0.6f : 0.8f;
        GuiModelDescription window = msgBoxWindowLayout(portrait);
        window.materials = {msgBoxColour(flatEffect, "Blackness", 0.05f, 0.05f, 0.08f, 1, 0),
                            msgBoxColour(flatEffect, "Window", 0.2f, 0.3f, 0.6f, 1, 1),
                            msgBoxColour(flatEffect, "Button", 0.9f, 0.6f, 0.1f, 1, 2),
                            msgBoxColour(flatEffect, "Line", 0.9f, 0.9f, 0.9f, 1, 2)};
        const std::string suffix = portrait ? "_portrait" : "";
        putBytes("msgbox_window" + suffix + ".qom", buildGuiModel(window));
        GuiModelDescription button;
        button.root.children = {guiPlane("Face", bw, 0.3f, 0).at(0, 0, -4),
                                guiRectangle("FaceArea", bw, 0.3f).at(0, 0, -4),
                                guiRectangle("BackArea", bw + 0.1f, 0.36f).at(0, 0, -4.1f),
                                guiTextRectangle("CaptionRect", bw - 0.1f, 0.2f).at(0, 0, -3.9f)};
        button.materials = {msgBoxColour(flatEffect, "Face", 0.9f, 0.6f, 0.1f, 1, 2)};
        putBytes("msgbox_button" + suffix + ".qom", buildGuiModel(button));
    }
    // In and out take 0.25 s at 30 frames a second; the button's first clip is "default".
    putBytes("msgbox_window.qoa", buildGuiAnimation({{"in", 0, 7.5f}, {"out", 7.5f, 15}}, 15));
    putBytes("msgbox_backdrop.qoa", buildGuiAnimation({{"in", 0, 7.5f}, {"out", 7.5f, 15}}, 15));
    putBytes("msgbox_button.qoa", buildGuiAnimation({{"default", 0, 3}, {"select", 3, 6}}, 6));
    return files;
}

#ifdef QO_GUI_DATA
// Both product movies and their models and clips, written into the folder (no final slash).
inline void writeMsgBoxScreens(const std::string& folder) {
    auto read = [](const std::string& relative) {
        std::ifstream in(std::string(QO_GUI_DATA) + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    };
    for (const char* movie : {"msgbox_screen.cfg", "msgbox_screen_portrait.cfg"})
        put(movie, read(std::string("cfg/") + movie));
    for (const auto& [name, bytes] : msgBoxScreenModels(read("effects/gui_flat.fx")))
        put(name, std::string(bytes.begin(), bytes.end()));
}
#endif

} // namespace qotest
