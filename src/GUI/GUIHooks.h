#pragma once

// The GUI library's outward calls to the game: each is a delegate the game installs and the
// library calls. None is installed by default, and calling an empty one does nothing, so the
// library runs without a game (tests, tools) and a game installs only what it handles.

#include "Qo/Delegate.h"

namespace Qo::Fp {
class Model;
} // namespace Qo::Fp

namespace GUI {

class cGUIScreenCollection;

struct sGUIHooks {
    // The GUI root, once per completed display-orientation change, with the new code.
    Qo::Delegate<void(int)> orientationChanged;
    // The screen-collection navigator: show (true) or hide the collection's background
    // animation.
    Qo::Delegate<void(cGUIScreenCollection*, bool)> backgroundAnimation;
    // The list box, when its selection moves.
    Qo::Delegate<void()> navigationSound;
    // The graphics library: apply the active skin's material changes to the model, or to
    // every model the skin handles when given none.
    Qo::Delegate<void(Qo::Fp::Model*)> skinUpdateMaterials;

    // Every hook back to empty.
    void Reset() { *this = sGUIHooks(); }
};

// The installed hooks; main thread only.
extern sGUIHooks gGUIHooks;

} // namespace GUI
