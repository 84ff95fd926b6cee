#include "Table/Table.h"

// The saved state and the reset of a table come with the frame processing; until then they
// keep nothing.

void Table::loadState(Qo::InputStream& stream, int version) {
    (void)stream, (void)version;
}

void Table::saveState(Qo::OutputStream& stream) {
    (void)stream;
}

void Table::preReset(bool players) {
    (void)players;
}

void Table::reset(bool players) {
    (void)players;
}
