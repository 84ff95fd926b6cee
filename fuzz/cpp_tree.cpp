// Untrusted effect source text through the preprocessor tree: parse, print, parse the print
// again, then decide groups with and without kept lines and simplify. Kept lines must keep
// the printed line count. (A directive inside another directive's line prints its own
// newline, so printing is not idempotent for such lines.)

#include "Qo/CppTree.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

static int countNewlines(const Qo::String& text) {
    int n = 0;
    for (int i = 0; i < text.getLength(); ++i)
        n += text[i] == '\n';
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const Qo::ConstString text(reinterpret_cast<const char*>(data), int(size));

    Qo::TextFileMessages messages;
    messages.fileName = "fuzz.fx";
    Qo::CppTree tree;
    if (!tree.parse(text, messages)) {
        if (messages.text.getLength() == 0)
            abort();
        return 0;
    }
    fuzzReached();
    Qo::String printed;
    tree.get(printed);

    Qo::CppTree again;
    Qo::TextFileMessages againMessages;
    if (!again.parse(printed, againMessages))
        abort();

    Qo::CppTree kept(tree);
    kept.resolve_asDefUndef(Qo::String("A"), true, true);
    kept.resolve_asDefUndef(Qo::String("QO_GLSL"), false, true);
    kept.simplify();
    Qo::String keptText;
    kept.get(keptText);
    if (countNewlines(keptText) != countNewlines(printed))
        abort();

    tree.resolve_asDefUndef(Qo::String("A"), false, false);
    tree.resolve_asDefUndef(Qo::String("QO_GLSL"), true, false);
    tree.simplify();
    Qo::String resolved;
    tree.get(resolved);
    if (resolved.getLength() > printed.getLength())
        abort();
    return 0;
}
