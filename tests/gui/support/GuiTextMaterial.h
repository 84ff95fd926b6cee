#pragma once

// The product's text material ("GuiText" on data/gui/effects/gui_text.fx) as the tests' models
// carry it: an outline colour and no drop shadow.

#include "gui/support/GuiData.h"
#include "writers/GuiModelBuilder.h"

#include <string>

namespace qotest {

inline GuiMaterial guiTextMaterial(float outline = 0.0f, const std::string& name = "GuiText") {
    GuiMaterial text;
    text.name = name;
    text.effectSource = readGuiDataFile("effects/gui_text.fx");
    text.parameters = {floatsParameter("outlineColor", 2, {outline, outline, outline, 1}),
                       floatsParameter("dropshadowOffsetX", 1, {0}),
                       floatsParameter("dropshadowOffsetY", 1, {0})};
    return text;
}

} // namespace qotest
