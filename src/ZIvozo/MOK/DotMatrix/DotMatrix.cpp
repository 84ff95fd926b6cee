/*
 * Runs the display's channels and decides which one is on top. Each Process pass updates the
 * running channels, clears the present buffer and paints them in list order until one reports that
 * it ends the walk; delayed channels follow in a second walk. The channel that ended the painting
 * is remembered in topChannel, so that its predecessor can be cleared when it is replaced.
 */
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"

#include "DotMatrix/dotmatrix_device.h"
#include "DotMatrix/dotmatrix_palette.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

GL_IMPLEMENT_TARGET(DotMatrix)

void DotMatrix::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "DotMatrix", &DotMatrix::Create, false);
    GLTarget::RegisterTarget(&desc);
}

void DotMatrix::SetDMD(DotMatrixDevice* attached) {
    device = attached;
    // The palette must exist before the preset is copied; with a null device both steps leave
    // nothing behind.
    palette = device ? device->createPalette() : nullptr;
    SetDMDPalette(0);
    width = DotMatrixDevice::width;
    height = DotMatrixDevice::height;
}

void DotMatrix::SetDMDPalette(int preset) {
    if (!device || !palette)
        return;
    // Out-of-range presets are clamped to the first or last one.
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

int DMICompare::Priority(DMInterfaceBase* channel) {
    return channel->GetPriority();
}

void DotMatrix::LinkInterface(GLTarget* channel) {
    if (channel && GLTarget::IsInstanceOf(channel->desc, Qo::PureString("DMInterfaceBase")))
        static_cast<DMInterfaceBase*>(channel)->DMInit(this);
}

void DotMatrix::SetPriority(DMInterfaceBase* channel, int priority) {
    if (!channel)
        return;
    // The channel leaves the list under its old priority and re-enters under the new one, since
    // changing it in place would break the list's order.
    runningChannels.Remove(channel);
    channel->StorePriority(priority);
    if (channel->GetRun())
        runningChannels.Insert(channel);
}

void DotMatrix::Process() {
    if (!device)
        return;
    // Those running now, each once: end reports may take channels out of the list (or put
    // new ones in, which wait for the next pass) while the walk goes on.
    m_Processed.removeAll();
    // A channel taken out during the walk is still processed in this pass, because the copy keeps
    // it.
    m_Processed.addArray(runningChannels.items.items, runningChannels.items.count);
    for (int i = 0; i < m_Processed.count; ++i)
        m_Processed[i]->ProcessDMI();
    device->clearPresentBuffer(0);
    DisplayInterfaces();
}

void DotMatrix::DisplayInterfaces() {
    if (!device)
        return;
    delayedChannels.removeAll();
    DMInterfaceBase* winner = nullptr;
    const bool delayedLowestFirst = engine && engine->GetDiridVersion() >= 10;
    for (int i = 0; i < runningChannels.GetCount(); ++i) {
        DMInterfaceBase* channel = runningChannels[i];
        if (channel->GetdelayedPaint()) {
            // For running channels A, B, C, all delayed, version 10 and up paints C, B, A, and
            // earlier ones A, B, C.
            if (delayedLowestFirst)
                delayedChannels.addAt(0, channel);
            else
                delayedChannels.add(channel);
            continue;
        }
        if (channel->Display(this)) {
            // Ending the walk here also leaves out delayed channels further down the list, which
            // have not been collected yet.
            winner = channel;
            break;
        }
    }
    for (int i = 0; i < delayedChannels.count; ++i) {
        if (delayedChannels[i]->Display(this)) {
            winner = delayedChannels[i];
            break;
        }
    }
    // When no channel ends the walk, the previous top channel is kept and not cleared.
    if (!winner || winner == topChannel)
        return;
    if (topChannel && topChannel->ClearIfNotVisible())
        topChannel->Clear();
    topChannel = winner;
}

void DotMatrix::Dump() {
    for (int i = 0; i < runningChannels.GetCount(); ++i)
        runningChannels[i]->DumpInterface();
}

void DotMatrix::Reset() {
    // Only forgets the top channel; it is not cleared, and the running list stays as it is.
    topChannel = nullptr;
}
