/*
 * Builds a complete file name from a base directory, the name and a suffix. The base directory is
 * shared by the whole program and is cut from the path given to setProgramPath, which therefore
 * has to run before relative names are built. A name starting with '/' is used without it.
 */
#include "Qo/FilenameNormalizer.h"

#include "Qo/Fatal.h"

namespace Qo {

namespace {
String baseDirectory;
}

void FilenameNormalizer::setProgramPath(const PureString& path) {
    // The last slash is kept, so parts join without a separator: "/opt/app/run" leaves
    // "/opt/app/".
    int end = path.getLength();
    while (end > 0 && path.getText()[end - 1] != '/')
        --end;
    if (end > 0)
        baseDirectory.set(path.getText(), end);
    else
        baseDirectory.clear();
}

PureString FilenameNormalizer::getBaseDirectory() {
    return baseDirectory;
}

FilenameNormalizer::FilenameNormalizer(ConstString name, ConstString suffix) {
    PureString base;
    if (!(name.getLength() > 0 && name.getText()[0] == '/'))
        base = baseDirectory;
    // Summed in 64 bits, since three int lengths can overflow an int.
    const long long total = (long long)base.getLength() + name.getLength() + suffix.getLength();
    if (total > 0x7FFFFFFE)
        fatal("FilenameNormalizer: name too long");
    length = int(total);
    char* out = buffer;
    if (length > inlineCapacity - 1) {
        heap = new char[size_t(length) + 1];
        out = heap;
    }
    char* p = out;
    const PureString parts[3] = {base, name, suffix};
    for (const PureString& part : parts) {
        if (part.getLength() > 0) {
            std::memcpy(p, part.getText(), size_t(part.getLength()));
            p += part.getLength();
        }
    }
    *p = '\0';
}

FilenameNormalizer::~FilenameNormalizer() {
    delete[] heap;
}

} // namespace Qo
