/*
 * Searches the popup layers among the GUI's layers and stops at the first one that has the named
 * screen.
 */
#include "KEL_GUI/Screens/PushPopupScreens.h"

#include "GUI/GUI.h"

bool PopupScreenAvailable(const Qo::PureString& screen) {
    for (int i = 0; i < GUI::gGUI.m_Layers.getCount(); ++i)
        if (auto* layer = dynamic_cast<cGUIPopupScreenLayer*>(GUI::gGUI.m_Layers[i].get()))
            if (layer->FindScreenByName(screen) >= 0)
                return true;
    return false;
}
