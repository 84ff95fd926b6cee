/*
 * Helpers for length-counted text: in-place replacement, tokenizing, hex parsing, prefixes and two
 * name checks, plus a sleep in milliseconds. The text may hold NUL bytes, so the loops run on the
 * length and not on a terminator. The functions share no state; only ParseHex builds on another
 * one, ParseHexChr. The two checks differ: an empty file name is refused, while an empty relative
 * path passes.
 */
#include "PlatformLib/Utils.h"

#include "Qo/Time.h"

#include <string.h>

namespace PlatformLib {

int Replace(const Qo::PureString& text, char from, char to) {
    // Writes go through the const reference into the storage, so other views of the same bytes
    // change too; the text must not lie in read-only memory.
    char* p = const_cast<char*>(text.getText());
    int replaced = 0;
    for (int i = 0; p && i < text.getLength(); ++i) {
        if (p[i] == from) {
            p[i] = to;
            ++replaced;
        }
    }
    return replaced;
}

void Tokenize(const Qo::PureString& text, const Qo::PureString& separators, char quote,
              Qo::DynamicArray<Qo::PureString, Qo::ExponentialGrowth<512>, Qo::DefaultMemoryAllocator>& out) {
    out.removeAll();
    const char* p = text.getText();
    const int n = p ? text.getLength() : 0;
    const char* seps = separators.getText();
    const int sepCount = seps ? separators.getLength() : 0;

    bool inQuotes = false;
    int start = 0;
    for (int i = 0; i < n; ++i) {
        char c = p[i];
        if (c == quote) {
            // Quotes stay in the piece for now and hide separators: a,"b,c" split at commas gives
            // a and "b,c".
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (sepCount > 0 && memchr(seps, c, (size_t)sepCount)) {
            if (i > start)
                out.add(Qo::PureString(p + start, i - start));
            start = i + 1;
        }
    }
    if (n > start)
        out.add(Qo::PureString(p + start, n - start));

    // Only a piece wrapped whole is stripped: x"y" keeps its quotes, and "" becomes an empty piece
    // that stays in out.
    for (int i = 0; i < out.count; ++i) {
        Qo::PureString& piece = out.items[i];
        int length = piece.getLength();
        if (length >= 2 && piece[0] == quote && piece[length - 1] == quote)
            piece = Qo::PureString(piece.getText() + 1, length - 2);
    }
}

unsigned char ParseHexChr(char c) {
    if (c >= 'A' && c <= 'F')
        return (unsigned char)(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return (unsigned char)(c - 'a' + 10);
    return (unsigned char)(c - '0');
}

uint64_t ParseHex(const Qo::PureString& text) {
    const char* p = text.getText();
    int n = p ? text.getLength() : 0;
    int i = 0;
    if (n >= 2 && p[0] == '0' && p[1] == 'x')
        i = 2;
    uint64_t r = 0;
    // 0x1F gives 1, then 1 * 16 + 15 = 31.
    for (; i < n; ++i)
        r = r * 16 + ParseHexChr(p[i]);
    return r;
}

void PSleep(int milliseconds) {
    // Widening before the multiplication keeps the product out of int range trouble.
    Qo::sleep(Qo::BigTime((int64_t)milliseconds * Qo::bigTimeUnitsPerSecond / 1000));
}

Qo::PureString StrLeft(const Qo::PureString& text, int n) {
    if (n <= 0)
        return Qo::PureString(text.getText(), 0);
    if (n >= text.getLength())
        return text;
    return Qo::PureString(text.getText(), n);
}

bool IsSafeFileName(const Qo::PureString& name) {
    const char* p = name.getText();
    int n = name.getLength();
    if (!p || n <= 0 || n > kMaxSafeFileNameLength)
        return false;
    if (memchr(p, '/', (size_t)n) || memchr(p, 0, (size_t)n))
        return false;
    if (n == 1 && p[0] == '.')
        return false;
    // Two dots in a row are refused anywhere, so a..b fails too.
    for (int i = 0; i + 1 < n; ++i)
        if (p[i] == '.' && p[i + 1] == '.')
            return false;
    return true;
}

bool IsSafeRelativePath(const Qo::PureString& path) {
    const char* p = path.getText();
    int n = p ? path.getLength() : 0;
    if (n > 0 && p[0] == '/')
        return false;
    if (n > 0 && memchr(p, 0, (size_t)n))
        return false;
    int start = 0;
    // Runs one step past the end to close the last component: in a/.. it starts at 2 and closes at
    // i == 4. Here a..b passes.
    for (int i = 0; i <= n; ++i) {
        if (i == n || p[i] == '/') {
            if (i - start == 2 && p[start] == '.' && p[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

} // namespace PlatformLib
