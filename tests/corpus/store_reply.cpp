/*
 * Writes sample store replies as seeds: three in JSON and one in plain text lines.
 */
#include "corpus/Corpus.h"

#include <string>
#include <vector>

namespace {

void seeds(const std::string& directory) {
    const std::vector<std::string> texts = {
        R"({"products":[{"id":"table.a","title":"Table \"A\"","price":0.99,"currency":"USD","symbol":"$",)"
        R"("symbolFirst":true,"decimals":2},{"id":"table.b","price":120,"currency":"JPY","symbol":"\u00a5",)"
        R"("decimals":0},{"id":"table.c","price":0.99,"currency":"EUR","symbol":"E","symbolFirst":false,)"
        R"("decimalMark":","}]})",
        R"({"transactions":[{"id":"tx1","product":"table.a","account":"u1","time":1700000000,"state":1,)"
        R"("signature":"0a1b"},{"id":"tx2","product":"table.b","state":2}]})",
        R"({"valid":true})",
        "entitlements 1\ntx1 table.a u1 1700000000\ntx2 table.b u1 1700000100\n",
    };
    for (size_t i = 0; i < texts.size(); ++i)
        qotest::writeSeed(directory, "seed" + std::to_string(i),
                          std::vector<uint8_t>(texts[i].begin(), texts[i].end()));
}

qotest::CorpusGenerator generator("store_reply", seeds);

} // namespace
