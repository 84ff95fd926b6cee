// Untrusted bytes as a store server's reply (products, transactions, a validation) and as the
// entitlement file read at start-up.

#include "Catalogue/StoreService.h"

#include <initializer_list>
#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int n = int(size);
    Store::sReplyRecord top;
    Qo::DynamicArray<Store::sReplyRecord> items;
    for (const char* key : {"products", "transactions"}) {
        if (!Store::ReadReply(bytes, n, key, top, items))
            continue;
        fuzzReached();
        for (int i = 0; i < items.count; ++i) {
            Store::sProduct product;
            if (Store::ProductFromRecord(items[i], product) &&
                Store::FormatPriceText(product).getLength() > 200)
                __builtin_trap(); // a price text stays short: bounded price and decimals
            Store::sTransaction transaction;
            if (Store::TransactionFromRecord(items[i], transaction) &&
                (transaction.state < 0 || transaction.state > 4))
                __builtin_trap();
        }
    }
    Qo::DynamicArray<Store::sEntitlement> entries;
    if (Store::ReadEntitlements(bytes, n, entries)) {
        fuzzReached();
        // What was read writes back to the same bytes.
        const Qo::String again = Store::WriteEntitlements(entries);
        Qo::DynamicArray<Store::sEntitlement> reread;
        if (!Store::ReadEntitlements(again.getText(), again.getLength(), reread) ||
            reread.count != entries.count)
            __builtin_trap();
    }
    return 0;
}
