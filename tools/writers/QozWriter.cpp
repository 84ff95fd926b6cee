/*
 * Encodes data into block streams for tests and keeps beside each stream the bytes a reader should
 * get from it. Input is first parsed into literal and match tokens, then one of the encoders packs
 * the tokens, and the stream writer frames the result with a kind byte, lengths and optional
 * checks. The writer carries state from block to block: the recent output that ring kinds can
 * refer to, and the position in the base that spans count from. Blocks therefore have to be
 * written in output order. The Huffman, bit and run-length helpers are shared by the two
 * Huffman-coded formats, which differ in how they assign codes.
 */
#include "QozWriter.h"

#include "Qo/Hash.h"
#include "Qo/QozFormat.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <queue>
#include <stdexcept>

namespace qotest {

namespace Qoz = Qo::Qoz;

// ---- test data -----------------------------------------------------------------------------------

namespace {
// A xorshift generator: a state of 0 would stay 0 for good, which is why the callers add a
// constant to the multiplied seed, so that seed 0 works too.
uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}
} // namespace

Bytes randomBytes(size_t n, uint32_t seed) {
    uint32_t state = seed * 2654435761u + 1;
    Bytes out(n);
    for (auto& b : out)
        b = uint8_t(nextRandom(state) >> 24);
    return out;
}

Bytes repetitiveBytes(size_t n, uint32_t seed) {
    static const char* words[] = {"flipper ", "bumper ",  "ramp ",   "multiball ", "jackpot ", "tilt ",
                                  "plunger ", "spinner ", "target ", "outlane ",   "\n",       "score: "};
    uint32_t state = seed * 2654435761u + 7;
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        uint32_t r = nextRandom(state);
        // Waits for more than 64 bytes of output so that there is something to copy; with less,
        // the draw falls through to the word list.
        if (r % 16 == 0 && out.size() > 64) {
            // repeat an older stretch, sometimes far back
            size_t distance = 1 + nextRandom(state) % std::min<size_t>(out.size(), r % 3 == 0 ? 200000 : 300);
            size_t length = 3 + nextRandom(state) % 300;
            size_t from = out.size() - distance;
            // Copies byte by byte from the growing output, so a length above the distance repeats
            // bytes just written: distance 2 after "ab" with length 5 adds "ababa".
            for (size_t i = 0; i < length && out.size() < n; ++i)
                out.push_back(out[from + i]);
        } else if (r % 16 == 1) {
            size_t length = 1 + nextRandom(state) % 40;
            uint8_t byte = uint8_t(nextRandom(state));
            for (size_t i = 0; i < length && out.size() < n; ++i)
                out.push_back(byte);
        } else if (r % 16 == 2) {
            out.push_back(uint8_t(nextRandom(state)));
        } else {
            for (const char* w = words[r % 12]; *w && out.size() < n; ++w)
                out.push_back(uint8_t(*w));
        }
    }
    return out;
}

// ---- bits ------------------------------------------------------------------------------------------

void BitWriter::write(uint32_t value, int n) {
    // Bits go out highest first: value 5 in 3 bits gives 1, 0, 1. With n = 0 nothing is written,
    // which callers use for codes without extra bits.
    for (int i = n - 1; i >= 0; --i) {
        m_pending = (m_pending << 1) | ((value >> i) & 1);
        if (++m_count == 8) {
            m_bytes.push_back(uint8_t(m_pending));
            m_pending = 0;
            m_count = 0;
        }
    }
}

void BitWriter::alignToByte() {
    // With 3 bits pending this adds 5 zero bits; on a byte boundary it adds nothing.
    if (m_count)
        write(0, 8 - m_count);
}

void BitWriter::writeBytes(const uint8_t* data, size_t n) {
    // The bytes go straight into the buffer, so pending bits would end up behind them; callers
    // align first.
    assert(m_count == 0);
    m_bytes.insert(m_bytes.end(), data, data + n);
}

Bytes BitWriter::finish() const {
    Bytes out = m_bytes;
    // Pads a copy with zero bits and leaves the writer as it was. Pending bits 101 become the byte
    // 0xA0.
    if (m_count)
        out.push_back(uint8_t(m_pending << (8 - m_count)));
    return out;
}

// ---- Huffman codes ---------------------------------------------------------------------------------

std::vector<int> huffmanLengths(const std::vector<uint32_t>& frequencies, int maxLength, bool minimal) {
    std::vector<uint64_t> weights(frequencies.begin(), frequencies.end());
    int used = int(std::count_if(weights.begin(), weights.end(), [](uint64_t w) { return w > 0; }));
    // A minimal code keeps a lone symbol at length 1 and an unused alphabet at all zeros, so the
    // code is incomplete. Without minimal, the loop below gives unused symbols weight 1 until two
    // are in use; otherwise a lone symbol would be the root of its tree, with depth 0 and so no
    // code.
    if (minimal && used < 2) {
        std::vector<int> lengths(weights.size(), 0);
        for (size_t i = 0; i < weights.size(); ++i)
            if (weights[i])
                lengths[i] = 1;
        return lengths;
    }
    for (size_t i = 0; i < weights.size() && used < 2; ++i) {
        if (weights[i] == 0) {
            weights[i] = 1;
            ++used;
        }
    }
    for (;;) {
        // Huffman tree over the used symbols; the depth of each leaf is its length.
        using Node = std::pair<uint64_t, int>;
        // The lightest node is on top, and equal weights are ordered by node number, so the same
        // frequencies give the same lengths on each run.
        std::priority_queue<Node, std::vector<Node>, std::greater<Node>> queue;
        std::vector<int> parent;
        std::vector<int> leafNode(weights.size(), -1);
        for (size_t i = 0; i < weights.size(); ++i) {
            if (weights[i]) {
                leafNode[i] = int(parent.size());
                queue.push({weights[i], int(parent.size())});
                parent.push_back(-1);
            }
        }
        while (queue.size() > 1) {
            Node a = queue.top();
            queue.pop();
            Node b = queue.top();
            queue.pop();
            int node = int(parent.size());
            parent.push_back(-1);
            parent[size_t(a.second)] = node;
            parent[size_t(b.second)] = node;
            queue.push({a.first + b.first, node});
        }
        std::vector<int> lengths(weights.size(), 0);
        int longest = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (leafNode[i] < 0)
                continue;
            int depth = 0;
            // Parents are created after their children and the root keeps -1, so the walk ends
            // there, and its number of steps is the code length.
            for (int n = leafNode[i]; parent[size_t(n)] >= 0; n = parent[size_t(n)])
                ++depth;
            lengths[i] = depth;
            longest = std::max(longest, depth);
        }
        if (longest <= maxLength)
            return lengths;
        // The tree is too deep, so the weights are flattened and it is built again: 1000 and 1
        // become 501 and 1. Setting the low bit keeps used symbols above zero. In the end all
        // weights are 1 and the tree is balanced, so the loop ends as long as the used symbols
        // number at most 2 to the power maxLength.
        for (auto& w : weights)
            if (w)
                w = (w >> 1) | 1;
    }
}

std::vector<uint32_t> canonicalCodes(const std::vector<int>& lengths) {
    // Lengths index arrays of 16, so 15 is the longest allowed.
    int perLength[16] = {};
    for (int l : lengths)
        ++perLength[l];
    // Unused symbols must not take up code space; counted here, they would shift the first code of
    // each length.
    perLength[0] = 0;
    uint32_t next[16] = {};
    uint32_t code = 0;
    // The first code of a length follows the last code of the length before it, with a zero bit
    // appended. Lengths 1, 2, 2 give next[1] = 0 and next[2] = 2, so the codes are 0, 10 and 11.
    for (int l = 1; l < 16; ++l) {
        code = (code + uint32_t(perLength[l - 1])) << 1;
        next[l] = code;
    }
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

std::vector<uint32_t> longestFirstCodes(const std::vector<int>& lengths) {
    int perLength[16] = {};
    int bits = 0;
    for (int l : lengths) {
        ++perLength[l];
        bits = std::max(bits, l);
    }
    uint32_t next[16] = {};
    // Here the longest codes get the smallest values, and each shorter length starts after the
    // prefixes used by the longer ones. Lengths 1, 2, 2 give next[2] = 0 and next[1] = (2 + 0) / 2
    // = 1, so the codes are 1, 00 and 01. A reader must know which of the two assignments was
    // used, as the lengths alone don't tell.
    for (int l = bits; l >= 2; --l)
        next[l - 1] = (uint32_t(perLength[l]) + next[l]) / 2;
    std::vector<uint32_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s])
            codes[s] = next[lengths[s]]++;
    return codes;
}

LookCode::LookCode() {
    for (int code = 0; code < 30; ++code) {
        int first = Qoz::deflateDistanceBase[code] - 1;
        int last = first + (1 << Qoz::deflateDistanceExtra[code]);
        for (int v = first; v < last; ++v) {
            // Distances are looked up as distance - 1. Values below 256 have a slot each; above
            // that one slot serves 128 values, which relies on no code range starting inside such
            // a step. Distance 300 gives v = 299 and slot 299 >> 7 = 2.
            if (v < 256)
                smallDistance[v] = uint8_t(code);
            if (v >= 256 && (v & 127) == 0)
                largeDistance[v >> 7] = uint8_t(code);
        }
    }
    // Fills codes 0 to 27, one fewer than Deflate has, so length 258 gets no code of its own. With
    // Deflate's bases it becomes code 27 with base 227 and extra value 31.
    for (int code = 0; code < 28; ++code) {
        int first = Qoz::deflateLengthBase[code];
        int last = first + (1 << Qoz::deflateLengthExtra[code]);
        for (int l = first; l < last && l <= 258; ++l)
            lengthCodes[l - 3] = uint8_t(code);
    }
}

int LookCode::distanceCode(int distance) const {
    // Takes distances 1 to 32768; the largest gives v = 32767 and slot 255. The callers check the
    // range beforehand.
    int v = distance - 1;
    return v < 256 ? smallDistance[v] : largeDistance[v >> 7];
}

const LookCode& lookCode() {
    static const LookCode table;
    return table;
}

// ---- code-length runs --------------------------------------------------------------------------

namespace {

// One step of the run-length form: symbols 0 to 15 are a length itself, 16 to 18 a run whose count
// is in the extra bits.
struct CodeLengthItem {
    int symbol;
    uint32_t extra;
    int extraBits;
};

// The run-length form of code lengths. lastNonZero: symbol 16 repeats the last non-zero
// length (T1); otherwise the previous length (Huffman-LZ tables). Runs never cross a
// segment end.
void codeLengthItems(const std::vector<int>& lengths, const std::vector<size_t>& segmentEnds,
                     bool lastNonZero, std::vector<CodeLengthItem>& items, QozStats* stats) {
    // Starting from 0 means that symbol 16 can't come before a non-zero length has been written,
    // since it would have nothing to repeat.
    int previous = 0;
    size_t i = 0;
    for (size_t end : segmentEnds) {
        while (i < end) {
            int v = lengths[i];
            size_t run = 1;
            // The run is measured only up to the segment end, which is what keeps an item from
            // covering lengths of two tables.
            while (i + run < end && lengths[i + run] == v)
                ++run;
            if (v == 0 && run >= 11) {
                // Longer runs are split: 150 zeros become 138 (extra 127) and then 12 (extra 1).
                size_t n = std::min<size_t>(run, 138);
                items.push_back({18, uint32_t(n - 11), 7});
                i += n;
                if (stats)
                    ++stats->codeLengthRepeats[2];
            } else if (v == 0 && run >= 3) {
                size_t n = std::min<size_t>(run, 10);
                items.push_back({17, uint32_t(n - 3), 3});
                i += n;
                if (stats)
                    ++stats->codeLengthRepeats[1];
            } else if (v != 0 && previous == v && run >= 3) {
                // The first length of a run is written as itself and the rest are repeats: seven
                // 8s give the symbol 8, then symbol 16 with extra 3 for the other six.
                size_t n = std::min<size_t>(run, 6);
                items.push_back({16, uint32_t(n - 3), 2});
                i += n;
                if (stats)
                    ++stats->codeLengthRepeats[0];
            } else {
                items.push_back({v, 0, 0});
                // With lastNonZero a zero leaves previous alone, so in 5, 0, 5, 5, 5 the last
                // three become one symbol 16. Otherwise a zero written as its own item becomes the
                // previous length, and the next 5 has to be written out.
                if (v != 0 || !lastNonZero)
                    previous = v;
                ++i;
            }
        }
    }
}

// Writes the 19 three-bit lengths of the code-length code and returns its codes.
std::vector<uint32_t> writeCodeLengthCode(BitWriter& bits, const std::vector<CodeLengthItem>& items,
                                          bool canonical, std::vector<int>& lengths, bool minimal) {
    std::vector<uint32_t> frequencies(19, 0);
    for (const auto& item : items)
        ++frequencies[size_t(item.symbol)];
    // The limit of 7 is the largest value the three-bit fields below can hold. The lengths also go
    // back to the caller, who needs them to write the items.
    lengths = huffmanLengths(frequencies, 7, minimal);
    for (int l : lengths)
        bits.write(uint32_t(l), 3);
    return canonical ? canonicalCodes(lengths) : longestFirstCodes(lengths);
}

void writeCodeLengthItems(BitWriter& bits, const std::vector<CodeLengthItem>& items,
                          const std::vector<uint32_t>& codes, const std::vector<int>& lengths) {
    for (const auto& item : items) {
        bits.write(codes[size_t(item.symbol)], lengths[size_t(item.symbol)]);
        bits.write(item.extra, item.extraBits);
    }
}

// A Huffman-LZ table description: symbol count, code-length code, run-length lengths.
void writeTableM1(BitWriter& bits, const std::vector<int>& lengths, QozStats* stats, bool minimal) {
    std::vector<CodeLengthItem> items;
    // The items are collected before anything is written, because the code that packs them depends
    // on how often each symbol occurs. The table is one segment.
    codeLengthItems(lengths, {lengths.size()}, false, items, stats);
    bits.write(uint32_t(lengths.size()), 16);
    std::vector<int> clLengths;
    auto clCodes = writeCodeLengthCode(bits, items, false, clLengths, minimal);
    writeCodeLengthItems(bits, items, clCodes, clLengths);
}

} // namespace

// ---- match finding -----------------------------------------------------------------------------

std::vector<Token> greedyParse(const Bytes& data, size_t historyStart, size_t begin, size_t end,
                               const MatchRules& rules) {
    std::vector<Token> tokens;
    // Matches are found through hash chains: head holds the newest position for a hash of three
    // bytes, and prev links each position to the one before it with the same hash, indexed from
    // historyStart.
    const int hashBits = 16;
    std::vector<int64_t> head(size_t(1) << hashBits, -1);
    std::vector<int64_t> prev(end - historyStart, -1);
    auto hashAt = [&](size_t p) {
        uint32_t v = uint32_t(data[p]) | uint32_t(data[p + 1]) << 8 | uint32_t(data[p + 2]) << 16;
        return (v * 2654435761u) >> (32 - hashBits);
    };
    auto insert = [&](size_t p) {
        // The hash reads three bytes, so the last two positions before end can't be entered.
        if (p + 3 > end)
            return;
        uint32_t h = hashAt(p);
        prev[p - historyStart] = head[h];
        head[h] = int64_t(p);
    };
    // The history is only indexed: it gives no tokens, but matches may start in it.
    for (size_t p = historyStart; p < begin; ++p)
        insert(p);
    size_t pos = begin;
    while (pos < end) {
        int bestLength = 0;
        int bestDistance = 0;
        size_t limit = std::min<size_t>(size_t(rules.maxLength), end - pos);
        if (pos + 3 <= end && limit >= 3) {
            // At most 64 candidates are looked at for each position, which bounds the time on
            // repetitive data; some longer matches are missed for it.
            int chain = 64;
            for (int64_t candidate = head[hashAt(pos)]; candidate >= int64_t(historyStart) && chain-- > 0;
                 candidate = prev[size_t(candidate) - historyStart]) {
                size_t distance = pos - size_t(candidate);
                // The chain runs from the newest position to older ones, so distances only grow
                // and the first one too far ends the search.
                if (distance > size_t(rules.maxDistance))
                    break;
                // A format that stores distances in units can't express this one. Skipped
                // candidates still use up the chain limit.
                if (distance % size_t(rules.distanceMultiple))
                    continue;
                size_t length = 0;
                // The comparison may run past pos into the bytes being matched, so a run of equal
                // bytes becomes a match at distance 1 that is longer than its distance.
                while (length < limit && data[pos + length] == data[size_t(candidate) + length])
                    ++length;
                // Only a longer match replaces the best, so of equal lengths the nearest wins.
                if (int(length) > bestLength) {
                    bestLength = int(length);
                    bestDistance = int(distance);
                    if (length == limit)
                        break;
                }
            }
        }
        // The chains hash three bytes, so shorter matches aren't accepted here even when the rules
        // ask for less; two-byte matches have their own search below.
        if (bestLength >= std::max(3, rules.minLength)) {
            tokens.push_back(Token::match(bestLength, bestDistance));
            // Positions inside the match are indexed too, so that later matches can start there.
            for (int i = 0; i < bestLength; ++i)
                insert(pos + size_t(i));
            pos += size_t(bestLength);
            continue;
        }
        bool shortMatch = false;
        if (rules.shortMatchDistances > 0 && pos + 2 <= end) {
            // Tries the nearest distances first and stays inside the history. It runs only when no
            // longer match was taken.
            for (int d = 1; d <= rules.shortMatchDistances && size_t(d) <= pos - historyStart; ++d) {
                if (data[pos] == data[pos - size_t(d)] && data[pos + 1] == data[pos + 1 - size_t(d)]) {
                    tokens.push_back(Token::match(2, d));
                    insert(pos);
                    insert(pos + 1);
                    pos += 2;
                    shortMatch = true;
                    break;
                }
            }
        }
        if (!shortMatch) {
            tokens.push_back(Token::lit(data[pos]));
            insert(pos);
            ++pos;
        }
    }
    return tokens;
}

// ---- kind 1 -------------------------------------------------------------------------------------

Bytes encodeLzTokens(const std::vector<Token>& tokens, QozStats* stats) {
    Bytes out;
    // The flag byte is reserved ahead of its eight items and filled in as matches come up, lowest
    // bit first. It is kept as an index because out may move when it grows.
    size_t flagAt = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i % 8 == 0) {
            flagAt = out.size();
            out.push_back(0);
        }
        const Token& t = tokens[i];
        if (t.literal >= 0) {
            out.push_back(uint8_t(t.literal));
            continue;
        }
        if (t.length < 3 || t.length > 18 || t.distance < 1 || t.distance > 4096)
            throw std::invalid_argument("LZ match out of range");
        out[flagAt] |= uint8_t(1u << (i % 8));
        // Two bytes hold a 4-bit length and a 12-bit distance, hence the limits above. Length 5 at
        // distance 100 gives offset 99 = 0x63 and the bytes 0x32 and 0x06.
        uint32_t offset = uint32_t(t.distance - 1);
        out.push_back(uint8_t((t.length - 3) | ((offset & 0x0F) << 4)));
        out.push_back(uint8_t(offset >> 4));
        if (stats)
            ++stats->lzMatches;
    }
    return out;
}

// ---- kind 2 -------------------------------------------------------------------------------------

Bytes encodeHuffmanLzTokens(const std::vector<Token>& tokens, int shortMatchDistances, QozStats* stats,
                            bool minimalCodes) {
    const LookCode& look = lookCode();
    // One alphabet holds the literals, the length codes from 256 on, and one symbol for each
    // short-match distance at the end. There is no end symbol; the output length is in the block
    // header.
    size_t symbolCount = size_t(Qoz::shortMatchSymbol + shortMatchDistances);
    std::vector<uint32_t> literalFrequencies(symbolCount, 0);
    std::vector<uint32_t> distanceFrequencies(30, 0);
    // The first pass checks and counts the tokens; the second, after the tables, must choose the
    // same symbols, or it would meet one without a code.
    for (const Token& t : tokens) {
        if (t.literal >= 0) {
            ++literalFrequencies[size_t(t.literal)];
        } else if (t.length == 2) {
            if (t.distance < 1 || t.distance > shortMatchDistances)
                throw std::invalid_argument("short match out of range");
            // A short match is one symbol that stands for both length 2 and its distance, so it
            // has no distance code or extra bits; distance 1 is shortMatchSymbol itself.
            ++literalFrequencies[size_t(Qoz::shortMatchSymbol - 1 + t.distance)];
        } else {
            if (t.length < 3 || t.length > 258 || t.distance < 1 || t.distance > 32768)
                throw std::invalid_argument("Huffman-LZ match out of range");
            ++literalFrequencies[size_t(256 + look.lengthCode(t.length))];
            ++distanceFrequencies[size_t(look.distanceCode(t.distance))];
        }
    }
    auto literalLengths = huffmanLengths(literalFrequencies, 15, minimalCodes);
    auto distanceLengths = huffmanLengths(distanceFrequencies, 15, minimalCodes);
    auto literalCodes = longestFirstCodes(literalLengths);
    auto distanceCodes = longestFirstCodes(distanceLengths);

    BitWriter bits;
    writeTableM1(bits, literalLengths, stats, minimalCodes);
    writeTableM1(bits, distanceLengths, stats, minimalCodes);
    for (const Token& t : tokens) {
        if (t.literal >= 0) {
            bits.write(literalCodes[size_t(t.literal)], literalLengths[size_t(t.literal)]);
        } else if (t.length == 2) {
            size_t s = size_t(Qoz::shortMatchSymbol - 1 + t.distance);
            bits.write(literalCodes[s], literalLengths[s]);
            if (stats)
                ++stats->huffmanLzShortMatches;
        } else {
            int lc = look.lengthCode(t.length);
            size_t s = size_t(256 + lc);
            bits.write(literalCodes[s], literalLengths[s]);
            // The extra bits hold how far the length lies above its code's base; the distance
            // below works the same way.
            bits.write(uint32_t(t.length - Qoz::deflateLengthBase[lc]), Qoz::deflateLengthExtra[lc]);
            int dc = look.distanceCode(t.distance);
            bits.write(distanceCodes[size_t(dc)], distanceLengths[size_t(dc)]);
            bits.write(uint32_t(t.distance - Qoz::deflateDistanceBase[dc]), Qoz::deflateDistanceExtra[dc]);
            if (stats) {
                ++stats->huffmanLzMatches;
                stats->maxHuffmanLzDistanceCode = std::max(stats->maxHuffmanLzDistanceCode, dc);
            }
        }
    }
    return bits.finish();
}

// ---- T1 ------------------------------------------------------------------------------------------

namespace {

int t1DistanceSymbol(int distance, int recent[4], uint32_t& extra, int& extraBits, QozStats* stats) {
    for (int i = 0; i < 4; ++i) {
        // A distance among the last four costs just its place in the list and moves to the front:
        // with 10, 20, 30, 40 the distance 30 is symbol 2 and leaves 30, 10, 20, 40. A reader must
        // update its list in the same way.
        if (recent[i] == distance) {
            for (int k = i; k > 0; --k)
                recent[k] = recent[k - 1];
            recent[0] = distance;
            extraBits = 0;
            return i;
        }
    }
    // A new distance is split: the low three bits of distance - 1 go into the symbol and the rest
    // picks a group. Distance 100 gives 99, so q = 12 and low = 3.
    uint32_t q = uint32_t(distance - 1) >> 3;
    int low = (distance - 1) & 7;
    int group = 0;
    // Takes the last group that starts at or below q, which relies on the starts rising.
    for (int g = 0; g < Qoz::t1DistanceGroups; ++g)
        if (uint32_t(Qoz::t1DistanceGroupStart(g) - 1) / 8 <= q)
            group = g;
    extra = q - uint32_t(Qoz::t1DistanceGroupStart(group) - 1) / 8;
    extraBits = Qoz::t1DistanceExtraBits(group);
    // The remainder doesn't fit the group's extra bits, so the distance is beyond what the format
    // can express.
    if (extra >= (1u << extraBits))
        throw std::invalid_argument("T1 distance out of range");
    recent[3] = recent[2];
    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = distance;
    if (stats)
        stats->maxT1DistanceGroup = std::max(stats->maxT1DistanceGroup, group);
    // Symbols 0 to 3 are the recent distances and each group takes eight more: group 2 with low 3
    // is 4 + 16 + 3 = 23.
    return 4 + 8 * group + low;
}

void writeT1Chunk(BitWriter& bits, const T1Chunk& chunk, QozStats* stats) {
    size_t length = chunk.bytes.size();
    if (!chunk.stored) {
        // For a coded chunk the length is what the tokens produce; chunk.bytes isn't looked at.
        length = 0;
        for (const Token& t : chunk.tokens)
            length += t.literal >= 0 ? 1 : size_t(t.length);
    }
    // Whole multiples of 1024 up to 512 KiB fit the short header's nine bits: 65536 is written as
    // 63. Other lengths, or a chunk that asks for it, take the 24-bit form.
    if (!chunk.longHeader && length >= 1024 && length % 1024 == 0 && length <= 512 * 1024) {
        bits.write(0, 1);
        bits.write(uint32_t(length / 1024 - 1), 9);
        if (stats)
            ++stats->t1ShortHeaders;
    } else {
        bits.write(1, 1);
        bits.write(uint32_t(length), 24);
        if (stats)
            ++stats->t1LongHeaders;
    }
    if (chunk.stored) {
        bits.write(0, 1);
        // Header bits precede the stored bytes, so padding is needed before they can be copied
        // whole.
        bits.alignToByte();
        bits.writeBytes(chunk.bytes.data(), chunk.bytes.size());
        if (stats)
            ++stats->t1StoredChunks;
        return;
    }
    bits.write(1, 1);
    if (stats)
        ++stats->t1CodedChunks;

    // Symbols are kept between counting and writing, because turning a distance into a symbol
    // changes the recent list and so must happen once for each match, in order.
    struct Symbol {
        int literal;
        int distance;
        uint32_t extra;
        int extraBits;
    };
    std::vector<Symbol> symbols;
    std::vector<uint32_t> literalFrequencies(Qoz::t1LiteralSymbols, 0);
    std::vector<uint32_t> distanceFrequencies(Qoz::t1DistanceSymbols, 0);
    // The list starts afresh in each chunk, so a chunk can be coded without knowing the ones
    // before it. A first match at distance 1 is found at once as symbol 0.
    int recent[4] = {1, 1, 1, 1};
    for (const Token& t : chunk.tokens) {
        if (t.literal >= 0) {
            symbols.push_back({t.literal, -1, 0, 0});
            ++literalFrequencies[size_t(t.literal)];
            continue;
        }
        if (t.length < 2 || t.length > 257)
            throw std::invalid_argument("T1 match length out of range");
        // Lengths 2 to 257 map to symbols 256 to 511, with no extra bits for the length.
        Symbol s{256 + t.length - 2, 0, 0, 0};
        s.distance = t1DistanceSymbol(t.distance, recent, s.extra, s.extraBits, stats);
        ++literalFrequencies[size_t(s.literal)];
        ++distanceFrequencies[size_t(s.distance)];
        if (stats)
            ++stats->t1DistanceSymbols[s.distance];
        symbols.push_back(s);
    }
    auto literalLengths = huffmanLengths(literalFrequencies, 15, chunk.minimalCodes);
    auto distanceLengths = huffmanLengths(distanceFrequencies, 15, chunk.minimalCodes);
    // The lengths of both tables go out as one list under a single code-length code. No run
    // crosses from one table into the other, but the length that symbol 16 repeats carries over.
    std::vector<int> all = literalLengths;
    all.insert(all.end(), distanceLengths.begin(), distanceLengths.end());
    std::vector<CodeLengthItem> items;
    codeLengthItems(all, {literalLengths.size(), all.size()}, true, items, stats);
    std::vector<int> clLengths;
    auto clCodes = writeCodeLengthCode(bits, items, true, clLengths, chunk.minimalCodes);
    writeCodeLengthItems(bits, items, clCodes, clLengths);

    auto literalCodes = canonicalCodes(literalLengths);
    auto distanceCodes = canonicalCodes(distanceLengths);
    for (const Symbol& s : symbols) {
        bits.write(literalCodes[size_t(s.literal)], literalLengths[size_t(s.literal)]);
        if (s.distance >= 0) {
            bits.write(distanceCodes[size_t(s.distance)], distanceLengths[size_t(s.distance)]);
            bits.write(s.extra, s.extraBits);
        }
    }
}

} // namespace

Bytes encodeT1Chunks(const std::vector<T1Chunk>& chunks, QozStats* stats) {
    BitWriter bits;
    for (const T1Chunk& chunk : chunks)
        writeT1Chunk(bits, chunk, stats);
    return bits.finish();
}

Bytes encodeT1(const uint8_t* data, size_t n, const T1Options& options, QozStats* stats) {
    // The parser needs the entire block, since matches in a later chunk may reach back into
    // earlier ones, stored chunks included.
    Bytes block(data, data + n);
    MatchRules rules;
    rules.minLength = 3;
    rules.maxLength = 257;
    rules.maxDistance = int(n);
    BitWriter bits;
    size_t index = 0;
    // The step is the chunk length, so it must be above zero for the loop to end.
    for (size_t offset = 0; offset < n; offset += size_t(options.chunkLength), ++index) {
        size_t end = std::min(n, offset + size_t(options.chunkLength));
        T1Chunk stored;
        stored.stored = true;
        stored.longHeader = options.longHeaders;
        stored.bytes.assign(block.begin() + long(offset), block.begin() + long(end));
        if (options.alternateStored && index % 2 == 1) {
            writeT1Chunk(bits, stored, stats);
            continue;
        }
        T1Chunk coded;
        coded.longHeader = options.longHeaders;
        coded.tokens = greedyParse(block, 0, offset, end, rules);
        // A coded chunk that would be larger than its bytes is stored instead.
        BitWriter trial;
        // The trial passes no stats so that a chunk is counted once, when it is really written.
        writeT1Chunk(trial, coded, nullptr);
        // The size test allows one byte over the plain size: a chunk of 1000 bytes is stored once
        // its coded form passes 8008 bits.
        writeT1Chunk(bits, trial.bitCount() > (end - offset) * 8 + 8 ? stored : coded, stats);
    }
    return bits.finish();
}

// ---- T2 ------------------------------------------------------------------------------------------

Bytes encodeT2(const uint8_t* data, size_t n, int variant, QozStats* stats) {
    Bytes out;
    auto rawGroups = [&](const uint8_t* p, size_t count) {
        while (count > 0) {
            // A raw group's header is its size - 1, at most 4095, so the top four bits are zero
            // and mark it as raw. 5000 bytes become groups of 4096 and 904 with the headers 0x0FFF
            // and 0x0387.
            size_t piece = std::min<size_t>(count, 4096);
            uint16_t h = uint16_t(piece - 1);
            out.push_back(uint8_t(h));
            out.push_back(uint8_t(h >> 8));
            out.insert(out.end(), p, p + piece);
            p += piece;
            count -= piece;
            if (stats)
                ++stats->t2RawGroups;
        }
    };
    if (variant == 0) {
        rawGroups(data, n);
        return out;
    }
    if (variant < 0 || variant > 15)
        throw std::invalid_argument("T2 variant out of range");
    // The variant sets how a 16-bit match is divided and the unit of its distance. Variant 9 has 9
    // + 8 / 3 = 11 distance bits and scale 4, which leaves 5 length bits: lengths up to 34 and
    // distances up to 8192 in multiples of 4.
    int distanceBits = 9 + (variant - 1) / 3;
    int scale = 1 << ((variant - 1) % 3);
    MatchRules rules;
    rules.minLength = 3;
    rules.maxLength = (1 << (16 - distanceBits)) - 1 + 3;
    rules.maxDistance = (1 << distanceBits) * scale;
    rules.distanceMultiple = scale;
    Bytes block(data, data + n);
    std::vector<Token> tokens = greedyParse(block, 0, 0, n, rules);

    std::vector<Token> group;
    auto flushGroup = [&]() {
        if (group.empty())
            return;
        // The count takes the low 12 bits and the variant the top four. The variant isn't 0 here,
        // which tells the group from a raw one.
        uint16_t h = uint16_t(group.size() | (size_t(variant) << 12));
        out.push_back(uint8_t(h));
        out.push_back(uint8_t(h >> 8));
        size_t flagAt = 0;
        for (size_t i = 0; i < group.size(); ++i) {
            if (i % 8 == 0) {
                flagAt = out.size();
                out.push_back(0);
            }
            const Token& t = group[i];
            if (t.literal >= 0) {
                out.push_back(uint8_t(t.literal));
                continue;
            }
            out[flagAt] |= uint8_t(1u << (i % 8));
            // Variant 9 with distance 100 and length 5 gives 100 / 4 - 1 = 24 and 2 << 11 = 4096,
            // so w = 0x1018, written low byte first. The division is exact because the parser kept
            // to multiples of the scale.
            uint32_t w = uint32_t(t.distance / scale - 1) | uint32_t(t.length - 3) << distanceBits;
            out.push_back(uint8_t(w));
            out.push_back(uint8_t(w >> 8));
            if (stats)
                ++stats->t2Matches;
        }
        group.clear();
        if (stats)
            ++stats->t2ItemGroups;
    };
    // The input offset of tokens[i], needed to copy raw groups straight from data.
    size_t position = 0;
    for (size_t i = 0; i < tokens.size();) {
        size_t run = 0;
        while (i + run < tokens.size() && tokens[i + run].literal >= 0)
            ++run;
        // From 32 literals on, a raw group saves the flag byte for every eight items. The open
        // group is flushed first to keep the output in order, and as a literal is one byte, both
        // position and i move by the run.
        if (run >= 32) {
            flushGroup();
            rawGroups(data + position, run);
            position += run;
            i += run;
            continue;
        }
        const Token& t = tokens[i];
        group.push_back(t);
        position += t.literal >= 0 ? 1 : size_t(t.length);
        ++i;
        // One more item would overflow the 12-bit count into the variant.
        if (group.size() == 4095)
            flushGroup();
    }
    flushGroup();
    return out;
}

// ---- guards ----------------------------------------------------------------------------------------

uint16_t spanCheck16(int index, uint16_t count) {
    // The count and its check add up to the table's constant modulo 65536, which is how a reader
    // can test the pair. Index 0 goes with the first count of a span, 1 with the second.
    return uint16_t(Qoz::spanCheck16[index] - count);
}
uint32_t spanCheck32(int index, uint32_t count) {
    return Qoz::spanCheck32[index] - count;
}

void lengthCheckBytes(uint32_t n, uint32_t m, uint8_t out[6]) {
    // The check takes the lengths high byte first, although put24 writes them low byte first. Each
    // byte is subtracted on its own, with no borrow between them.
    uint8_t bytes[6] = {uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n),
                        uint8_t(m >> 16), uint8_t(m >> 8), uint8_t(m)};
    for (int i = 0; i < 6; ++i)
        out[i] = uint8_t(Qoz::lengthCheck[i] - bytes[i]);
}

// ---- the stream writer -------------------------------------------------------------------------------

namespace {
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put24(Bytes& out, uint32_t v) {
    put16(out, v);
    out.push_back(uint8_t(v >> 16));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v);
    put16(out, v >> 16);
}
} // namespace

// The base is kept as a pointer and read later by span() and encodeAgainstBase(), so it must
// outlive those calls.
QozWriter::QozWriter(unsigned flags, const Bytes* base) : m_flags(flags), m_base(base) {}

void QozWriter::header(int kind, uint32_t n, const Bytes& packed) {
    uint32_t m = uint32_t(packed.size());
    // The CRC covers the packed bytes, not what they unpack to.
    uint32_t crc = Qo::crc32(packed.data(), int(packed.size()));
    kinds.push_back(kind);
    blockStarts.push_back(stream.size());
    stream.push_back(uint8_t(kind));
    switch (kind) {
    case Qoz::Kind_Stored:
        // Lengths of the stored and ring kinds are 16-bit fields, so a block must stay below 65536
        // bytes.
        put16(stream, n);
        if (guarded())
            put32(stream, crc);
        break;
    case Qoz::Kind_Lz:
    case Qoz::Kind_HuffmanLz:
        put16(stream, n);
        put16(stream, m);
        if (guarded())
            put32(stream, crc);
        break;
    case Qoz::Kind_T1Full:
    case Qoz::Kind_T2Full:
    case Qoz::Kind_T1:
    case Qoz::Kind_T2: {
        // The full kinds have a fixed output length and leave n out of the header; the check bytes
        // are still made from that fixed length.
        bool full = kind == Qoz::Kind_T1Full || kind == Qoz::Kind_T2Full;
        if (!full)
            put24(stream, n);
        put24(stream, m);
        if (guarded()) {
            uint32_t checked = kind == Qoz::Kind_T1Full   ? uint32_t(Qoz::t1FullLength)
                               : kind == Qoz::Kind_T2Full ? uint32_t(Qoz::t2FullLength)
                                                          : n;
            uint8_t check[6];
            lengthCheckBytes(checked, m, check);
            stream.insert(stream.end(), check, check + 6);
            put32(stream, crc);
        }
        break;
    }
    default:
        throw std::invalid_argument("not a block kind with packed bytes");
    }
    stream.insert(stream.end(), packed.begin(), packed.end());
}

void QozWriter::rawBlock(int kind, uint32_t n, const Bytes& packed, const Bytes& output) {
    header(kind, n, packed);
    expected.insert(expected.end(), output.begin(), output.end());
    // Only these kinds leave their output in the ring for later blocks. T1 and T2 blocks are
    // parsed on their own and neither read nor extend it.
    if (kind == Qoz::Kind_Stored || kind == Qoz::Kind_Lz || kind == Qoz::Kind_HuffmanLz) {
        m_ring.insert(m_ring.end(), output.begin(), output.end());
        // No match reaches further back than the largest ring.
        size_t keep = size_t(Qoz::modeSizes[3].ring);
        if (m_ring.size() > keep)
            m_ring.erase(m_ring.begin(), m_ring.end() - long(keep));
    }
}

void QozWriter::stored(const uint8_t* data, size_t n) {
    Bytes bytes(data, data + n);
    rawBlock(Qoz::Kind_Stored, uint32_t(n), bytes, bytes);
}

// The tokens of a ring-kind block: matches reach back at most rules.maxDistance bytes, so
// only that much of the history is parsed again (the writer stays linear in the entry).
std::vector<Token> QozWriter::parseWithHistory(const uint8_t* data, size_t n, const MatchRules& rules) const {
    Bytes window = m_ring;
    window.insert(window.end(), data, data + n);
    size_t begin = m_ring.size();
    // Limits the step back to what exists: a ring of 10000 bytes and a reach of 4096 start at
    // 5904, while a ring of 100 starts at 0 instead of wrapping below it.
    size_t historyStart = begin - std::min(begin, size_t(rules.maxDistance));
    return greedyParse(window, historyStart, begin, window.size(), rules);
}

void QozWriter::lz(const uint8_t* data, size_t n) {
    MatchRules rules;
    rules.maxLength = 18;
    rules.maxDistance = 4096;
    // Counted apart and added once the packed form is kept, so matches of a block that ends up
    // stored don't show in the statistics.
    QozStats local;
    Bytes packed = encodeLzTokens(parseWithHistory(data, n, rules), &local);
    if (packed.size() >= n) {
        stored(data, n); // incompressible
        return;
    }
    stats.lzMatches += local.lzMatches;
    rawBlock(Qoz::Kind_Lz, uint32_t(n), packed, Bytes(data, data + n));
}

void QozWriter::huffmanLz(const uint8_t* data, size_t n, int shortMatchDistances) {
    MatchRules rules;
    rules.maxLength = 258;
    rules.maxDistance = 32768;
    // The parser and the encoder must get the same number, as it also sets the size of the symbol
    // alphabet.
    rules.shortMatchDistances = shortMatchDistances;
    Bytes packed = encodeHuffmanLzTokens(parseWithHistory(data, n, rules), shortMatchDistances, &stats);
    if (packed.size() >= n) {
        stored(data, n); // incompressible
        return;
    }
    rawBlock(Qoz::Kind_HuffmanLz, uint32_t(n), packed, Bytes(data, data + n));
}

void QozWriter::t1(const uint8_t* data, size_t n, const T1Options& options, bool full) {
    Bytes packed = encodeT1(data, n, options, &stats);
    // The kind without a length field is used only when the block has exactly the fixed length; a
    // shorter block falls back to the ordinary kind even if full is set.
    int kind = full && n == size_t(Qoz::t1FullLength) ? Qoz::Kind_T1Full : Qoz::Kind_T1;
    rawBlock(kind, uint32_t(n), packed, Bytes(data, data + n));
}

void QozWriter::t2(const uint8_t* data, size_t n, int variant, bool full) {
    Bytes packed = encodeT2(data, n, variant, &stats);
    int kind = full && n == size_t(Qoz::t2FullLength) ? Qoz::Kind_T2Full : Qoz::Kind_T2;
    rawBlock(kind, uint32_t(n), packed, Bytes(data, data + n));
}

void QozWriter::span(uint32_t a, uint32_t b, bool longSpan) {
    kinds.push_back(longSpan ? Qoz::Kind_LongSpan : Qoz::Kind_ShortSpan);
    blockStarts.push_back(stream.size());
    stream.push_back(uint8_t(longSpan ? Qoz::Kind_LongSpan : Qoz::Kind_ShortSpan));
    if (longSpan) {
        put32(stream, a);
        put32(stream, b);
        if (guarded()) {
            put32(stream, spanCheck32(0, a));
            put32(stream, spanCheck32(1, b));
        }
    } else {
        put16(stream, a);
        put16(stream, b);
        if (guarded()) {
            put16(stream, spanCheck16(0, uint16_t(a)));
            put16(stream, spanCheck16(1, uint16_t(b)));
        }
    }
    // A span first skips b bytes of the base and then takes a bytes: from position 100, b = 50 and
    // a = 200 deliver bytes 150 to 349 and leave the position at 350.
    m_basePosition += b;
    if (m_base) {
        // Both ends are clamped to the base, so a span that runs past its end adds just the bytes
        // that exist.
        size_t from = std::min(m_basePosition, m_base->size());
        size_t to = std::min(m_basePosition + a, m_base->size());
        expected.insert(expected.end(), m_base->begin() + long(from), m_base->begin() + long(to));
    }
    m_basePosition += a;
}

void QozWriter::block(const uint8_t* p, size_t n, size_t index, bool withStored, int variant) {
    switch (mode()) {
    case 1:
        // Block 0 is packed and stored blocks take the odd places, so a stream needs at least two
        // blocks to show the mixture.
        withStored&& index % 2 == 1 ? stored(p, n) : lz(p, n);
        break;
    case 2:
        // Here withStored goes into the chunk options instead of choosing whole stored blocks.
        t1(p, n, T1Options{65536, withStored, false});
        break;
    case 3:
        withStored&& index % 2 == 1 ? stored(p, n) : huffmanLz(p, n);
        break;
    case 4:
        t2(p, n, variant);
        break;
    default:
        throw std::invalid_argument("no such mode");
    }
}

void QozWriter::encode(const Bytes& data, bool withStored, int variant) {
    if (mode() < 1 || mode() > 4)
        throw std::invalid_argument("no such mode");
    // The mode indexes this table, so it has to be checked first. Empty data give no blocks and
    // leave the stream empty.
    size_t blockSize = size_t(Qoz::modeSizes[mode()].readBuffer);
    size_t index = 0;
    for (size_t offset = 0; offset < data.size(); offset += blockSize, ++index)
        block(data.data() + offset, std::min(blockSize, data.size() - offset), index, withStored, variant);
}

void QozWriter::encodeAgainstBase(const Bytes& data, int variant) {
    if (mode() < 1 || mode() > 4 || !m_base)
        throw std::invalid_argument("a patch needs a mode and a base");
    size_t unit = size_t(Qoz::modeSizes[mode()].readBuffer);
    size_t spanStart = 0;
    size_t spanLength = 0;
    auto flushSpan = [&]() {
        if (spanLength == 0)
            return;
        // Blocks don't move the base position, so the skip covers the units replaced since the
        // last span. With units of 1000 where just the second differs, the spans are 1000 after
        // skip 0 and 1000 after skip 1000. The writer must start at base position 0 for this to
        // hold.
        size_t skip = spanStart - m_basePosition;
        // Either number above 65535 needs the 32-bit fields of the long form.
        bool longSpan = spanLength > 0xFFFF || skip > 0xFFFF;
        span(uint32_t(spanLength), uint32_t(skip), longSpan);
        spanLength = 0;
    };
    for (size_t offset = 0; offset < data.size(); offset += unit) {
        size_t n = std::min(unit, data.size() - offset);
        // Units are compared at the same offset, so moved data count as changed, and so does a
        // unit that reaches past the base's end. The length test comes first to keep std::equal
        // inside the base.
        bool same = offset + n <= m_base->size() &&
                    std::equal(data.begin() + long(offset), data.begin() + long(offset + n),
                               m_base->begin() + long(offset));
        if (same) {
            if (spanLength == 0)
                spanStart = offset;
            spanLength += n;
            continue;
        }
        // The pending span covers output before this unit, so it must be written ahead of the
        // block.
        flushSpan();
        block(data.data() + offset, n, offset / unit, false, variant);
    }
    // Writes the span still open when the data end in unchanged units.
    flushSpan();
}

} // namespace qotest
