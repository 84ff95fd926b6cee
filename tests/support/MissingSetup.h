#pragma once

// What a test does when the machine lacks something it needs (a headless GL context, the DejaVu
// font): on a developer's machine it skips, naming what is missing; under CI=true it fails with
// that one line, since there a missing piece is a broken set-up that a skip would hide.

#include <gtest/gtest.h>

namespace qotest {

// CI=true in the environment.
bool inCi();

} // namespace qotest

// Usable in a test body or a fixture's SetUp (both end there, as GTEST_SKIP does).
#define QO_SKIP_WITHOUT(present, missing)                                                                    \
    do {                                                                                                     \
        if (!(present)) {                                                                                    \
            if (::qotest::inCi())                                                                            \
                GTEST_FAIL() << "CI=true and " << (missing);                                                 \
            GTEST_SKIP() << (missing);                                                                       \
        }                                                                                                    \
    } while (0)

#define QO_SKIP_WITHOUT_GL(present) QO_SKIP_WITHOUT(present, "no headless GL context (Mesa EGL surfaceless)")
#define QO_SKIP_WITHOUT_DEJAVU(present)                                                                      \
    QO_SKIP_WITHOUT(present, "DejaVu Sans is not installed (/usr/share/fonts/truetype/dejavu)")
