/*
 * Keeps a list of SKU records and fills in their prices with one query at a time. GetSKUInfo adds
 * a missing SKU and sets mCheckNeeded; OnWork then starts a query for the first record that has
 * neither a query result nor the unknown mark, and OnPriceArrived stores the answer and triggers
 * mSKUInfoUpdatedEvent. mCheckNeeded stays set while queries run and is cleared only when a scan
 * finds nothing left to ask.
 */
#include "Catalogue/StoreSKUInfoHandler.h"

#include "Catalogue/GetPriceOfSKUProcess.h"
#include "Events/StoreEvents.h"
#include "Network/Net.h"

#include <cmath>

namespace {

bool IsNoProductTemplate(const Qo::PureUcs2& templ) {
    static const unsigned short marker[] = {'?', '?', '?'};
    return templ.getLength() == 3 && templ.getUnits()[0] == marker[0] && templ.getUnits()[1] == marker[1] &&
           templ.getUnits()[2] == marker[2];
}

} // namespace

cStoreSKUInfoHandler& cStoreSKUInfoHandler::Get() {
    // Never destroyed: screens and events may ask until the very end of the run.
    static PlatformLib::RCOReference<cStoreSKUInfoHandler>* list =
        new PlatformLib::RCOReference<cStoreSKUInfoHandler>(new cStoreSKUInfoHandler());
    // It runs for the rest of the run, even after the process manager was emptied.
    (*list)->Register();
    return **list;
}

cStoreSKUInfoHandler::cStoreSKUInfoHandler()
    : PlatformLib::Process(Qo::PureString("cStoreSKUInfoHandler"), true) {
    mRecords.reserve(64);
    mPriceArrived.Register(
        cGetSKUInfoSuccessEvent::s_ClassRTI.GetEvent(),
        Qo::Delegate<void(cObjectPtr)>::create<cStoreSKUInfoHandler, &cStoreSKUInfoHandler::OnPriceArrived>(
            *this));
}

// Linear search; a new SKU goes to the end, which keeps the order of first request that OnWork
// follows. The reference points into mRecords, so don't hold it while records are added or
// removed. It does not set mCheckNeeded; callers that want a query do that.
sStoreSKUInfo& cStoreSKUInfoHandler::FindOrAdd(const Qo::PureString& sku) {
    for (int i = 0; i < mRecords.count; ++i)
        if (mRecords[i].sku == sku)
            return mRecords[i];
    sStoreSKUInfo info;
    info.sku = sku;
    mRecords.add(info);
    return mRecords[mRecords.count - 1];
}

const sStoreSKUInfo& cStoreSKUInfoHandler::GetSKUInfo(const Qo::PureString& sku) {
    const int before = mRecords.count;
    const sStoreSKUInfo& info = FindOrAdd(sku);
    if (mRecords.count != before)
        mCheckNeeded = true;
    return info;
}

void cStoreSKUInfoHandler::UpdateSKUInfo(const Qo::PureString& sku, const Qo::PureUcs2& priceText,
                                         float price, const Qo::PureString& currency, float secondPrice,
                                         const Qo::PureString& secondCurrency) {
    sStoreSKUInfo& info = FindOrAdd(sku);
    // Assigned, not or-ed: 4 or 16 becomes 8, so GetPriceInCents returns false for this SKU until
    // a query result sets 4 again.
    info.flags = sStoreSKUInfo::kFromProducts;
    info.priceText = priceText;
    info.price = price;
    info.currency = currency;
    info.secondPrice = secondPrice;
    info.secondCurrency = secondCurrency;
}

// mPriceArrived stays registered, so a price event that arrives later puts its SKU back on the
// list.
void cStoreSKUInfoHandler::RemoveAll() {
    mRecords.removeAll();
    mCheckNeeded = false;
    mQuery = PlatformLib::RCOReference<cQPGetPriceOfSKUProcess>();
}

void cStoreSKUInfoHandler::ForgetUnknown() {
    for (int i = 0; i < mRecords.count; ++i)
        if (mRecords[i].flags & sStoreSKUInfo::kUnknown) {
            mRecords[i].flags &= ~sStoreSKUInfo::kUnknown;
            mCheckNeeded = true;
        }
}

bool cStoreSKUInfoHandler::GetPriceInCents(const Qo::PureString& sku, long long& cents) {
    const sStoreSKUInfo& info = GetSKUInfo(sku);
    if (!(info.flags & sStoreSKUInfo::kFromQuery))
        return false;
    // Rounded because a float price can lie just below its decimal value: 19.99f times 100 is
    // about 1998.99998, which truncation would make 1998 and rounding makes 1999.
    cents = std::llround(double(info.price) * 100.0);
    return true;
}

bool cStoreSKUInfoHandler::OnWork(double) {
    if (mQuery) {
        const PlatformLib::eProcessState state = mQuery->GetState();
        if (state == PlatformLib::eProcessState::Finished || state == PlatformLib::eProcessState::Stopped) {
            // The record of a failed query still has neither flag 4 nor 16, so the scan below
            // picks it again.
            if (mQuery->HasError() || mQuery->IsCancelled())
                mCheckNeeded = true;
            mQuery = PlatformLib::RCOReference<cQPGetPriceOfSKUProcess>();
        }
    }
    // Offline or without a store: the records wait, nothing is asked.
    if (!mCheckNeeded || mQuery || !net.IsInternet() || !iOSAppStoreHandler::HasStore())
        return false;
    for (int i = 0; i < mRecords.count; ++i) {
        const unsigned short flags = mRecords[i].flags;
        // A record with only flag 8 is still queried: 8 & (4 | 16) is 0.
        if (flags & (sStoreSKUInfo::kFromQuery | sStoreSKUInfo::kUnknown))
            continue;
        mQuery = cQPGetPriceOfSKUProcess::Create(mRecords[i].sku);
        return false;
    }
    mCheckNeeded = false;
    return false;
}

void cStoreSKUInfoHandler::OnPriceArrived(cObjectPtr event) {
    const cGetSKUInfoSuccessEvent& e = *static_cast<const cGetSKUInfoSuccessEvent*>(event.object);
    if (e.m_SKU.getLength() == 0)
        return;
    sStoreSKUInfo& info = FindOrAdd(e.m_SKU);
    if (IsNoProductTemplate(e.m_PriceTemplate)) {
        // Not a price of 0: unknown until the cache is cleared, so it is not asked again and again.
        info.flags |= sStoreSKUInfo::kUnknown;
        // Flags 12 become 16 here. The old price and text stay in the record, so readers must look
        // at the flags first.
        info.flags &= ~(sStoreSKUInfo::kFromQuery | sStoreSKUInfo::kFromProducts);
    } else {
        info.flags |= sStoreSKUInfo::kFromQuery;
        info.price = e.m_Price;
        info.priceText = e.m_PriceTemplate.getPureUcs2();
        info.currency = e.m_Currency;
        info.secondPrice = e.m_SecondPrice;
        info.secondCurrency = e.m_Currency;
    }
    // Copied because a listener may call GetSKUInfo for a new SKU, and the growing list could
    // leave info dangling. The flags are passed by value.
    const Qo::String sku = info.sku;
    mSKUInfoUpdatedEvent.Trigger(sku, info.flags);
}
