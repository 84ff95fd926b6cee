#pragma once

// The store's extra-ball offer: one offer per game of type 0, reported finished and not bought
// at once, so the game over goes ahead a frame later. No purchase is started. Made by the
// running table (one per played table), registered with the host interface while it lives.

#include "PlatformLib/Process.h"
#include "Table/PlayTable.h"
#include "ZIvozo/MOK/BuyExtraBallInterface.h"

class BuyInHandler : public BuyExtraBallInterface, public PlayTableBuyIn {
public:
    BuyInHandler();
    ~BuyInHandler() override;

    void OnGameStarted(int gameType, bool flag) override;
    bool Enabled() override { return m_enabled; }
    void StartPurchase() override { m_enabled = false; }
    bool IsPurchaseFinished() override;
    bool IsExtraBallPurchased() override { return m_extraBallPurchased; }

    // Makes the running table's handler (installed as PlayTable's factory at start-up).
    static PlayTableBuyIn* Create();

private:
    PlatformLib::RCOReference<PlatformLib::Process> m_purchaseProcess;
    bool m_enabled = false;
    bool m_extraBallPurchased = false;
};
