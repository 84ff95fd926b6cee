#pragma once

// The store events the purchase flows raise: a payment's start and its end (success,
// cancellation, failure), tied together by the purchase number, and the bought table or bundle.

#include "Qo/String.h"

#include <stdint.h>

namespace StoreFlowEvents {

void PurchaseStarted(const Qo::PureString& sku, uint16_t number, bool tableFlag);
void PurchaseSucceeded(const Qo::PureString& sku, uint16_t number, bool tableFlag);
void PurchaseCancelled(const Qo::PureString& sku, uint16_t number, bool tableFlag);
void PurchaseFailed(const Qo::PureString& sku, uint16_t number, int error, bool tableFlag);
void TableBought(int contextId);
void BundleBought(const Qo::PureString& bundleName, const Qo::PureString& sku);

} // namespace StoreFlowEvents
