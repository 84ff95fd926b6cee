#pragma once

// The start-up's sweep of interrupted saves: a save killed or crashed on its way leaves the
// old file whole and its temporary file behind (see PlatformLib::Linux::SaveFileAtomically);
// the next start removes such files from this program's own folders.

// Removes the temporary files of interrupted saves from the documents and their "Library",
// the data, caches and user-defaults folders (not below them). Only plain files named as the
// safe save names its temporary files go; no folder is created. Returns how many went.
int removeSaveLeftovers();
