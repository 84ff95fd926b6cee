#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"

#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_palette.h"
#include "ZIvozo/Common/Core/GLEngine.h"

GL_IMPLEMENT_TARGET(DotMatrix)

void DotMatrix::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotMatrix", &DotMatrix::Create, false);
    GLTarget::RegisterTarget(&desc);
}

void DotMatrix::SetDMD(DotMatrixDevice* attached) {
    device = attached;
    palette = device ? device->createPalette() : nullptr;
    SetDMDPalette(0);
    width = DotMatrixDevice::width;
    height = DotMatrixDevice::height;
}

void DotMatrix::SetDMDPalette(int preset) {
    if (!device || !palette)
        return;
    copyDotMatrixPreset(*palette, preset < 0 ? 0 : (preset >= presetCount ? presetCount - 1 : preset));
    device->palette = palette;
}

GLDotMatrixTextRef DotMatrix::Text(GLFont* font, const GLUcs2& string) {
    GLDotMatrixTextRef result(GLDotMatrixTextPool::Get().Acquire());
    if (font) {
        font->GetText(result, string);
    } else {
        // Nothing to lay out with: an empty text.
        result->count = 0;
        result->width = 0;
        result->height = 0;
    }
    return result;
}
