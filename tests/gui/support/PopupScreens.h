#pragma once

// The popup screens' movies of the product ("popup_background(_p).cfg", "popup_inform(_p).cfg",
// "popup_progress(_p).cfg" and the sale popups' "popup_upsell", "popup_offer", "popup_packsale"
// and "popup_multi", each with "_p") written into a folder with their models and clips. The background
// holds only the camera "Cam_GUI" (3.2 x 2.4, or 2.4 x 3.2 upright). Each popup has a dark
// backdrop ("Root.Darken", clips "in"/"out" in "Root.DarkenAnim"), a window ("Root.Anim" with
// "in"/"out"): the picture notice a panel with its touch area, icon plane and text; the progress
// popup a title, a bar with its clip "Root.Window.ProgressAnim", the per-cent text and a cancel
// button ("Root.Window.Cancel": "Caption", "Area", "Anim" with "in", "out", "select",
// "default"). The sale popups share one model ("popup_sale(_p).qom": picture, badge, header and
// text rectangles, the buy and trailer places); the multi-offer window has seven places for its
// offer panels ("popup_offer.qom" with their own smaller buttons). Flat colours: backdrop at
// z -6, window at -5, content at -4.9 and nearer.

#include "writers/EffectMaterialWriter.h"
#include "writers/GuiModelBuilder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace qotest {

inline GuiMaterial popupColour(const std::string& effect, const std::string& name, float r, float g, float b,
                               float a, uint32_t priority) {
    GuiMaterial m;
    m.name = name;
    m.effectSource = effect;
    m.parameters = {floatsParameter("color", 2, {r, g, b, a})};
    m.priority = priority;
    return m;
}

// A sale popup's button: its face (the trailer's in blue, with the trailer picture's small plane
// at its left), touch area and caption.
inline Bytes saleButtonModel(const std::string& flatEffect, const std::string& planeEffect, float w, float h,
                             bool trailer, bool icon) {
    GuiModelDescription button;
    const float iconSide = h * 0.8f;
    button.root.children = {guiPlane("Face", w, h, 0).at(0, 0, -4.7f),
                            guiRectangle("FaceArea", w, h).at(0, 0, -4.7f),
                            guiTextRectangle("CaptionRect", icon ? w - iconSide - 0.08f : w - 0.1f, h * 0.7f)
                                .at(icon ? (iconSide + 0.04f) * 0.5f : 0, 0, -4.6f)};
    button.materials = {trailer ? popupColour(flatEffect, "Face", 0.2f, 0.5f, 0.78f, 1, 4)
                                : popupColour(flatEffect, "Face", 0.85f, 0.35f, 0.2f, 1, 4)};
    if (icon) {
        button.root.children.push_back(
            guiPlane("IconPlane", iconSide, iconSide, 1).at(-w * 0.5f + iconSide * 0.5f + 0.03f, 0, -4.65f));
        GuiMaterial material;
        material.name = "Icon";
        material.effectSource = planeEffect;
        material.priority = 5;
        button.materials.push_back(material);
    }
    return buildGuiModel(button);
}

// The upsell, special-offer and pack-sale popups' model: the backdrop, the panel with its
// touch area, the picture with the sale badge at its corner, header and text (or feature)
// rectangles and the places of the buy and trailer buttons; upright the picture is on top.
inline Bytes saleScreenModel(const std::string& flatEffect, const std::string& planeEffect, bool portrait) {
    GuiModelDescription sale;
    const float pw = portrait ? 2.1f : 2.8f, ph = portrait ? 2.8f : 1.9f;
    const float iconW = portrait ? 1.7f : 1.2f, iconH = portrait ? 1.0f : 1.2f;
    const float iconX = portrait ? 0.0f : -0.68f, iconY = portrait ? 0.78f : 0.18f;
    const float colX = portrait ? 0.0f : 0.68f, colW = portrait ? 1.9f : 1.25f;
    sale.root.children = {
        guiPlane("DarkenPlane", 4.0f, 4.0f, 0).at(0, 0, -6),
        guiPlane("PanelPlane", pw, ph, 1).at(0, 0, -5),
        guiRectangle("PanelArea", pw, ph).at(0, 0, -5),
        guiPlane("IconPlane", iconW, iconH, 2).at(iconX, iconY, -4.9f),
        guiPlane("BadgePlane", 0.42f, 0.42f, 3)
            .at(iconX + iconW * 0.5f - 0.12f, iconY + iconH * 0.5f - 0.12f, -4.8f),
        guiTextRectangle("HeaderRect", colW, 0.3f).at(colX, portrait ? 0.06f : 0.62f, -4.8f),
        guiTextRectangle("TextRect", colW, portrait ? 0.5f : 0.56f)
            .at(colX, portrait ? -0.36f : 0.16f, -4.8f),
        guiDummy("dummy_buy").at(colX, portrait ? -0.82f : -0.3f, 0),
        guiDummy("dummy_trailer").at(colX, portrait ? -1.18f : -0.66f, 0),
    };
    GuiMaterial icon;
    icon.name = "Icon";
    icon.effectSource = planeEffect;
    icon.priority = 2;
    GuiMaterial badge = icon;
    badge.name = "Badge";
    badge.priority = 3;
    sale.materials = {popupColour(flatEffect, "Darken", 0.02f, 0.02f, 0.05f, 1, 0),
                      popupColour(flatEffect, "Panel", 0.18f, 0.24f, 0.45f, 1, 1), icon, badge};
    return buildGuiModel(sale);
}

// The models and clips the popup movies name, drawn with the flat-colour effect and (the
// icon) the plane effect.
inline std::vector<std::pair<std::string, Bytes>> popupScreenModels(const std::string& flatEffect,
                                                                    const std::string& planeEffect) {
    std::vector<std::pair<std::string, Bytes>> files;
    auto put = [&](const std::string& name, const Bytes& bytes) { files.emplace_back(name, bytes); };
    for (const bool portrait : {false, true}) {
        const std::string suffix = portrait ? "_p" : "";
        const float viewW = portrait ? 2.4f : 3.2f, viewH = portrait ? 3.2f : 2.4f;
        GuiModelDescription background;
        background.root.children = {guiOrthoCamera("Cam_GUI", viewW, viewH)};
        put("popup_background" + suffix + ".qom", buildGuiModel(background));

        const float w = portrait ? 2.0f : 2.6f, h = portrait ? 1.8f : 1.5f;
        GuiModelDescription progress;
        progress.root.children = {
            guiPlane("DarkenPlane", 4.0f, 4.0f, 0).at(0, 0, -6),
            guiPlane("WindowPanel", w, h, 1).at(0, 0, -5),
            guiTextRectangle("TitleRect", w - 0.3f, 0.3f).at(0, h * 0.3f, -4.8f),
            guiPlane("ProgressBack", w - 0.4f, 0.16f, 2).at(0, 0.02f, -4.9f),
            guiPlane("ProgressBar", (w - 0.4f) * 0.51f, 0.16f, 3).at(-(w - 0.4f) * 0.245f, 0.02f, -4.85f),
            guiTextRectangle("ProgressRect", 0.8f, 0.24f).at(0, -0.22f, -4.8f),
            guiDummy("dummy_cancel").at(0, -h * 0.33f, 0),
        };
        progress.materials = {popupColour(flatEffect, "Darken", 0.02f, 0.02f, 0.05f, 1, 0),
                              popupColour(flatEffect, "Window", 0.18f, 0.24f, 0.45f, 1, 1),
                              popupColour(flatEffect, "BarBack", 0.08f, 0.1f, 0.2f, 1, 2),
                              popupColour(flatEffect, "Bar", 0.3f, 0.8f, 0.4f, 1, 3)};
        put("popup_progress" + suffix + ".qom", buildGuiModel(progress));

        GuiModelDescription inform;
        const float pw = portrait ? 1.9f : 2.4f, ph = portrait ? 2.4f : 1.8f;
        inform.root.children = {
            guiPlane("DarkenPlane", 4.0f, 4.0f, 0).at(0, 0, -6),
            guiPlane("PanelPlane", pw, ph, 1).at(0, 0, -5),
            guiRectangle("PanelArea", pw, ph).at(0, 0, -5),
            guiPlane("IconPlane", pw * 0.5f, ph * 0.45f, 2).at(0, ph * 0.15f, -4.9f),
            guiTextRectangle("InformRect", pw - 0.3f, ph * 0.3f).at(0, -ph * 0.3f, -4.8f),
        };
        GuiMaterial icon;
        icon.name = "Icon";
        icon.effectSource = planeEffect;
        icon.priority = 2;
        inform.materials = {popupColour(flatEffect, "Darken", 0.02f, 0.02f, 0.05f, 1, 0),
                            popupColour(flatEffect, "Panel", 0.18f, 0.24f, 0.45f, 1, 1), icon};
        put("popup_inform" + suffix + ".qom", buildGuiModel(inform));
    }
    for (const bool portrait : {false, true})
        put(std::string("popup_sale") + (portrait ? "_p" : "") + ".qom",
            saleScreenModel(flatEffect, planeEffect, portrait));
    for (const bool portrait : {false, true}) {
        // The multi-offer window and its seven panel places: a row, or upright a grid of three
        // rows (corners, middles and the centre).
        GuiModelDescription multi;
        const float w = portrait ? 2.3f : 3.1f, h = portrait ? 3.1f : 1.9f;
        multi.root.children = {guiPlane("DarkenPlane", 4.0f, 4.0f, 0).at(0, 0, -6),
                               guiPlane("PanelPlane", w, h, 1).at(0, 0, -5)};
        for (int i = 0; i < 7; ++i) {
            static const float grid[7][2] = {{-0.58f, 0.78f},  {0, 0.78f},  {0.58f, 0.78f}, {0, 0},
                                             {-0.58f, -0.78f}, {0, -0.78f}, {0.58f, -0.78f}};
            const float x = portrait ? grid[i][0] : -1.2f + 0.4f * float(i), y = portrait ? grid[i][1] : 0.0f;
            multi.root.children.push_back(guiDummy("dummy_offer" + std::to_string(i + 1)).at(x, y, 0));
        }
        multi.materials = {popupColour(flatEffect, "Darken", 0.02f, 0.02f, 0.05f, 1, 0),
                           popupColour(flatEffect, "Panel", 0.18f, 0.24f, 0.45f, 1, 1)};
        put(std::string("popup_multi") + (portrait ? "_p" : "") + ".qom", buildGuiModel(multi));
    }
    GuiModelDescription offer;
    offer.root.children = {guiPlane("OfferPlane", 0.76f, 1.44f, 0).at(0, 0, -4.95f),
                           guiRectangle("OfferArea", 0.76f, 1.44f).at(0, 0, -4.95f),
                           guiPlane("OfferIcon", 0.66f, 0.66f, 1).at(0, 0.32f, -4.9f),
                           guiDummy("dummy_buy").at(0, -0.26f, 0),
                           guiDummy("dummy_trailer").at(0, -0.56f, 0)};
    GuiMaterial offerIcon;
    offerIcon.name = "Icon";
    offerIcon.effectSource = planeEffect;
    offerIcon.priority = 3;
    offer.materials = {popupColour(flatEffect, "Offer", 0.26f, 0.33f, 0.6f, 1, 2), offerIcon};
    put("popup_offer.qom", buildGuiModel(offer));
    put("popup_offer_button.qom", saleButtonModel(flatEffect, planeEffect, 0.66f, 0.24f, false, false));
    put("popup_offer_trailer.qom", saleButtonModel(flatEffect, planeEffect, 0.66f, 0.24f, true, true));
    put("popup_trailer_button.qom", saleButtonModel(flatEffect, planeEffect, 0.9f, 0.3f, true, true));
    put("popup_trailer_plain.qom", saleButtonModel(flatEffect, planeEffect, 0.9f, 0.3f, true, false));

    GuiModelDescription button;
    button.root.children = {guiPlane("Face", 0.9f, 0.3f, 0).at(0, 0, -4.7f),
                            guiRectangle("FaceArea", 0.9f, 0.3f).at(0, 0, -4.7f),
                            guiTextRectangle("CaptionRect", 0.8f, 0.2f).at(0, 0, -4.6f)};
    button.materials = {popupColour(flatEffect, "Face", 0.85f, 0.35f, 0.2f, 1, 4)};
    put("popup_button.qom", buildGuiModel(button));
    // In and out take 0.25 s at 30 frames a second; the bar's clip runs the whole second.
    put("popup_window.qoa", buildGuiAnimation({{"in", 0, 7.5f}, {"out", 7.5f, 15}}, 15));
    put("popup_darken.qoa", buildGuiAnimation({{"in", 0, 7.5f}, {"out", 7.5f, 15}}, 15));
    put("popup_bar.qoa", buildGuiAnimation({{"fill", 0, 30}}, 30));
    put("popup_button.qoa",
        buildGuiAnimation({{"in", 0, 3}, {"out", 3, 6}, {"default", 6, 9}, {"select", 9, 12}}, 12));
    return files;
}

// The movies of the product's popup layer.
inline const char* const kPopupScreenMovies[] = {
    "popup_background.cfg", "popup_background_p.cfg", "popup_inform.cfg",   "popup_inform_p.cfg",
    "popup_progress.cfg",   "popup_progress_p.cfg",   "popup_upsell.cfg",   "popup_upsell_p.cfg",
    "popup_offer.cfg",      "popup_offer_p.cfg",      "popup_packsale.cfg", "popup_packsale_p.cfg",
    "popup_multi.cfg",      "popup_multi_p.cfg"};

#ifdef QO_GUI_DATA
// The product's popup movies and their models and clips, written into the folder (no final slash).
inline void writePopupScreens(const std::string& folder) {
    auto read = [](const std::string& relative) {
        std::ifstream in(std::string(QO_GUI_DATA) + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto put = [&](const std::string& name, const std::string& bytes) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    };
    for (const char* movie : kPopupScreenMovies)
        put(movie, read(std::string("cfg/") + movie));
    for (const auto& [name, bytes] :
         popupScreenModels(read("effects/gui_flat.fx"), read("effects/gui_plane.fx")))
        put(name, std::string(bytes.begin(), bytes.end()));
}
#endif

} // namespace qotest
