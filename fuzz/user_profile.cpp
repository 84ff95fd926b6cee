// Untrusted profile files: the first byte picks the profile's own image (any of its forms:
// sections, legacy behind a header, headerless legacy) or a per-user image. Whatever was
// read, the sections must write back into exactly the size they report.

#include "App/UserProfile.h"
#include "App/UserProfileProcesses.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

namespace {

template <class Owner> void checkSizes(Owner& owner) {
    unsigned length = 0;
    for (int i = 0; i < owner.sectionCount(); ++i)
        length += unsigned(owner.section(i)->GetDataSize()) + 6;
    std::vector<unsigned char> bytes(length);
    DataBufferIOHandler writer(bytes.data(), int(length));
    for (int i = 0; i < owner.sectionCount(); ++i)
        owner.section(i)->Save(writer);
    if (writer.HasFailed() || writer.GetPosition() != length)
        __builtin_trap();
}

} // namespace

// A profile's user key moves into the keychain: a folder of the run's own, never the user's.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/qo-fuzz-profile-XXXXXX";
    if (mkdtemp(folder))
        setenv("XDG_DATA_HOME", folder, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20))
        return 0;
    const unsigned char* bytes = data + 1;
    const int n = int(size) - 1;
    if (data[0] & 1) {
        cUserProfileHandler* handler = cUserProfileHandler::Get();
        handler->ResetAll();
        if (handler->ReadImage(bytes, n))
            fuzzReached();
        checkSizes(*handler);
    } else {
        static UserProfile* profile = new UserProfile();
        profile->setDefaultValues();
        profile->setValuesFrom(bytes, n);
        if (!profile->corrupt)
            fuzzReached();
        checkSizes(*profile);
    }
    return 0;
}
