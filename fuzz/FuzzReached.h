#pragma once

// Every target calls fuzzReached() where an input has got through the target's gate (a
// hash, a header, a layout) into the parser the target is named for. The first call of a run
// prints "fuzz: reached the parser"; tools/fuzz.sh fails a target whose log does not show
// that line before the fuzzer's "INITED", that is, none of whose seeds got there. Every
// target is compiled with this header included (fuzz/CMakeLists.txt), so that taking part
// is that one call.

#include <stdio.h>

inline void fuzzReached() {
    static bool said = false;
    if (!said) {
        said = true;
        fputs("fuzz: reached the parser\n", stderr);
    }
}
