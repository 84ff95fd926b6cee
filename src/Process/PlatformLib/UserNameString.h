#pragma once

#include <cstdint>
#include <cstring>

#include "Qo/String.h"
#include "Qo/Ucs2.h"

namespace PlatformLib {

// A font that has every glyph: the default where no font is given. Any type with
// `bool HasGlyph(unsigned short) const` (the GUI's fonts) can stand in its place.
struct UserNameAnyGlyph {
    bool HasGlyph(unsigned short) const { return true; }
};

// A player's name as at most N UCS-2 characters. A longer source keeps N - 1 characters
// and ends in an ellipsis, so a cut name always shows that it was cut.
template <int N> class tVudavivUserNameString {
    static_assert(N >= 2, "room for a character and the ellipsis");

public:
    static constexpr unsigned short kEllipsis = 0x2026;
    // Stands for a character the 16-bit buffer cannot hold (above U+FFFF).
    static constexpr unsigned short kReplacement = 0xFFFD;

    tVudavivUserNameString() : m_count(0) {}
    explicit tVudavivUserNameString(const Qo::PureString& utf8) {
        Set(utf8, (const UserNameAnyGlyph*)nullptr);
    }
    explicit tVudavivUserNameString(const Qo::PureUcs2& ucs2) { Set(ucs2, (const UserNameAnyGlyph*)nullptr); }
    template <class Font> tVudavivUserNameString(const Qo::PureString& utf8, const Font* font) {
        Set(utf8, font);
    }
    template <class Font> tVudavivUserNameString(const Qo::PureUcs2& ucs2, const Font* font) {
        Set(ucs2, font);
    }

    // Characters without a glyph in the font (when one is given) become '?'.
    template <class Font> void Set(const Qo::PureUcs2& ucs2, const Font* font) {
        m_count = 0;
        const int length = ucs2.isNull() ? 0 : ucs2.getLength();
        for (int i = 0; i < length && m_count < N - 1; ++i)
            m_chars[m_count++] = Shown(ucs2[i], font);
        if (length > N - 1)
            m_chars[m_count++] = kEllipsis;
    }

    // Decoding stops at the first malformed sequence; the ellipsis then marks the loss too.
    template <class Font> void Set(const Qo::PureString& utf8, const Font* font) {
        m_count = 0;
        if (utf8.isNull() || utf8.getLength() <= 0)
            return;
        const char* p = utf8.getText();
        const char* end = p + utf8.getLength();
        int characters = 0;
        for (const char* q = p; q < end; ++q)
            characters += ((unsigned char)*q & 0xC0) != 0x80;
        bool stopped = false;
        while (m_count < N - 1 && p < end) {
            const int c = Qo::Utf8Util::getAndAdvance(p, end);
            if (c < 0) {
                stopped = true;
                break;
            }
            m_chars[m_count++] = Shown(c > 0xFFFF ? kReplacement : (unsigned short)c, font);
        }
        if (characters > N - 1 || stopped)
            m_chars[m_count++] = kEllipsis;
    }

    int GetCount() const { return m_count; }
    const unsigned short* GetChars() const { return m_chars; }
    Qo::PureUcs2 Get() const { return Qo::PureUcs2(m_chars, m_count); }

private:
    template <class Font> static unsigned short Shown(unsigned short c, const Font* font) {
        return font && !font->HasGlyph(c) ? (unsigned short)'?' : c;
    }

    int32_t m_count;
    unsigned short m_chars[N];
};

// A player's name as at most N bytes of UTF-8, not terminated. A longer source is cut at a
// character boundary and ends in the 3-byte ellipsis.
template <int N> class tVudavivUtf8UserNameString {
    static_assert(N >= 3, "room for the ellipsis");

public:
    tVudavivUtf8UserNameString() : m_count(0) {}
    explicit tVudavivUtf8UserNameString(const Qo::PureString& utf8) { Set(utf8); }

    void Set(const Qo::PureString& utf8) {
        m_count = 0;
        if (utf8.isNull() || utf8.getLength() <= 0)
            return;
        if (utf8.getLength() <= N) {
            std::memcpy(m_bytes, utf8.getText(), size_t(utf8.getLength()));
            m_count = utf8.getLength();
            return;
        }
        const tVudavivUserNameString<N> decoded(utf8);
        unsigned short units[N];
        // Keep all but the last two characters, then as many fewer as the byte budget needs.
        // A text that decodes to less than two characters (malformed) keeps the ellipsis alone.
        int kept = decoded.GetCount() - 2;
        if (kept < 0)
            kept = 0;
        std::memcpy(units, decoded.GetChars(), sizeof(unsigned short) * size_t(kept));
        for (;;) {
            units[kept] = tVudavivUserNameString<N>::kEllipsis;
            if (Qo::Utf8Util::encodedSize(units, kept + 1) <= N || kept == 0)
                break;
            --kept;
        }
        const int written = Qo::Utf8Util::encode(units, kept + 1, m_bytes, N);
        m_count = written < 0 ? 0 : written;
    }

    int GetCount() const { return m_count; }
    const char* GetBytes() const { return reinterpret_cast<const char*>(m_bytes); }
    Qo::PureString Get() const { return Qo::PureString(GetBytes(), m_count); }

private:
    int32_t m_count;
    unsigned char m_bytes[N];
};

} // namespace PlatformLib
