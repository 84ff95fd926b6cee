#pragma once

// What the screen layer and the base menu screen ask of subsystems not built yet, through one
// narrow seam: the player's online state and the applet's pause flag, the main-menu flow object
// a table leaves for, the telemetry exit-session event, the info-pane layers, the running table's
// boosters and the running table's pause-menu object. Offline defaults: the player is offline,
// the applet runs, a real main-menu flow object, no info panes, and the GUI frame's pause-menu
// object of the running table (none outside a table).
// Also the hand-over interface of the "LoadingScreen" handler.

#include "Qo/String.h"

class GameFlowObject;
class cKELAutoNavCandidates;

class cScreenServices {
public:
    virtual ~cScreenServices() {}
    virtual bool IsUserOnline() { return false; }
    // The applet's pause flag (it also pauses a running table).
    virtual bool IsAppletPaused() { return false; }
    // A new main-menu flow object that builds its own menu object (not a first start).
    virtual GameFlowObject* CreateMainMenuFlowObject();
    // The telemetry event of the player leaving a table for the main menu.
    virtual void TriggerExitSession() {}
    // The info-pane layers ("InfoPane", "GroupInfoPane"); a missing layer is skipped.
    virtual void ActivateInfoPane(const Qo::PureString& layer) { (void)layer; }
    virtual void DeactivateInfoPane(const Qo::PureString& layer) { (void)layer; }
    // The active external navigation nodes of the "InfoPane" layer.
    virtual void AddInfoPaneNavNodes(cKELAutoNavCandidates& candidates) { (void)candidates; }
    // The running table has an active booster (the table's own answer by default).
    virtual bool HasActiveBooster();
    // Sends the collected metric statistics now.
    virtual void FlushMetrics() {}
    // The running table's pause-menu object (the GUI frame's; nothing outside a table).
    virtual void ClosePauseMenu();
    virtual void ShowTableUnderMenu(bool show);
    virtual void SetTableViewport(int x, int y, int width, int height);
    virtual void ResetTableViewport();
    // Requests the flow change to that object (the game flow owns it from then on).
    virtual void ChangeFlowTo(GameFlowObject* object);
};

// The installed services; the offline defaults while none (or null) is installed.
cScreenServices& GetScreenServices();
void SetScreenServices(cScreenServices* services);

// The handler of a layer's "LoadingScreen" screen: it takes the flow object to change to (and owns
// it from then on) and performs the flow change.
class cLoadingScreenInterface {
public:
    virtual ~cLoadingScreenInterface() {}
    virtual void SetGFObject(GameFlowObject* object) = 0;
};
