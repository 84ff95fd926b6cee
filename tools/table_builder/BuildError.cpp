/*
 * Throws a BuildError, dropping the prefix when `where` is empty.
 */
#include "table_builder/BuildError.h"

namespace tablebuilder {

void fail(const std::string& where, const std::string& what) {
    throw BuildError(where.empty() ? what : where + ": " + what);
}

} // namespace tablebuilder
