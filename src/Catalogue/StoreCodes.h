#pragma once

// The error codes the store flows (table purchase, restore, bundle purchase) end with, as their
// process error. The download's own codes (-10 to -13) pass through unchanged.

namespace Store {

enum eFlowCode {
    // A price query found no connection or no answer; the purchase goes on without the price.
    kFlowPriceUnknown = -1,
    // The player cancelled the wait box, or the store declined or failed the payment.
    kFlowCancelled = -3,
    // The player gave up signing in.
    kFlowSignInGivenUp = -4,
    kFlowNoInternet = -6,
    // Signing in failed; the sign-in flow showed its own message.
    kFlowSignInFailed = -7,
    // A missing table, offer, product or child process, or another box was cancelled.
    kFlowUnexpected = -8,
    // No store is configured (an empty store address): nothing can be bought.
    kFlowStoreUnavailable = -9,
};

} // namespace Store
