// The bundle store page's prices: sums, the saving, its percent and the texts in the store's
// template, and when a bundle's prices count as known.

#include "Catalogue/BundlePrices.h"

#include <gtest/gtest.h>

#include <string>

namespace onlinetest {
namespace {

// Narrows each 16-bit unit to one char, which is lossless for the ASCII texts compared here; a
// currency sign beyond that range would be garbled.
std::string text(const Qo::PureUcs2& s) {
    std::string out;
    for (int i = 0; i < s.getLength(); ++i)
        out += char(s.getUnits()[i]);
    return out;
}

// Members are initialised in declaration order, so buffer must stay above out, which takes its
// address and capacity.
struct Texts {
    Qo::EmbeddedUcs2<128> buffer;
    Qo::StaticUcs2 out{buffer.getBuffer(), buffer.getCapacity()};
};

TEST(BundlePrices, TheSumTheBundlePriceAndTheSavingGoIntoTheTemplate) {
    cBundlePrices prices;
    prices.Reset(2, 1);
    prices.OfferTemplate(Qo::PureUcs2(Qo::EmbeddedUcs2<8>("USD%n")));
    prices.OfferTemplate(Qo::PureUcs2(Qo::EmbeddedUcs2<8>("%nEUR"))); // the first one stays
    prices.SetTablePrice(0, 299);
    EXPECT_FALSE(prices.IsComplete());
    prices.SetTablePrice(1, 399);
    // Both table prices are in, but the price of the bundle's own product is still missing.
    EXPECT_FALSE(prices.IsComplete());
    prices.SetProductPrice(0, 499);
    ASSERT_TRUE(prices.IsComplete());
    Texts full, bundle, saving, percent;
    prices.PriceText(prices.FullPrice(), full.out);
    prices.PriceText(prices.BundlePrice(), bundle.out);
    prices.PriceText(prices.Saving(), saving.out);
    prices.PercentText(percent.out);
    EXPECT_EQ(text(full.out), "USD6.98");
    EXPECT_EQ(text(bundle.out), "USD4.99");
    EXPECT_EQ(text(saving.out), "USD1.99");
    EXPECT_EQ(text(percent.out), "-28%") << "(698 - 499) * 100 / 698, truncated";

    // Whole amounts drop their cents (500 gives USD5), thousands get a comma (100001 gives
    // USD1,000.01), and amounts below one keep a leading zero (7 gives USD0.07).
    struct Case {
        long long cents;
        const char* shown;
    } cases[] = {
        {500, "USD5"}, {123456, "USD1,234.56"}, {7, "USD0.07"}, {100001, "USD1,000.01"}, {0, "USD0"}};
    for (const Case& c : cases) {
        Texts t;
        prices.PriceText(c.cents, t.out);
        EXPECT_EQ(text(t.out), c.shown) << c.cents;
    }
}

TEST(BundlePrices, ABundleWithoutProductOrTablesNeverCompletes) {
    cBundlePrices prices;
    Texts percent;
    // The first pass has one product and no tables, the second two tables and no product; the
    // prices set below cannot make up for either gap.
    for (int tables : {0, 2}) {
        prices.Reset(tables, tables ? 0 : 1);
        prices.OfferTemplate(Qo::PureUcs2(Qo::EmbeddedUcs2<8>("USD%n")));
        prices.SetTablePrice(0, 100);
        prices.SetTablePrice(1, 100);
        prices.SetProductPrice(0, 100);
        EXPECT_FALSE(prices.IsComplete()) << tables;
        prices.PercentText(percent.out);
        EXPECT_EQ(percent.out.getLength(), 0);
    }
    // Reset also forgets the template offered in the loop, so complete sums alone are not enough
    // here.
    prices.Reset(1, 1);
    prices.SetTablePrice(0, 100);
    prices.SetProductPrice(0, 50);
    EXPECT_FALSE(prices.IsComplete()) << "no template yet";
}

} // namespace
} // namespace onlinetest
