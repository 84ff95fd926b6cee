// Placeholders for the table's drawing, so that the flow object can call it before the
// drawing code is in; the drawing code replaces this file.

#include "Table/Table.h"

void Table::prerender() {}

void Table::render(int target, float aspect, bool customViewport) {
    (void)target, (void)aspect, (void)customViewport;
}

void Table::renderTableGui(int target, bool skipScene) {
    (void)target, (void)skipScene;
}
