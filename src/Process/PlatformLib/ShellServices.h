#pragma once

// What the platform library needs of the application shell: the document folder, the
// device model, the game's version, the screen diagonal.

#include "Qo/String.h"

// The folder of the player's documents (cached saved files live there). The setting
// "QO_DOCUMENT_PATH" in the environment, or one given with setDocumentPath, replaces the
// default, the application's data folder ("$XDG_DATA_HOME/pinball" or
// "~/.local/share/pinball"). Empty when no folder is known.
Qo::String getDocumentPath();
// Overrides the document folder for this process (an empty path restores the default).
void setDocumentPath(const Qo::PureString& path);

// The machine's hardware name as the kernel reports it.
Qo::String getDeviceType();

// The game's version ("major.minor.patch").
Qo::String getGameVersionCode();

// The display layer reports the main screen's size in points and whether it is a tablet
// (interface idiom 1); the diagonal uses 132 points per inch for tablets, else 163.
void setScreenMetrics(float widthPoints, float heightPoints, int interfaceIdiom);
// The diagonal in inches, printed with "%n" from a float.
Qo::String GetScreenDiagonalSize();
