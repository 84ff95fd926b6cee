/*
 * Holds one bundle's prices in slots that are filled one at a time, in whatever order they become
 * known, and turns them into text. Reset fixes the number of slots, so it has to come before the
 * setters, which ignore an index outside it. The sums count a slot not yet known as 0, so they
 * mean something only once IsComplete holds.
 */
#include "Catalogue/BundlePrices.h"

#include "App/Applet.h"

void cBundlePrices::Reset(int tables, int products) {
    m_Tables.removeAll();
    m_Products.removeAll();
    for (int i = 0; i < tables; ++i)
        m_Tables.add(sPrice());
    for (int i = 0; i < products; ++i)
        m_Products.add(sPrice());
    m_Template.setLength(0);
}

void cBundlePrices::SetTablePrice(int index, int32_t cents) {
    if (index >= 0 && index < m_Tables.count)
        m_Tables[index] = sPrice{cents, true};
}

void cBundlePrices::SetProductPrice(int index, int32_t cents) {
    if (index >= 0 && index < m_Products.count)
        m_Products[index] = sPrice{cents, true};
}

void cBundlePrices::OfferTemplate(const Qo::PureUcs2& templ) {
    if (m_Template.getLength() > 0)
        return;
    // An empty template leaves the length at 0, so a later offer can still be taken. A longer one
    // is cut at TemplateLength units.
    const int n = templ.getLength() < TemplateLength ? templ.getLength() : TemplateLength;
    for (int i = 0; i < n; ++i)
        m_Template.getBuffer()[i] = templ.getUnits()[i];
    m_Template.setLength(n);
}

bool cBundlePrices::IsComplete() const {
    if (m_Tables.count == 0 || m_Products.count == 0 || m_Template.getLength() == 0)
        return false;
    for (const sPrice& p : m_Tables)
        if (!p.known)
            return false;
    for (const sPrice& p : m_Products)
        if (!p.known)
            return false;
    return true;
}

int64_t cBundlePrices::FullPrice() const {
    int64_t sum = 0;
    for (const sPrice& p : m_Tables)
        sum += p.cents;
    return sum;
}

int64_t cBundlePrices::BundlePrice() const {
    return m_Products.count > 0 ? m_Products[0].cents : 0;
}

void cBundlePrices::PercentText(Qo::StaticUcs2& out) const {
    out.setLength(0);
    const int64_t sum = FullPrice();
    if (!IsComplete() || sum <= 0)
        return;
    // Tables at 299 + 299 + 299 = 897 and a bundle at 499 save 398; 39800 / 897 truncates to 44,
    // giving "-44%".
    const long long percent = (long long)((sum - BundlePrice()) * 100 / sum);
    out.format(Qo::PureString("-%n%%"), percent);
}

void cBundlePrices::AmountText(int64_t cents, Qo::StaticUcs2& out) {
    Qo::EmbeddedUcs2<64> whole;
    Qo::StaticUcs2 wholeOut(whole.getBuffer(), whole.getCapacity());
    getScoreString((long long)(cents / 100), wholeOut);
    const int rest = int(cents % 100);
    if (rest < 1) {
        out.format(Qo::PureString("%n"), Qo::PureUcs2(wholeOut));
        return;
    }
    Qo::EmbeddedUcs2<4> digits;
    // Tens and units are written apart to keep a leading zero: 1205 cents give whole 12 and rest
    // 5, so "12.05", while 1200 gives just "12".
    digits.format(Qo::PureString("%n%n"), rest / 10, rest % 10);
    out.format(Qo::PureString("%n.%n"), Qo::PureUcs2(wholeOut), digits.getPureUcs2());
}

void cBundlePrices::PriceText(int64_t cents, Qo::StaticUcs2& out) const {
    Qo::EmbeddedUcs2<64> amount;
    Qo::StaticUcs2 amountOut(amount.getBuffer(), amount.getCapacity());
    AmountText(cents, amountOut);
    // The template itself is the format string: "USD%n" with 499 cents gives "USD4.99".
    out.format(m_Template.getPureUcs2(), Qo::PureUcs2(amountOut));
}
