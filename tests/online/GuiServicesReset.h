#pragma once

// Puts the game GUI's own defaults back for every service installOnlineServices installs, so
// no test leaves the online answers behind for the next.

#include "KEL_GUI/Components/CollectionServices.h"
#include "KEL_GUI/Components/MenuServices.h"
#include "KEL_GUI/KELMenuObject.h"
#include "KEL_GUI/Layers/AchievementLayers.h"
#include "KEL_GUI/Layers/InGameGUILayer.h"
#include "KEL_GUI/Screens/CollectionScreen.h"
#include "KEL_GUI/Screens/MenuScreen.h"
#include "KEL_GUI/Screens/ResultServices.h"
#include "KEL_GUI/Screens/ScreenServices.h"

namespace onlinetest {

inline void resetGuiServices() {
    SetResultServices(nullptr);
    SetScreenServices(nullptr);
    SetCollectionScreenServices(nullptr);
    SetMenuServices(nullptr);
    SetCollectionServices(nullptr);
    SetMenuScreenServices(nullptr);
    SetInGameServices(nullptr);
    SetAchievementLayerServices(nullptr);
    SetKELContextTextures(nullptr);
}

} // namespace onlinetest
