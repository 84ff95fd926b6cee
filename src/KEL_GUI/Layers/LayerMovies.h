#pragma once

// The background movie of a layer that turns with the device: the landscape or portrait movie
// by the orientation, shown and hidden once.

#include "GUI/GUI.h"
#include "GUI/GUIQOMovie.h"
#include "KEL_GUI/VAVOZIParamHolder.h"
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

// A layer's landscape, portrait and background movies by name, in its scene (the GUI host's
// when the layer was given none): an empty name, or no scene at all, loads no movie.
struct Set {
    Qo::SharedPointer<cGUIQOMovie> landscape, portrait, background;
};
inline Set Load(Qo::Fp::Scene*& scene, const Qo::String& landscape, const Qo::String& portrait,
                const Qo::String& background, Qo::LoadRepository& repository, cGraphicsLib* graphics) {
    if (scene == nullptr)
        if (auto* host = dynamic_cast<cVAVOZIParamHolder*>(GUI::gGUI.m_Host))
            scene = &host->m_Scene;
    auto make = [&](const Qo::String& name) {
        if (name.getLength() == 0 || scene == nullptr)
            return Qo::SharedPointer<cGUIQOMovie>();
        Qo::SharedPointer<cGUIQOMovie> movie(new cGUIQOMovie());
        movie->Initialize(name, repository, graphics, scene);
        return movie;
    };
    return Set{make(landscape), make(portrait), make(background)};
}

} // namespace KELLayerMovies
