#pragma once

namespace Qo {

// Error record of streams, files and directories: what went wrong and the operating
// system's own number for it. It only records; its owner decides what to do.
struct SysError {
    enum Kind {
        Kind_None = 0,
        Kind_EndOfData = 1,
        Kind_System = 2,
        Kind_NotFound = 3,
        Kind_Corrupt = 4,
    };

    int kind = Kind_None;
    int number = 0; // errno as the system gave it

    void clear() {
        kind = Kind_None;
        number = 0;
    }
    void set(int k, int n = 0) {
        kind = k;
        number = n;
    }
    bool isError() const { return kind != Kind_None; }

    // Takes the calling thread's errno.
    void setFromErrno();
    // ENOENT is "not found", any other non-zero number a system error, 0 no error.
    void setFromErrno(int e);
};

} // namespace Qo
