#pragma once

// What the bundle store page knows of one bundle's prices: the single price of each of its
// tables found in the table list, the price of each of its store products, and the price
// template of the store ("USD%n": the currency before or after the amount). Prices are whole
// cents; a price is shown once every one of the bundle is known.

#include "Qo/Array.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class cBundlePrices {
public:
    struct sPrice {
        int32_t cents = 0;
        bool known = false;
    };
    enum { TemplateLength = 128 };

    // Unknown prices for that many tables and products; no template.
    void Reset(int tables, int products);
    void SetTablePrice(int index, int32_t cents);
    void SetProductPrice(int index, int32_t cents);
    // Taken only while none is known.
    void OfferTemplate(const Qo::PureUcs2& templ);

    // Every table and product price known, a template, at least one table and one product.
    bool IsComplete() const;
    // The tables' prices added up; the first product's price; their difference.
    int64_t FullPrice() const;
    int64_t BundlePrice() const;
    int64_t Saving() const { return FullPrice() - BundlePrice(); }
    // "-<percent>%" of the saving on the full price (integer, truncated); empty unless complete
    // with a full price above 0.
    void PercentText(Qo::StaticUcs2& out) const;
    // The amount put into the template.
    void PriceText(int64_t cents, Qo::StaticUcs2& out) const;

    // The amount of c whole cents: the whole part with thousands separators, then "." and two
    // digits unless the cents are 0.
    static void AmountText(int64_t cents, Qo::StaticUcs2& out);

    Qo::DynamicArray<sPrice> m_Tables;
    Qo::DynamicArray<sPrice> m_Products;
    Qo::EmbeddedUcs2<TemplateLength> m_Template;
};
