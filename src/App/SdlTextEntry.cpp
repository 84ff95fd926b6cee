/*
 * Collects typed text in a fixed buffer of 16-bit units while the entry is open. Show seeds the
 * buffer and starts SDL text input; HandleEvent then passes typed text to Append, which decodes
 * the UTF-8, and on to Add, which enforces the size limit. Enter, Escape and Hide all end in
 * Close, which leaves the buffer alone, so the text can still be read until the next Show.
 */
#include "App/SdlTextEntry.h"

#include "App/PlatformUtilities.h"

#include <SDL2/SDL.h>

void cSdlTextEntry::Show(const Qo::PureUcs2& initialText) {
    m_Length = 0;
    m_Cancelled = false;
    for (int i = 0; i < initialText.getLength(); ++i)
        Add(initialText[i]);
    m_Open = true;
    SDL_StartTextInput();
}

void cSdlTextEntry::Hide() {
    // An entry already closed by Enter keeps its result; closing it again here would turn it into
    // a cancelled one.
    if (m_Open)
        Close(true);
}

void cSdlTextEntry::Close(bool cancelled) {
    m_Cancelled = cancelled;
    m_Open = false;
    SDL_StopTextInput();
}

void cSdlTextEntry::Add(unsigned short unit) {
    if (m_Length >= MaxCharacters) {
        if (!m_OverflowLogged)
            log_platform.logArray_(Qo::LogLevel_NOTICE,
                                   "text entry: more than 1024 characters; the rest is ignored", 0, nullptr);
        m_OverflowLogged = true;
        return;
    }
    m_Text[m_Length++] = unit;
}

void cSdlTextEntry::Append(const char* utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        unsigned int c = *p;
        int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0) {
            ++p; // not a lead byte
            continue;
        }
        c &= extra == 0 ? 0x7Fu : extra == 1 ? 0x1Fu : extra == 2 ? 0x0Fu : 0x07u;
        int n = 1;
        bool valid = true;
        for (; n <= extra; ++n) {
            // The terminating zero fails this test too, so a sequence cut short never reads past
            // the string. For C3 A9, c starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
            if ((p[n] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (p[n] & 0x3Fu);
        }
        // After a broken sequence n stops at the offending byte, which is then examined again as a
        // possible lead byte.
        p += n;
        // characters beyond the basic plane have no UCS-2 unit
        if (valid && c <= 0xFFFF && !(c >= 0xD800 && c <= 0xDFFF))
            Add(static_cast<unsigned short>(c));
    }
}

bool cSdlTextEntry::HandleEvent(const SDL_Event& event) {
    if (!m_Open)
        return false;
    switch (event.type) {
    case SDL_TEXTINPUT:
        Append(event.text.text);
        return true;
    case SDL_TEXTEDITING:
        return true;
    case SDL_KEYUP:
        // releases go on, so that a key held when the entry opened does not stay held
        return false;
    case SDL_KEYDOWN:
        switch (event.key.keysym.sym) {
        case SDLK_BACKSPACE:
            if (m_Length > 0)
                --m_Length;
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            Close(false);
            break;
        case SDLK_ESCAPE:
            Close(true);
            break;
        default:
            break;
        }
        return true;
    default:
        return false;
    }
}
