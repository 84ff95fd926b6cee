#pragma once

#include "Qo/String.h"

namespace Qo {

// Makes an engine file name native: relative names are taken from the program's
// directory, absolute ones ("/...") are used as they are. The result is NUL-terminated,
// inside the object up to 254 characters, on the heap beyond.
class FilenameNormalizer {
public:
    static constexpr int inlineCapacity = 255; // characters + NUL

    FilenameNormalizer(ConstString name, ConstString suffix = ConstString());
    ~FilenameNormalizer();
    FilenameNormalizer(const FilenameNormalizer&) = delete;
    FilenameNormalizer& operator=(const FilenameNormalizer&) = delete;

    const char* getText() const { return heap ? heap : buffer; }
    int getLength() const { return length; }
    operator const char*() const { return getText(); }

    // The program's own path (its first argument); set by the system start-up.
    // Relative names resolve against its directory part, up to and including the last
    // "/"; a path without "/" gives no directory.
    static void setProgramPath(const PureString& path);
    static PureString getBaseDirectory();

    char buffer[inlineCapacity];
    char* heap = nullptr;
    int length = 0;
};

} // namespace Qo
