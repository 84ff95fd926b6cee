#pragma once

// The background movie of a layer that turns with the device: the landscape or portrait movie
// by the orientation, shown and hidden once.

#include "GUI/GUIQOMovie.h"
#include "Qo/SharedPointer.h"

namespace KELLayerMovies {

inline void Show(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    if (movie && !movie->m_Shown)
        movie->Show();
}

inline void Hide(const Qo::SharedPointer<cGUIQOMovie>& movie) {
    if (movie && movie->m_Shown)
        movie->Hide();
}

// Makes `background` the movie of the orientation (portrait for 1 and 3), hiding the one it
// replaces; nothing when the layer does not turn or that movie is missing.
inline void Choose(Qo::SharedPointer<cGUIQOMovie>& background,
                   const Qo::SharedPointer<cGUIQOMovie>& landscape,
                   const Qo::SharedPointer<cGUIQOMovie>& portrait, bool turns, int orientation) {
    if (!turns)
        return;
    const Qo::SharedPointer<cGUIQOMovie>& chosen =
        orientation == 1 || orientation == 3 ? portrait : landscape;
    if (!chosen || chosen.get() == background.get())
        return;
    Hide(background);
    background = chosen;
}

} // namespace KELLayerMovies
