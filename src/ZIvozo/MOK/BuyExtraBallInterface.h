#pragma once

// The store's offer of an extra ball at game over, registered with the host interface by the
// store. The table asks it whether an offer is possible, starts it and polls it every frame
// until it has finished.

#include "ZIvozo/Common/Core/GLInterface.h"

class BuyExtraBallInterface : public GLComponentInterface {
public:
    static const char* GetComponentInterfaceName() { return "BuyExtraBallInterface"; }
    GLStr GetComponentInterfaceType() override { return GLStr::Ref("BuyExtraBallInterface"); }
    virtual bool Enabled() = 0;
    virtual void StartPurchase() = 0;
    virtual bool IsPurchaseFinished() = 0;
    // Trusted as given: checking a purchase is the store's job.
    virtual bool IsExtraBallPurchased() = 0;
};
