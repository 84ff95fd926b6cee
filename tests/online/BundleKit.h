#pragma once

// The kit bundle icon the bundle page's carousel places on its anchor spaces: its area, picture,
// name and percent texts, and a 30-frame "distance" clip.

#include "kelgui/support/WidgetRig.h"

#include <string>
#include <utility>
#include <vector>

namespace onlinetest {

inline std::vector<std::pair<std::string, qotest::Bytes>> bundleIconFiles() {
    using namespace qotest;
    GuiModelDescription icon;
    icon.root.children = {guiRectangle("AreaRect", 1, 1), guiPlane("IconPlane", 0.8f, 0.8f),
                          guiPlane("NameBGPlane", 0.9f, 0.2f), guiTextRectangle("NameRect", 0.9f, 0.2f),
                          guiTextRectangle("PercentRect", 0.5f, 0.2f)};
    icon.materials = {movieMaterial("M")};
    return {{"bundle_icon.qom", buildGuiModel(icon)},
            {"bundle_icon.qoa", buildGuiAnimation({{"distance", 0, 30}}, 30)}};
}

} // namespace onlinetest
