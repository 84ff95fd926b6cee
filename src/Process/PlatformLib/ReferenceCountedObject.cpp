/*
 * Implements the debug null check behind PPtr's dereference operators, naming the type on stderr
 * before it calls Qo::fatal.
 */
#include "PlatformLib/ReferenceCountedObject.h"

#include <stdio.h>

#include "Qo/Fatal.h"

namespace PlatformLib {

void NullPtrAssert(const void* pointer, const char* typeName) {
#ifndef NDEBUG
    if (!pointer) {
        fprintf(stderr, "null reference to %s dereferenced\n", typeName ? typeName : "?");
        Qo::fatal("NullPtrAssert");
    }
#else
    (void)pointer;
    (void)typeName;
#endif
}

} // namespace PlatformLib
