#pragma once

// A picture the GUI preloaded, found by its name under the host's graphics path.

#include "GUI/GUI.h"
#include "GUI/GUIQOTexture.h"
#include "Qo/String.h"

namespace KELWidgets {

// The preloaded GUI texture of that name under the host's graphics path, once it has loaded; null
// otherwise.
inline cGUIQOTexture* PreloadedTexture(const Qo::PureString& name) {
    const Qo::PureString gfx =
        GUI::gGUI.m_Host != nullptr ? GUI::gGUI.m_Host->GetGFxPath() : Qo::PureString();
    Qo::EmbeddedString<256> path;
    path.format(Qo::PureString("%n%n"), gfx, name);
    cGUIQOTexture* texture = GUI::gGUI.m_GraphicsLib.GetPreloadedTextureByName(path.getPureString());
    return texture != nullptr && texture->IsLoaded() ? texture : nullptr;
}

} // namespace KELWidgets
