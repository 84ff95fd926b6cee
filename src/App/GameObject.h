#pragma once

// The game object: the shell's hook class, called at fixed moments of the program's life,
// which wires the online services, achievements, the result screen and the store's price
// requests together; and the glue between the shell and the menus' skin handler. The online,
// store and GUI pieces are reached through the shell's seams.

#include "Qo/String.h"

class TableInfo;
namespace Qo::Fp {
class Model;
}

class cKELGame {
public:
    // The edition's game object (a cVNGame); the caller keeps it.
    static cKELGame* Create();

    virtual ~cKELGame() {}
    virtual void Init();
    virtual void Destroy() {}
    virtual void InitGameConfig() {}
    virtual void OnGameDataLoaded();
    virtual void OnStartupFinished();
    virtual void OnSingleGameEnd(TableInfo* info, long long score, long long bestOneMinute,
                                 long long scoreSpeed, int mode);
    virtual void OnGameFlowDestroyed() {}
    virtual void OnPlatformlibStopped();

    void OnGameServerLoginChanged(int state);
    void OnMainMenuRootScreen(bool opened);

    // The store prices are asked once per run.
    static bool sPricesRequested;
};

class cVNGame : public cKELGame {
public:
    ~cVNGame() override {}
    void Init() override;
};

void guiSkinInitialize();
void guiSkinUpdateMaterials(Qo::Fp::Model* model);
void guiSkinProcess(float dt);
bool isGuiSkinChangePrepared();
// Selects the skin of a table-list entry (-1: none); a base table's active skin variant
// stands for it; -1 when there is no such entry or variant.
void ActivateGUISkinByIndex(int index);
void ActivateGUISkin(int contextId);
// Starts loading the skin of that table (selected the same way) when needed.
void RefreshGUISkin(int contextId);
