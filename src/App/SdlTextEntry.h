#pragma once

// The OS keyboard of the Linux program: SDL text input. While the dialog is open the window's
// keys belong to it alone: typed text is appended, Backspace removes the last character, Enter
// posts and Escape cancels; text input stops when the dialog closes, or when the dialog goes
// before that.

#include "App/TextEntryDialog.h"

union SDL_Event;

class cSdlTextEntry : public OskPresenter {
public:
    // Characters kept; typing beyond is ignored (logged once).
    enum { MaxCharacters = 1024 };

    void Show(const Qo::PureUcs2& initialText) override;
    bool IsClosed() override { return !m_Open; }
    bool IsCancelled() override { return m_Cancelled; }
    Qo::PureUcs2 GetText() override { return Qo::PureUcs2(m_Text, m_Length); }
    void Hide() override;

    // While open, takes every key press and text event (true); false for anything else (key
    // releases too, so that no key stays held elsewhere).
    bool HandleEvent(const SDL_Event& event);
    bool IsOpen() const { return m_Open; }

private:
    void Close(bool cancelled);
    void Append(const char* utf8);
    void Add(unsigned short unit);

    unsigned short m_Text[MaxCharacters] = {};
    int m_Length = 0;
    bool m_Open = false;
    bool m_Cancelled = false;
    bool m_OverflowLogged = false;
};
