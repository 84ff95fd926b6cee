/*
 * Runs a display channel whose picture is drawn by the listeners of its signal. Display parks the
 * matrix in paintMatrix, advances the blink count and emits "render" with the channel itself;
 * TextAt then places and draws text through that matrix, and outside the emission it only
 * measures. DrawTextXYClip and DrawAnimXY go through dotMatrix instead. Reset depends on the
 * snapshot that Initialize takes, and "setOn" stamps the time from which TextAt scrolls. The
 * snapshot and number helpers also serve DMING_Animation.
 */
#include "ZIvozo/MOK/DotMatrix/DMING.h"

#include <cmath>
#include <cstring>

#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_movie.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"

void DMINGSnapshot::Take(GLTarget& object, unsigned char* scratch, int size,
                         PlatformLib::RCOReference<DataBuffer>& into) {
    // Saved whole, however long the properties grow: the buffer is cut to what was written.
    DataBufferIOHandler io(scratch, size);
    // Restore passes the same all-ones mask to Load, so both sides must change together or the
    // bytes are read back differently.
    object.Save(io, 0xFFFFFFFFu);
    const unsigned written = io.GetPosition();
    into = new DataBuffer(written);
    if (written > 0)
        std::memcpy(into->GetData(), scratch, written);
}

bool DMINGSnapshot::Restore(GLTarget& object, PlatformLib::RCOReference<DataBuffer>& from) {
    if (!from.Get())
        return false;
    DataBufferIOHandler io(from);
    object.Load(io, 0xFFFFFFFFu);
    return true;
}

namespace {

// Marks a position text that is neither a number nor a known letter. TextAt clamps it to 0 for X,
// but Y keeps it, which puts the text far above the display.
constexpr int notPlaced = -9999999;

// Keeps the low 32 bits and reads them as signed: 4294967297 becomes 1, 4294967295 becomes -1.
int Low32(long long v) {
    return int(unsigned(static_cast<unsigned long long>(v) & 0xFFFFFFFFu));
}

// Halves go away from zero (2.5 gives 3, -2.5 gives -3). NaN gives 0 and large values stop at the
// int limits, because converting an out-of-range double to int is undefined.
int RoundHalfAway(double v) {
    if (!(v == v))
        return 0;
    v = std::round(v);
    if (v >= 2147483647.0)
        return 0x7FFFFFFF;
    if (v <= -2147483648.0)
        return -0x7FFFFFFF - 1;
    return int(v);
}

// A position text in capitals, in a fixed buffer; longer texts stay empty (no letter, no number).
struct PositionText {
    char text[DMING::positionTextMax + 1] = {};
    int length = 0;

    // A null or over-long text leaves length at 0, so IsNumber and Is both answer false and Number
    // gives 0.
    explicit PositionText(const GLStr& s) {
        const int n = int(s.GetLength());
        if (n > DMING::positionTextMax || !s.GetText())
            return;
        for (int i = 0; i < n; ++i) {
            char c = s.GetText()[i];
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
            text[i] = c;
        }
        length = n;
    }
    bool IsNumber() const { return length > 0 && Qo::PureString(text, length).isS32(); }
    int Number() const { return IsNumber() ? int(Qo::PureString(text, length).asS32()) : 0; }
    bool Is(char letter) const { return length == 1 && text[0] == letter; }
};

// Whole numbers only; anything else (also an over-long text) is 0.
int NumberOf(const GLStr& s) {
    return PositionText(s).Number();
}

} // namespace

// ---- DMING_Interface -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DMING_Interface)

void DMING_Interface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DMInterfaceBase::GetDescStatic(), registered, "DMING_Interface", &DMING_Interface::Create,
                   false);
    GLTarget::RegisterTarget(&desc);
}

// ---- DMING ---------------------------------------------------------------------------------

int DMING::PositionNumber(const GLStr& s) {
    return NumberOf(s);
}

// Collects the digits lowest first, then reverses them behind the sign: -120 yields 0, 2, 1 and
// ends as "-120". The do-while makes zero come out as "0" instead of an empty text.
void DMING::SetDecimal(GLStr& out, long long value) {
    char digits[24];
    int n = 0;
    // Negated as unsigned, since the smallest long long has no positive counterpart and negating
    // it signed would overflow.
    unsigned long long magnitude =
        value < 0 ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = char('0' + int(magnitude % 10u));
        magnitude /= 10u;
    } while (magnitude != 0);
    char text[24];
    int length = 0;
    if (value < 0)
        text[length++] = '-';
    while (n > 0)
        text[length++] = digits[--n];
    out.Set(text, unsigned(length));
}

GL_IMPLEMENT_TARGET(DMING)

void DMING::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*DMING_Interface::GetDescStatic(), registered, "DMING", &DMING::Create, false);
    static GLFloatPVP startTimeProvider(0.0f);
    desc.AddProperty<&DMING::SetStartTime, &DMING::GetStartTime>("StartTime", &startTimeProvider, 3);
    desc.AddSlot("setOn", "void", GLSetter::Make<&DMING::OnsetOn>());
    desc.AddSlot("setOff", "void", GLSetter::Make<&DMING::OnsetOff>());
    desc.AddSlot<&DMING::OnsetStopProcess>("setStopProcess");
    desc.AddSignal("render", GLArgumentType<DMING*>::Name(), SignalrenderIndex());
    GLTarget::RegisterTarget(&desc);
}

void DMING::Initialize() {
    DMInterfaceBase::Initialize();
    blinkPhase = true;
    paintCount = 0;
    StopRunning();
    // Delta plus owner priority, added unsigned so that an overflow wraps: delta 5 under an owner
    // at 100 gives 105.
    int priority = Low32(GetpriorityDelta());
    if (GLResourceOwnerBase* owner = *GetOwner())
        priority = int(unsigned(priority) + unsigned(Low32(owner->priority)));
    // Exactly one place calls SetPriority: here with a debug version of 1 or more, otherwise
    // DMInit, which picks up the value stored here. The two conditions must stay opposites.
    if (engine && engine->GetDebugVersion() >= 1)
        SetPriority(priority);
    else
        StorePriority(priority);
    // Taken last, so that the snapshot follows the switch-off and the computed priority; taken
    // earlier, Reset would bring back the values from before them.
    unsigned char bytes[512];
    DMINGSnapshot::Take(*this, bytes, int(sizeof(bytes)), initialState);
}

// Without a snapshot nothing changes and PostLoad is skipped. The blink count is not set back
// here.
void DMING::Reset() {
    if (!DMINGSnapshot::Restore(*this, initialState))
        return;
    DMInterfaceBase::PostLoad();
}

void DMING::DMInit(DotMatrix*) {
    if (!engine || engine->GetDebugVersion() <= 0)
        SetPriority(GetPriority());
}

bool DMING::Display(DotMatrix* display) {
    paintMatrix = display;
    // Wraps through unsigned arithmetic; the phase only needs the count modulo 20.
    paintCount = int(unsigned(paintCount) + 1u);
    // The phase flips every ten passes: counts 1 to 9 are hidden, 10 to 19 shown, 20 to 29 hidden
    // again.
    blinkPhase = ((unsigned(paintCount) / 10u) & 1u) != 0;
    DMING* self = this;
    EmitValue(SignalrenderIndex(), self);
    // Cleared so that a TextAt call after the emission finds no device and cannot draw.
    paintMatrix = nullptr;
    return GetstopProcess();
}

// Each call restamps the start time, so switching on again also restarts any scrolling from the
// left end of the text.
void DMING::OnsetOn(const long long&) {
    StartRunning();
    m_StartTime = engine ? engine->GetTime() : 0.0f;
}

void DMING::OnsetOff(const long long&) {
    StopRunning();
}

// Lays the text out once, derives X and Y from its size, draws if a device is there, and returns
// the next column in every case, so painters can chain texts. A missing layout counts as size 0.
// Example: X 10 and a text 20 wide fill columns 10 to 29, column 30 is the gap, and 31 is
// returned.
int DMING::TextAt(const GLStr& x, const GLStr& y, const GLUcs2& text, GLFont* font, bool blink, int width,
                  int height, int minX, float scrollTime) const {
    const GLDotMatrixTextRef laidOut = DotMatrix::Text(font, text);
    const int textWidth = laidOut.Get() ? int(laidOut->width) : 0;
    const int textHeight = laidOut.Get() ? int(laidOut->height) : 0;
    const PositionText px(x);
    const PositionText py(y);

    int X;
    // A number is used as it stands, even a negative one; the clamp to 0 below applies to letters
    // only.
    if (px.IsNumber()) {
        X = px.Number();
    } else {
        if (px.Is('L')) {
            X = 0;
        } else if (px.Is('R')) {
            // Right alignment measures from the full device width, while centring uses the width
            // passed in. A minX of 0 means no lower limit.
            X = DotMatrixDevice::width - textWidth;
            if (minX != 0 && X < minX)
                X = minX;
        } else if (px.Is('C')) {
            // A 40-dot text in a 128-dot window starts at 44; one wider than the window goes
            // negative and is clamped below.
            X = (width - textWidth) / 2;
            if (minX != 0 && X < minX)
                X = minX;
        } else {
            X = notPlaced;
        }
        if (X < 0)
            X = 0;
    }

    int Y;
    if (py.IsNumber())
        Y = py.Number();
    else if (py.Is('U') || py.Is('T'))
        Y = 0;
    else if (py.Is('D') || py.Is('B'))
        Y = DotMatrixDevice::height - textHeight;
    else
        Y = notPlaced;

    DotMatrixDevice* device = paintMatrix ? paintMatrix->GetDevice() : nullptr;
    if (device && laidOut.Get()) {
        // A text exactly as wide as the window takes the scrolling branch, where its offset is 0
        // and blink has no effect.
        if (textWidth < width) {
            if (!blink || blinkPhase)
                device->drawText(*laidOut.Get(), X, Y, X, Y, width, height);
        } else {
            const double pi = 3.14159265358979323846;
            const double elapsed = double(engine ? engine->GetTime() : 0.0f) - double(m_StartTime);
            // One scrollTime covers the way there and back. Starting at pi / 2 puts s at its
            // maximum, the left end of the text; a scrollTime of 0 holds it there and avoids the
            // division.
            const double phase =
                scrollTime != 0.0f ? 2.0 * pi * elapsed / double(scrollTime) + pi / 2.0 : pi / 2.0;
            // Overdriving the sine by 1.2 and cutting it at 1 and -1 rests the text at each end
            // for about 19% of the period.
            double s = 1.2 * std::sin(phase);
            if (s > 1.0)
                s = 1.0;
            if (s < -1.0)
                s = -1.0;
            // Runs from 0 at s = 1 to textWidth - width at s = -1. With a window of 100 and a text
            // of 140 the text slides left by up to 40 dots, while the clip window stays at X.
            const int offset = RoundHalfAway(double(width - textWidth) * (s - 1.0) * 0.5);
            device->drawText(*laidOut.Get(), X - offset, Y, X, Y, width, height);
        }
    }
    return int(unsigned(X) + unsigned(textWidth) + 1u);
}

// Layout letters are not understood here: "C" counts as 0, unlike in TextAt.
void DMING::DrawTextXYClip(const GLStr& x, const GLStr& y, const GLUcs2& text, GLFont* font, int clipX,
                           int clipY, int clipWidth, int clipHeight) const {
    DotMatrixDevice* device = dotMatrix ? dotMatrix->GetDevice() : nullptr;
    if (!device)
        return;
    const GLDotMatrixTextRef laidOut = DotMatrix::Text(font, text);
    if (laidOut.Get())
        device->drawText(*laidOut.Get(), NumberOf(x), NumberOf(y), clipX, clipY, clipWidth, clipHeight);
}

bool DMING::DrawAnimXY(DotmatrixAnimation* animation, int x, int y) const {
    DotMatrixMovie* movie = animation ? animation->movie : nullptr;
    if (!movie)
        return false;
    DotMatrixDevice* device = dotMatrix ? dotMatrix->GetDevice() : nullptr;
    const int frame = movie->frameToShow();
    // A negative frame draws nothing, yet the playing state is still returned.
    if (device && movie->frames && frame >= 0)
        device->drawImage(&movie->frames[frame], x, y, 0, 0, DotMatrixDevice::width, DotMatrixDevice::height);
    return movie->playing;
}
