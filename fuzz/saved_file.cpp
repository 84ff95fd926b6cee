// Opens untrusted saved-file bytes at each security level (the first byte picks one) and
// the same bytes as a bare envelope, a checksummed buffer and a stored digest.

#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Hash.h"
#include "PlatformLib/SaveFileJob.h"

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// Gives the bytes after the selector to the full decoder, to the envelope decryption and to a
// plain reader in turn. Refused input is a normal outcome; a trap means that a result contradicts
// its error code or its size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One byte is needed for the selector; with size 1 the remaining data is empty and n is 0.
    if (size < 1 || size > (1u << 20))
        return 0;
    PlatformLib::eFileSecurityLevel level = (PlatformLib::eFileSecurityLevel)(data[0] % 4);
    const char* bytes = (const char*)data + 1;
    int n = (int)size - 1;

    PlatformLib::eFileErrorCodes error = PlatformLib::FileErrorNone;
    PlatformLib::RCOReference<PlatformLib::DataBuffer> file = PlatformLib::DataBuffer::Copy(bytes, n);
    PlatformLib::RCOReference<PlatformLib::DataBuffer> result =
        PlatformLib::LoadFileJob::DecodeData(file, level, &error);
    // Traps when there is neither a result nor an error, and also when there are both.
    if (!result == (error == PlatformLib::FileErrorNone))
        __builtin_trap();
    if (result)
        fuzzReached();

    // A fresh copy, so nothing the decoder did to its buffer reaches this step.
    PlatformLib::RCOReference<PlatformLib::DataBuffer> copy = PlatformLib::DataBuffer::Copy(bytes, n);
    PlatformLib::RCOReference<PlatformLib::DataBuffer> payload =
        PlatformLib::DataBuffer::Decrypt(copy, PlatformLib::GetFileKey());
    // A payload must be at least 52 bytes shorter than its input: n = 60 allows up to 8. Below 52
    // the limit is negative, so no payload at all may come back.
    if (payload && payload->GetLength() > n - 52)
        __builtin_trap();

    PlatformLib::ReadBuffer reader = PlatformLib::ReadBuffer::Attach(bytes, n);
    bool checked = reader.CheckChecksum();
    PlatformLib::Hash stored = PlatformLib::Hash::Read(reader);
    return checked && stored.GetAsU32() == 0 ? 1 : 0;
}
