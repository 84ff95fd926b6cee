#pragma once

// The direct-draw channel. It shows nothing of its own: when its turn in the display pass
// comes it fires "render" with itself, and the painters connected there draw through its
// drawing services at that moment. It competes for the display like any channel, is
// switched on and off from the logic, and gives its painters a time base (for scrolling)
// and a blink phase (counted in the passes that reach it).

#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

class DMING;
class GLFont;

// A painter's initial state: its properties saved whole into the caller's scratch buffer and
// kept at the written size, loaded back at a reset.
namespace DMINGSnapshot {
void Take(GLTarget& object, unsigned char* scratch, int size, PlatformLib::RCOReference<DataBuffer>& into);
// False without a snapshot.
bool Restore(GLTarget& object, PlatformLib::RCOReference<DataBuffer>& from);
} // namespace DMINGSnapshot

template <> struct GLArgumentType<DMING*> {
    static const char* Name() { return "PDMING"; }
};

// The interface type of direct-draw channels: a plain channel under its own name.
class DMING_Interface : public DMInterfaceBase {
    GL_DECLARE_TARGET(DMING_Interface)
};

class DMING : public DMING_Interface {
    GL_DECLARE_TARGET(DMING)
public:
    GL_SIGNAL_INDEX(render)

    static constexpr int positionTextMax = 16;

    // Starts switched off whatever the logic file says; the priority comes from the delta
    // (and the owner) alone; the serialisable properties are kept for Reset.
    void Initialize() override;
    // Back to the state of Initialize: off, its priority and StartTime then.
    void Reset() override;
    void DMInit(DotMatrix* display) override;
    // Paints through "render"; claims the display when stopProcess is set.
    bool Display(DotMatrix* display) override;

    void OnsetOn(const long long&);
    void OnsetOff(const long long&);
    void OnsetStopProcess(const bool& v) { SetstopProcess(v); }

    // Draws text at a position given by layout letters or numbers, in a width x height
    // window, blinking or scrolling when it does not fit; answers the first free column
    // after the text (with a one-dot gap), also when the text is hidden. Only while
    // "render" fires does it draw.
    int TextAt(const GLStr& x, const GLStr& y, const GLUcs2& text, GLFont* font, bool blink, int width,
               int height, int minX, float scrollTime) const;
    // Draws text at the whole numbers x and y hold (anything else counts as 0), clipped.
    void DrawTextXYClip(const GLStr& x, const GLStr& y, const GLUcs2& text, GLFont* font, int clipX,
                        int clipY, int clipWidth, int clipHeight) const;
    // Draws the animation's current frame at (x, y); answers whether its movie plays.
    bool DrawAnimXY(DotmatrixAnimation* animation, int x, int y) const;

    // The whole number a position text holds; anything else is 0.
    static int PositionNumber(const GLStr& s);
    // The decimal text of a number, as the position slots store it.
    static void SetDecimal(GLStr& out, long long value);

    void SetStartTime(const float& v) { m_StartTime = v; }
    const float& GetStartTime() const { return m_StartTime; }

    DotMatrix* GetPaintMatrix() const { return paintMatrix; }
    bool GetBlinkPhase() const { return blinkPhase; }
    int GetPaintCount() const { return paintCount; }

private:
    float m_StartTime = 0.0f;
    DotMatrix* paintMatrix = nullptr;
    bool blinkPhase = true;
    int paintCount = 0;
    PlatformLib::RCOReference<DataBuffer> initialState;
};
