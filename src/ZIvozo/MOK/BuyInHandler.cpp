/*
 * Keeps one extra-ball offer per started game: OnGameStarted opens it and resets the purchase, and
 * the poll reports the end.
 */
#include "ZIvozo/MOK/BuyInHandler.h"

BuyInHandler::BuyInHandler() {
    GLInterface::Get()->RegisterComponentInterface(this);
}

BuyInHandler::~BuyInHandler() {
    GLInterface::Get()->UnregisterComponentInterface(this);
}

void BuyInHandler::OnGameStarted(int gameType, bool flag) {
    // The flag withdraws the offer even for type 0.
    m_enabled = gameType == 0 && !flag;
    m_extraBallPurchased = false;
    m_purchaseProcess = PlatformLib::RCOReference<PlatformLib::Process>();
}

bool BuyInHandler::IsPurchaseFinished() {
    // No process counts as finished, so a poll straight after StartPurchase can answer true.
    if (!m_purchaseProcess.Get())
        return true;
    if (m_purchaseProcess->GetState() != PlatformLib::eProcessState::Finished)
        return false;
    // Dropping the process sends later polls through the early return above.
    m_enabled = false;
    m_purchaseProcess = PlatformLib::RCOReference<PlatformLib::Process>();
    return true;
}

PlayTableBuyIn* BuyInHandler::Create() {
    return new BuyInHandler();
}

namespace {

// Every played table gets the store's offer; set before main, so no table is made without it.
struct InstallBuyIn {
    InstallBuyIn() { PlayTable::buyInFactory = &BuyInHandler::Create; }
} gInstallBuyIn;

} // namespace
