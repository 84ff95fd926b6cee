#pragma once

// The kit bundle icon the bundle page's carousel places on its anchor spaces: its area, picture,
// name and percent texts, and a 30-frame "distance" clip; the page's price display started as
// when the store's last price of the selection came.

#include "Catalogue/BundleLayer.h"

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

// Tables at 2.99 and 3.99 and the bundle at 4.99, put into the template (at most 7 units).
inline void ShowKnownPrices(cBundleLayerHandler& handler, const char* priceTemplate) {
    handler.m_Prices.Reset(2, 1);
    handler.m_Prices.SetTablePrice(0, 299);
    handler.m_Prices.SetTablePrice(1, 399);
    handler.m_Prices.SetProductPrice(0, 499);
    handler.m_Prices.OfferTemplate(Qo::EmbeddedUcs2<8>(priceTemplate));
    handler.m_PricesShown = true;
    handler.m_PageState = cBundleLayerHandler::Page_ShowingPrices;
    handler.m_PriceDisplayFrames = cBundleLayerHandler::kPriceDisplayFrames;
}

} // namespace onlinetest
