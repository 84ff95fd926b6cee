// Untrusted bytes as a push payload: the JSON reader, then its command line through the receipt
// into a queue that only checks what it is given.

#include "Catalogue/PushReceipt.h"

#include <stddef.h>
#include <stdint.h>

namespace {

struct CheckingQueue : cPushNotificationQueue {
    void TableReleased(const Qo::String&, int tableId, int, const Qo::String&, const Qo::String&) override {
        if (tableId < 1)
            __builtin_trap(); // the receipt refuses a table id below 1
    }
    void OpenURL(const Qo::String&, const Qo::String&, const Qo::String&) override {}
    void Inform(const Qo::String&, const Qo::String&) override {}
    void MultiTableReleased(const Qo::String&, const Qo::String&,
                            const Qo::EmbeddedArray<Qo::String, 4>&) override {}
    void ShowBundle(const Qo::String&, const Qo::String&) override {}
    void StartSkillzGame(const Qo::String&) override {}
    void TexturedInform(const Qo::String&, const Qo::String&, int) override {}
    void SetStartWithNotification(bool) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    sPushPayload payload;
    CheckingQueue queue;
    sPushSystemRecord system;
    if (ReadPushPayload(bytes, int(size), payload)) {
        fuzzReached();
        ProcessPushNotification(&payload, false, queue, system);
    }
    // The same bytes as a bare command line.
    sPushPayload line;
    line.hasAps = true;
    line.hasId = size % 2 == 0;
    line.command.set(bytes, int(size));
    ProcessPushNotification(&line, true, queue, system);
    return 0;
}
