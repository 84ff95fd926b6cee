/*
 * Empty bodies take the flows' store events and drop them, so raising one has no effect and needs
 * no set-up.
 */
#include "Catalogue/StoreFlowEvents.h"

namespace StoreFlowEvents {

void PurchaseStarted(const Qo::PureString&, uint16_t, bool) {}
void PurchaseSucceeded(const Qo::PureString&, uint16_t, bool) {}
void PurchaseCancelled(const Qo::PureString&, uint16_t, bool) {}
void PurchaseFailed(const Qo::PureString&, uint16_t, int, bool) {}
void TableBought(int) {}
void BundleBought(const Qo::PureString&, const Qo::PureString&) {}

} // namespace StoreFlowEvents
