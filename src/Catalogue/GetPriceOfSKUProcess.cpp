/*
 * Answers price queries from a process-wide cache or, when that has no record, from the store
 * handler. On its ticks a query looks in the cache, waits until the handler is free, hands itself
 * over as the waiter and then waits for an answer or a timeout. The handler calls back into the
 * query, while a separate listener puts the store's products into the cache and the SKU-info list.
 * As the handler refers to the waiting query, the query must withdraw when it times out, is
 * cancelled or is destroyed.
 */
#include "Catalogue/GetPriceOfSKUProcess.h"

#include "App/StringTable.h"
#include "Catalogue/StoreSKUInfoHandler.h"
#include "Events/StoreEvents.h"
#include "Network/Net.h"

Qo::DynamicArray<cQPGetPriceOfSKUProcess::sProductInfo> cQPGetPriceOfSKUProcess::sCachedProductInformation;

namespace {

// The embedded string holds 64 units, so a longer template is cut: of 70 units the first 64
// remain.
void SetTemplate(Qo::EmbeddedUcs2<64>& to, const Qo::PureUcs2& from) {
    const int n = from.getLength() < 64 ? from.getLength() : 64;
    for (int i = 0; i < n; ++i)
        to.getBuffer()[i] = from.getUnits()[i];
    to.setLength(n);
}

// Text that cannot be converted becomes empty, so callers do not get a partly converted string.
Qo::Ucs2 Widen(const Qo::PureString& text) {
    Qo::Ucs2 wide;
    if (!wide.set(text.getText(), text.getLength()))
        wide.clear();
    return wide;
}

void OnStoreProduct(const Store::sPriceAnswer& answer) {
    const Qo::Ucs2 text = Widen(answer.priceText);
    const Qo::Ucs2 templ = Widen(answer.priceTemplate);
    // The answer carries a single price, so price and currency are passed twice and the second
    // pair copies the first.
    cQPGetPriceOfSKUProcess::AddToCachedSKUs(answer.sku, answer.price, answer.currency, text, answer.price,
                                             answer.currency, templ);
    cStoreSKUInfoHandler::Get().UpdateSKUInfo(answer.sku, templ, answer.price, answer.currency, answer.price,
                                              answer.currency);
}

} // namespace

void InstallPriceListener() {
    iOSAppStoreHandler::Get().SetProductListener(&OnStoreProduct);
}

// The placeholder texts stand until a cache record or a store answer replaces them. An empty SKU
// is kept out of the list that goes to the store.
cQPGetPriceOfSKUProcess::cQPGetPriceOfSKUProcess(const Qo::PureString& sku)
    : PlatformLib::Process(Qo::PureString("cQPGetPriceOfSKUProcess"), true), m_SKU(sku),
      m_PriceText(Widen(Qo::PureString("UNKNOWN"))), m_Currency("UNKNOWN"), m_PriceTemplate("???") {
    if (sku.getLength())
        m_SKUList.add(m_SKU);
}

PlatformLib::RCOReference<cQPGetPriceOfSKUProcess>
cQPGetPriceOfSKUProcess::Create(const Qo::PureString& sku) {
    // Repeated for each query, which merely sets the same function again; it ensures that the
    // listener is in place before the store is asked.
    InstallPriceListener();
    return PlatformLib::RCOReference<cQPGetPriceOfSKUProcess>(new cQPiOSGetPriceOfSKUProcess(sku));
}

// The linear search makes the first record win, so a changed price becomes visible only after
// ClearCache.
void cQPGetPriceOfSKUProcess::AddToCachedSKUs(const Qo::PureString& sku, float price,
                                              const Qo::PureString& currency, const Qo::PureUcs2& priceText,
                                              float secondPrice, const Qo::PureString& secondCurrency,
                                              const Qo::PureUcs2& priceTemplate) {
    for (int i = 0; i < sCachedProductInformation.count; ++i)
        if (sCachedProductInformation[i].sku == sku)
            return;
    sProductInfo info;
    info.sku = sku;
    info.priceText = priceText;
    info.price = price;
    info.currency = currency;
    info.secondPrice = secondPrice;
    info.secondCurrency = secondCurrency;
    SetTemplate(info.priceTemplate, priceTemplate);
    sCachedProductInformation.add(info);
}

void cQPGetPriceOfSKUProcess::ClearCache() {
    sCachedProductInformation.removeAll();
    cStoreSKUInfoHandler::Get().ForgetUnknown();
}

cQPiOSGetPriceOfSKUProcess::cQPiOSGetPriceOfSKUProcess(const Qo::PureString& sku)
    : cQPGetPriceOfSKUProcess(sku) {
    m_SecondPrice = 0.0f;
}

cQPiOSGetPriceOfSKUProcess::~cQPiOSGetPriceOfSKUProcess() {
    LeaveHandler();
}

// The destructor calls this too, so that the handler is not left with a destroyed query. The
// comparison keeps a query that is still waiting its turn from removing the one being served.
void cQPiOSGetPriceOfSKUProcess::LeaveHandler() {
    iOSAppStoreHandler& handler = iOSAppStoreHandler::Get();
    if (handler.GetSKUProcess() == this)
        handler.cleanSKUProcess();
}

bool cQPiOSGetPriceOfSKUProcess::OnWork(double dt) {
    switch (m_Step) {
    case kStepCache:
        // Assumes a miss; a hit in the loop overwrites this with kStepResult, and the event then
        // goes out on the next tick.
        m_Step = kStepWaitStore;
        for (int i = 0; i < sCachedProductInformation.count; ++i) {
            const sProductInfo& info = sCachedProductInformation[i];
            if (!(info.sku == m_SKU))
                continue;
            m_Price = info.price;
            m_Currency = info.currency;
            m_PriceText = info.priceText;
            m_PriceTemplate = info.priceTemplate;
            m_SecondPrice = info.secondPrice;
            if (m_PriceText.getLength() == 0 && StringTable::sInstance)
                m_PriceText = Qo::Ucs2(StringTable::sInstance->getData(Qo::ConstString("BUY")));
            m_Step = kStepResult;
            break;
        }
        return false;
    case kStepWaitStore: {
        iOSAppStoreHandler& handler = iOSAppStoreHandler::Get();
        // Without a store (no store address) there is nobody to ask: ended as offline.
        if (!net.IsInternet() || !iOSAppStoreHandler::HasStore()) {
            SetError(-1);
            m_Step = kStepFailed;
            return true;
        }
        // While the handler is busy with another query, this one stays in the same step and tries
        // again on the next tick. The timeout does not run yet, as m_TimeLeft is counted down only
        // in the next step.
        if (!handler.IsBusy()) {
            // Set first: a store that answers at once moves the query on from inside the call.
            m_Step = kStepWaitAnswer;
            handler.getAvailableProducts(this);
        }
        return false;
    }
    case kStepWaitAnswer:
        // m_TimeLeft starts at 5, so with a dt of 0.5 the tenth tick reaches zero and ends the
        // query with an error.
        m_TimeLeft = float(double(m_TimeLeft) - dt);
        if (m_TimeLeft <= 0.0f) {
            LeaveHandler();
            SetError(-1);
            return true;
        }
        return false;
    case kStepResult: {
        const Qo::Ucs2 currency = Widen(m_Currency);
        // The 8-bit currency rides along so the list's second currency copies the first.
        cGetSKUInfoSuccessEvent(m_SKU, m_Price, currency, m_SecondPrice, m_Currency, m_PriceTemplate)
            .Trigger();
        return true;
    }
    default:
        return true;
    }
}

bool cQPiOSGetPriceOfSKUProcess::OnCancel(double) {
    // Without this the handler would still hold the cancelled query as its waiter.
    LeaveHandler();
    return true;
}

// Called by the handler, possibly from inside getAvailableProducts. It only stores the values and
// sets the step; the success event is triggered by OnWork on a later tick.
void cQPiOSGetPriceOfSKUProcess::OnPriceAnswer(const Store::sPriceAnswer& answer) {
    m_NoProduct = answer.sku.getLength() == 0;
    m_Price = answer.price;
    m_SecondPrice = answer.price;
    m_Currency = answer.currency;
    m_PriceText = Widen(answer.priceText);
    // The store knows no such product: the buy button's own text stands for a price.
    if (m_NoProduct && StringTable::sInstance)
        m_PriceText = Qo::Ucs2(StringTable::sInstance->getData(Qo::ConstString("BUY")));
    SetTemplate(m_PriceTemplate, Widen(answer.priceTemplate));
    m_Step = kStepResult;
}
