// The store server's reply reader, the price text and the entitlement file: all outside data,
// every length and count bounded.

#include "Catalogue/StoreService.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Store {

namespace {

// Limits on what one reply can make the reader store: records in the array, plain fields in a
// record, and the length of a text, tested before each further character.
constexpr int kMaxItems = 256;
constexpr int kMaxFields = 32;
constexpr int kMaxTextBytes = 1024;

// A cursor over bytes it does not own, from p up to but not including end. Each reading method
// moves p past what it took; on false p stays where reading stopped and is not put back, so the
// whole reply must be given up.
struct Reader {
    const char* p;
    const char* end;

    void SkipSpace() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }
    // White space is skipped even when the character is not there, so a failed Take can be
    // followed by a try for another one.
    bool Take(char c) {
        SkipSpace();
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // A quoted text; \u escapes become UTF-8 (surrogates refused).
    bool Text(Qo::String& out) {
        if (!Take('"'))
            return false;
        Qo::DynamicArray<char> bytes;
        while (p < end && *p != '"') {
            if (bytes.count > kMaxTextBytes)
                return false;
            char c = *p++;
            // Raw control characters must come escaped. The cast matters where char is signed:
            // UTF-8 bytes from 0x80 up would be negative there and be refused as well.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                bytes.add(c);
                continue;
            }
            if (p >= end)
                return false;
            c = *p++;
            switch (c) {
            case '"':
            case '\\':
            case '/':
                bytes.add(c);
                break;
            case 'b':
                bytes.add('\b');
                break;
            case 'f':
                bytes.add('\f');
                break;
            case 'n':
                bytes.add('\n');
                break;
            case 'r':
                bytes.add('\r');
                break;
            case 't':
                bytes.add('\t');
                break;
            case 'u': {
                // All four digits must lie before end, because the loop reads them without testing
                // again.
                if (end - p < 4)
                    return false;
                int u = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = Qo::hexDigitValue(p[i]);
                    if (h < 0)
                        return false;
                    u = u * 16 + h;
                }
                p += 4;
                if (u >= 0xD800 && u <= 0xDFFF)
                    return false;
                if (u < 0x80) {
                    bytes.add(char(u));
                } else if (u < 0x800) {
                    bytes.add(char(0xC0 | (u >> 6)));
                    bytes.add(char(0x80 | (u & 0x3F)));
                } else {
                    bytes.add(char(0xE0 | (u >> 12)));
                    bytes.add(char(0x80 | ((u >> 6) & 0x3F)));
                    bytes.add(char(0x80 | (u & 0x3F)));
                }
                break;
            }
            default:
                return false;
            }
        }
        // The input ended before the closing quote.
        if (p >= end)
            return false;
        ++p;
        out.set(bytes.items, bytes.count);
        return true;
    }
    // A number, true, false or null, kept as written.
    bool Scalar(Qo::String& out) {
        SkipSpace();
        const char* start = p;
        while (p < end && (std::strchr("0123456789+-.eE", *p) != nullptr || (*p >= 'a' && *p <= 'z')))
            ++p;
        const int n = int(p - start);
        // Nothing taken means the value starts with some other character. The limit of 64 is the
        // one ParseNumber has, so a number kept here is not too long for it.
        if (n == 0 || n > 64)
            return false;
        const Qo::PureString word(start, n);
        if (word == "true" || word == "false" || word == "null") {
            out.set(word);
            return true;
        }
        // Only the characters are checked, not their order: 1-2 passes here as text, and
        // ParseNumber refuses it when a field is needed as a number.
        for (int i = 0; i < n; ++i)
            if (std::strchr("0123456789+-.eE", start[i]) == nullptr)
                return false;
        out.set(word);
        return true;
    }
    // One flat object; arrays inside it go to items when under arrayKey, one flat object to
    // group when under groupKey; any other nesting is refused.
    bool Object(sReplyRecord& record, const char* arrayKey, Qo::DynamicArray<sReplyRecord>* items,
                const char* groupKey = nullptr, sReplyRecord* group = nullptr, bool* hasGroup = nullptr) {
        if (!Take('{'))
            return false;
        if (Take('}'))
            return true;
        // A comma must be followed by another key, so a trailing comma before the closing brace is
        // refused.
        do {
            Qo::String key;
            if (!Text(key) || !Take(':'))
                return false;
            SkipSpace();
            // Arrays are accepted only under arrayKey and only with objects in them. Those objects
            // are read without an array or group key of their own, so the recursion goes no deeper
            // than one level.
            if (p < end && *p == '[') {
                if (!items || !arrayKey || !(key == arrayKey))
                    return false;
                ++p;
                if (!Take(']')) {
                    do {
                        if (items->count >= kMaxItems)
                            return false;
                        // The record is added before it is read, so after a failure items can end
                        // with a half-filled one.
                        if (!Object(items->add(), nullptr, nullptr))
                            return false;
                    } while (Take(','));
                    if (!Take(']'))
                        return false;
                }
                continue;
            }
            if (p < end && *p == '{') {
                // A second group is refused, as it would mix its fields with the first one's. A
                // caller that passes group must pass hasGroup too, for it is read here without a
                // null test.
                if (!group || !groupKey || !(key == groupKey) || *hasGroup)
                    return false;
                *hasGroup = true;
                if (!Object(*group, nullptr, nullptr))
                    return false;
                continue;
            }
            if (record.keys.count >= kMaxFields)
                return false;
            Qo::String value;
            // Quoted and bare values are both stored as text, so "5" and 5 look the same to the
            // functions that use the record.
            if (p < end && *p == '"' ? !Text(value) : !Scalar(value))
                return false;
            // Keys and values are parallel lists and must grow together, since Find uses one index
            // for both. A repeated key is stored again, and Find returns the first.
            record.keys.add(key);
            record.values.add(value);
        } while (Take(','));
        return Take('}');
    }
};

// Takes null, so the result of Find can be passed straight in. On false, out may have changed: the
// text 12x leaves 12 in it.
bool ParseNumber(const Qo::String* text, double& out) {
    if (!text || text->getLength() == 0 || text->getLength() > 64)
        return false;
    // strtod needs a terminated text, so it is copied; 72 bytes hold the 64 allowed and the final
    // zero.
    char buffer[72];
    std::memcpy(buffer, text->getText(), size_t(text->getLength()));
    buffer[text->getLength()] = 0;
    char* stop = nullptr;
    out = std::strtod(buffer, &stop);
    // The number must use up the whole text.
    return stop == buffer + text->getLength();
}

// One to 128 bytes without spaces or control characters. Ids have to pass this because the
// entitlement file separates its fields with spaces and its entries with line ends. Bytes from
// 0x80 up are accepted.
bool Word(const Qo::PureString& text) {
    if (text.getLength() == 0 || text.getLength() > 128)
        return false;
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.getText()[i]);
        if (c <= ' ' || c == 0x7F)
            return false;
    }
    return true;
}

} // namespace

const Qo::String* sReplyRecord::Find(const char* key) const {
    for (int i = 0; i < keys.count; ++i)
        if (keys[i] == key)
            return &values[i];
    return nullptr;
}

bool ReadReply(const char* bytes, int n, const char* arrayKey, sReplyRecord& top,
               Qo::DynamicArray<sReplyRecord>& items) {
    // Both results are emptied first, so nothing from an earlier reply remains after a refusal.
    // They may still hold parts of the refused reply and count only when true is returned.
    top = sReplyRecord();
    items.removeAll();
    if (!bytes || n <= 0 || n > kMaxBodyBytes)
        return false;
    Reader reader{bytes, bytes + n};
    if (!reader.Object(top, arrayKey, &items))
        return false;
    reader.SkipSpace();
    // Only white space may follow the object; anything else makes the reply invalid.
    return reader.p == reader.end;
}

bool ReadObjectWithGroup(const char* bytes, int n, const char* groupKey, sReplyRecord& top,
                         sReplyRecord& group, bool& hasGroup) {
    top = sReplyRecord();
    group = sReplyRecord();
    // This tells an absent group from an empty one, since both leave the record without fields.
    // Arrays are refused in this form of reply.
    hasGroup = false;
    if (!bytes || n <= 0 || n > kMaxBodyBytes)
        return false;
    Reader reader{bytes, bytes + n};
    if (!reader.Object(top, nullptr, nullptr, groupKey, &group, &hasGroup))
        return false;
    reader.SkipSpace();
    return reader.p == reader.end;
}

bool ProductFromRecord(const sReplyRecord& record, sProduct& product) {
    const Qo::String* sku = record.Find("id");
    const Qo::String* currency = record.Find("currency");
    double price = 0, decimals = 2;
    // The range is written as a negated test so that a price of "nan", which strtod accepts, is
    // refused: each comparison with it is false.
    if (!sku || !Word(*sku) || !currency || !Word(*currency) || !ParseNumber(record.Find("price"), price) ||
        !(price >= 0 && price < 1e9))
        return false;
    // Without the field two decimals are used. A present but unreadable or out-of-range value
    // refuses the product, since its price could not be shown properly.
    if (record.Find("decimals") &&
        (!ParseNumber(record.Find("decimals"), decimals) || decimals < 0 || decimals > 4))
        return false;
    // The caller's product is first touched here, after all the checks, so a refused record leaves
    // it as it was.
    product = sProduct();
    product.sku = *sku;
    product.currency = *currency;
    product.price = float(price);
    product.decimals = int(decimals);
    if (const Qo::String* v = record.Find("title"))
        product.title = *v;
    if (const Qo::String* v = record.Find("description"))
        product.description = *v;
    if (const Qo::String* v = record.Find("symbol"))
        product.symbol = *v;
    if (const Qo::String* v = record.Find("symbolFirst"))
        product.symbolFirst = *v == "true";
    const Qo::String* mark = record.Find("decimalMark");
    // A missing, empty or overlong mark falls back to a point instead of refusing the product. The
    // limit is in bytes, which leaves room for a mark outside ASCII.
    product.decimalMark = mark && mark->getLength() > 0 && mark->getLength() <= 4 ? *mark : Qo::String(".");
    return true;
}

bool TransactionFromRecord(const sReplyRecord& record, sTransaction& transaction) {
    const Qo::String* id = record.Find("id");
    const Qo::String* product = record.Find("product");
    double state = 0, time = 0;
    // The state must be a whole number from 0 to 4: 2.5 becomes 2 as an int, differs from itself
    // and is refused.
    if (!id || !Word(*id) || !product || !Word(*product) || !ParseNumber(record.Find("state"), state) ||
        state < 0 || state > 4 || state != double(int(state)))
        return false;
    transaction = sTransaction();
    transaction.id = *id;
    transaction.product = *product;
    transaction.state = int(state);
    if (const Qo::String* v = record.Find("account"))
        transaction.account = *v;
    // The time is optional, so a bad one leaves the default and keeps the transaction. Below 9e15
    // a double still holds each whole number exactly, so the conversion loses only a fraction.
    if (ParseNumber(record.Find("time"), time) && time >= 0 && time < 9e15)
        transaction.time = int64_t(time);
    if (const Qo::String* v = record.Find("signature"))
        transaction.signature = *v;
    if (const Qo::String* v = record.Find("valid"))
        transaction.valid = *v == "true";
    return true;
}

// Appends the text quoted and escaped, in a form Reader::Text reads back. Bytes from 0x80 up go
// through unchanged, so the text should already be UTF-8.
void AppendJsonText(Qo::String& out, const Qo::PureString& text) {
    Qo::DynamicArray<char> bytes;
    bytes.add('"');
    for (int i = 0; i < text.getLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text.getText()[i]);
        if (c == '"' || c == '\\') {
            bytes.add('\\');
            bytes.add(char(c));
        } else if (c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            bytes.addArray(escape, 6);
        } else {
            bytes.add(char(c));
        }
    }
    bytes.add('"');
    out += Qo::PureString(bytes.items, bytes.count);
}

// With price 4.99, two decimals, the mark "," and the symbol "kr" after the amount, this gives
// "4,99 kr". A symbol in front is joined without a space, as in "$4.99".
Qo::String FormatPriceText(const sProduct& product) {
    char amount[48];
    std::snprintf(amount, sizeof amount, "%.*f", product.decimals, double(product.price));
    Qo::DynamicArray<char> bytes;
    for (const char* c = amount; *c; ++c) {
        if (*c == '.')
            bytes.addArray(product.decimalMark.getText(), product.decimalMark.getLength());
        else
            bytes.add(*c);
    }
    Qo::String text;
    if (product.symbolFirst) {
        text = product.symbol;
        text += Qo::PureString(bytes.items, bytes.count);
    } else {
        text.set(bytes.items, bytes.count);
        if (product.symbol.getLength()) {
            text += ' ';
            text += product.symbol;
        }
    }
    return text;
}

// Reads a head line, then one line per entry with id, product, account and time, split by single
// spaces. Any bad line refuses the whole file, but entries read before it stay in out, so out must
// not be used after false.
bool ReadEntitlements(const char* bytes, int n, Qo::DynamicArray<sEntitlement>& out) {
    out.removeAll();
    static const char kHead[] = "entitlements 1\n";
    const int head = int(sizeof kHead) - 1;
    // The size limit leaves room for a full file: three words of 128, 18 digits, three spaces and
    // a line end make 406 bytes, less than the 512 allowed per entry.
    if (!bytes || n < head || n > kMaxEntitlements * 512 || std::memcmp(bytes, kHead, size_t(head)) != 0)
        return false;
    const char* p = bytes + head;
    const char* end = bytes + n;
    while (p < end) {
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        // The last entry needs its line end too, so a file cut off within a line is refused.
        if (!lineEnd || out.count >= kMaxEntitlements)
            return false;
        Qo::PureString fields[4];
        int field = 0;
        const char* start = p;
        // The loop includes the line end itself, because that is what closes the last field. Two
        // spaces in a row make an empty field, which is refused below.
        for (const char* c = p; c <= lineEnd; ++c) {
            if (c == lineEnd || *c == ' ') {
                if (field >= 4)
                    return false;
                fields[field++] = Qo::PureString(start, int(c - start));
                start = c + 1;
            }
        }
        // Eighteen digits stay below the largest int64_t, about 9.2e18, so the sum below cannot
        // overflow.
        if (field != 4 || !Word(fields[0]) || !Word(fields[1]) || !Word(fields[2]) ||
            fields[3].getLength() > 18)
            return false;
        int64_t time = 0;
        for (int i = 0; i < fields[3].getLength(); ++i) {
            const char c = fields[3].getText()[i];
            if (c < '0' || c > '9')
                return false;
            time = time * 10 + (c - '0');
        }
        if (fields[3].getLength() == 0)
            return false;
        sEntitlement& e = out.add();
        e.id = fields[0];
        e.product = fields[1];
        e.account = fields[2];
        e.time = time;
        p = lineEnd + 1;
    }
    return true;
}

// Writes the form ReadEntitlements takes. Nothing is checked here: an id, product or account that
// is empty or holds a space, or a negative time, would make the reader refuse the whole file, so
// entries must meet its rules beforehand.
Qo::String WriteEntitlements(const Qo::DynamicArray<sEntitlement>& entries) {
    Qo::String text("entitlements 1\n");
    for (int i = 0; i < entries.count; ++i) {
        // Room for the longest int64_t, 20 characters with its sign, and the space, line end and
        // final zero.
        char time[24];
        std::snprintf(time, sizeof time, " %lld\n", static_cast<long long>(entries[i].time));
        text += entries[i].id;
        text += ' ';
        text += entries[i].product;
        text += ' ';
        text += entries[i].account;
        text += Qo::PureString(time);
    }
    return text;
}

} // namespace Store
