#pragma once

// A counter of the users that want the RZT display off: the menus and message boxes pair each
// disable with an enable. Nothing reads the count or the flag yet.

class cVudavivRZTHandler {
public:
    // The display flag from bit 0 of the profile's flags word.
    void Init();
    void DisableDisplay() { ++m_DisableCount; }
    // Never below 0: an unpaired enable changes nothing.
    void EnableDisplay() {
        if (m_DisableCount > 0)
            --m_DisableCount;
    }
    int GetDisableCount() const { return m_DisableCount; }
    bool GetDisplayFlag() const { return m_Display; }

private:
    int m_DisableCount = 0;
    bool m_Display = false;
};

extern cVudavivRZTHandler gRZTHandler;
