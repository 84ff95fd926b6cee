#pragma once

// The length word of the "4ln" texts, shared by the String and IString readers.

#include "Qo/InputStream.h"

#include <cstring>

namespace Qo::Private {

// Reads the 32-bit length and checks it against what the source still holds: the length
// comes from the data, so nothing is allocated for more than the source can deliver.
// False, with s cleared, for the null text (-1) and for a short read or a bad length; those
// two then call fail() (which reports the failure) after setting the stream's error.
template <class S, class Fail> bool read4lnLength(InputStream& in, S& s, int& length, Fail&& fail) {
    unsigned char bytes[4];
    if (in.read(bytes, 4) != 4) {
        s.clear();
        fail();
        return false;
    }
    std::memcpy(&length, bytes, 4);
    if (length == -1) {
        s.clear();
        return false;
    }
    const long long remaining = in.remainingBytes();
    if (length < 0 || length > remaining) {
        s.clear();
        in.lastError.set(length < 0 ? SysError::Kind_Corrupt : SysError::Kind_EndOfData);
        fail();
        return false;
    }
    return true;
}

} // namespace Qo::Private
