#pragma once

// The table's one display object ("DotMatrix"): the device the channels draw into, its
// palette, the subtitles setting and the layout of texts in fonts. The table creates it
// with the identifier "DotMatrix" and attaches its device before the load work.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/MOK/DotMatrix/DMText.h"
#include "ZIvozo/MOK/MOKServices.h"

class DotMatrixDevice;
class DotMatrixPalette;

class DotMatrix : public GLTarget, public DotMatrixService {
    GL_DECLARE_TARGET(DotMatrix)
public:
    static constexpr int presetCount = 8;

    // Attaches the device: a palette of its own with preset 0, the display's size.
    void SetDMD(DotMatrixDevice* device) override;
    // Preset max(0, min(preset, 7)) into the palette, which the device then draws with.
    void SetDMDPalette(int preset) override;
    // The display channels' side (linking, the per-frame pass, drawing, the dump) arrives
    // with the channels; until then the display draws no channel.
    void LinkInterface(GLTarget*) override {}
    void Process() override {}
    void DisplayInterfaces() override {}
    void Dump() override {}
    void SetSubtitles(bool on) { m_Subtitles = on; }
    bool GetSubtitles() const { return m_Subtitles; }

    // A counted text from the pool with the string laid out in the font (empty without one).
    static GLDotMatrixTextRef Text(GLFont* font, const GLUcs2& string);

    DotMatrixDevice* GetDevice() const { return device; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

    DotMatrixDevice* device = nullptr;
    DotMatrixPalette* palette = nullptr;
    int width = 0;
    int height = 0;

private:
    bool m_Subtitles = false;
};
