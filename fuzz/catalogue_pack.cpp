// Untrusted bytes as a downloaded catalogue pack: the package, its configuration files, its
// records, bundles, icons and server list. Icons outside the pack are looked for in a file
// system without plain files.

#include "Catalogue/PTSHandler.h"

#include "FuzzPackFiles.h"
#include "Qo/BitmapManager.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    readyPackFileSystem();
    static PTSHandler handler;
    handler.Reset();
    handler.CreateFromBuffer(data, int(size));
    if (handler.m_Version != -1 || handler.previewTableCount() != 0 || handler.m_Bundles.count != 0)
        fuzzReached();
    for (int i = 0; i < handler.previewTableCount(); ++i) {
        const cPreviewTableInfo& record = *handler.previewTable(i);
        if (!record.IconTexture.isEmpty() && !record.icon && record.offerIDs.count != 0)
            __builtin_trap(); // an icon found nowhere leaves no offers
    }
    handler.Reset();
    Qo::bitmapRepository.cleanup();
    return 0;
}
