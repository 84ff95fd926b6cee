#pragma once

// What the in-game GUI reads of the running table: the table flow object's first or second
// logic host, its played table and the matching controller node. Every answer is null while
// no table runs (or the table has no played table yet).

#include "App/Controller.h"

class GLTable;
class PlayTable;

namespace InGameTable {

GLTable* Host(bool second);
PlayTable* Played(bool second);
// The first controller node for the first table, the second node for the second.
Controller::Node* Node(bool second);
bool GameRunning(bool second);
// The running table's folder (ends with '/'); empty without a table.
Qo::String Folder();

// Names of textures that come from table logic or a table folder: refused when they could
// leave the folder ('/', '\', '|', "..", NUL) or exceed 64 bytes. The refusal is logged once
// per process for each kind of caller.
bool IsSafeTextureName(const Qo::PureString& name);

} // namespace InGameTable
