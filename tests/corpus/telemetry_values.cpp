// Seeds for fuzz/telemetry_values.cpp: the first byte picks the form (0 to 3 a configuration
// text for an integer, float, bool or text parameter; 4 to 7 a persisted parameter; 8 to 11 a
// persisted state, 10 and 11 also as a text and a bool collection), the second the user number
// (and, for parameters, the file version 9 + byte % 3). The texts are the rules of the value
// table and the edges of the rules.

#include "corpus/Corpus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void be(Bytes& b, uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}

void text(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

Bytes seed(uint8_t form, uint8_t second, const Bytes& rest) {
    Bytes b{form, second};
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

Bytes rule(uint8_t form, const std::string& s) {
    Bytes b;
    text(b, s);
    return seed(form, 1, b);
}

qotest::CorpusGenerator seeds("telemetry_values", [](const std::string& dir) {
    qotest::writeSeed(dir, "int_range", rule(0, "$RandomRange(-50,50,3)"));
    qotest::writeSeed(dir, "int_hex", rule(0, "0x10"));
    qotest::writeSeed(dir, "float_range", rule(1, "$RandomRange(0.25,100.0,10)"));
    qotest::writeSeed(dir, "bool_list", rule(2, "$RandomList(yes,no,maybe)"));
    qotest::writeSeed(dir, "text_list", rule(3, "$RandomList('x,y',z,w,v)"));
    qotest::writeSeed(dir, "text_range_quoted", rule(3, "$RandomRange(\"a\",\"b\",2)"));
    qotest::writeSeed(dir, "range_too_many", rule(0, "$RandomRange(1,10,10001)"));

    // Parameters: tag, value, then the text by version (9 none, 10 one-byte, 11 two-byte length).
    Bytes intValue{0};
    be(intValue, 16, 8);
    Bytes v11 = intValue;
    be(v11, 4, 2);
    text(v11, "0x10");
    qotest::writeSeed(dir, "int_parameter_v11", seed(4, 2, v11));
    Bytes v10 = intValue;
    v10.push_back(2);
    text(v10, "16");
    qotest::writeSeed(dir, "int_parameter_v10", seed(4, 1, v10));
    qotest::writeSeed(dir, "int_parameter_v9", seed(4, 0, intValue));
    qotest::writeSeed(dir, "float_parameter",
                      seed(5, 2, {1, 0xBF, 0xA0, 0, 0, 0, 5, '-', '1', '.', '2', '5'}));
    qotest::writeSeed(dir, "bool_parameter", seed(6, 2, {3, 1, 0, 3, 'y', 'e', 's'}));
    Bytes str{4};
    be(str, 4, 2);
    text(str, "only");
    be(str, 17, 2);
    text(str, "$RandomList(only)");
    qotest::writeSeed(dir, "text_parameter", seed(7, 2, str));

    // States and collections.
    Bytes intState{0};
    be(intState, uint64_t(-2), 8);
    qotest::writeSeed(dir, "int_state", seed(8, 0, intState));
    qotest::writeSeed(dir, "float_state", seed(9, 0, {1, 0x3F, 0, 0, 0}));
    Bytes texts;
    be(texts, 2, 2);
    be(texts, 3, 4);
    texts.push_back(4);
    be(texts, 1, 2);
    text(texts, "a");
    be(texts, 0xFFFFFFFF, 4);
    texts.push_back(4);
    be(texts, 0, 2);
    qotest::writeSeed(dir, "text_collection", seed(10, 0, texts));
    Bytes flags;
    be(flags, 1, 2);
    be(flags, 0x01020304, 4);
    flags.push_back(3);
    flags.push_back(1);
    qotest::writeSeed(dir, "bool_collection", seed(11, 0, flags));
    Bytes huge;
    be(huge, 0xFFFF, 2);
    qotest::writeSeed(dir, "collection_count_beyond_data", seed(11, 0, huge));
});

} // namespace
