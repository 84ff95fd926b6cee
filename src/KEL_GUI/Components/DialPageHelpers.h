#pragma once

// Steps shared by the screens and layers that build their widgets from configured class names
// and by the dials whose pages a model animation places (the book's and the info panes').

#include "GUI/GUIComponent.h"
#include "GUI/GUIQOMovie.h"
#include "Qo/Array.h"
#include "Qo/SharedPointer.h"
#include "Qo/String.h"

#include <cstdint>

class cGameGUIQOAnim;
class cGUIQOModelNode;
class cGUIQOMovieNodeOwner;
namespace Qo {
class Material;
namespace Fp {
class Space;
} // namespace Fp
} // namespace Qo

namespace KELWidgets {

// A component of the named class on the node at path, added to the group with that id; none
// (logged with the owner's name) when the name is empty, unknown or not a component class.
GUI::cGUIComponent* CreateComponentByClass(GUI::cGUIComponentGroup& group,
                                           const Qo::SharedPointer<cGUIQOMovie>& movie,
                                           const Qo::PureString& className, const Qo::PureString& path,
                                           int id, const Qo::PureString& owner);

// The page spaces "dummy_info_page1", "2"... of the model and the materials of the nodes
// "ColorMat1", "2"... below the dial, each up to the first missing one (99 at most); padded: the
// numbers below 10 with a leading 0.
void CollectPageNodes(cGUIQOModelNode* model, const cGUIQOMovieNodeOwner& dial, bool padded,
                      Qo::DynamicArray<Qo::Fp::Space*>& spaces, Qo::DynamicArray<Qo::Material*>& materials);

// Material i's "color" takes colour (first + i) modulo n (a non-negative remainder), each a
// 0xRRGGBB value; nothing when n < 1.
void SetColourMaterials(const Qo::DynamicArray<Qo::Material*>& materials,
                        const Qo::DynamicArray<int32_t>& colours, int n, int first);

// Poses a dial's page animation at u option widths off the centre: clip 0 by |u| for u <= 0,
// clip 1 from its start (by clip 0's length) for u > 0; needs two clips.
void PosePageAnim(cGameGUIQOAnim* anim, float u);

// Puts a page's model on the space at that render priority, shown; false when the owner holds
// no model node.
bool PlaceOnSpace(cGUIQOMovieNodeOwner& page, Qo::Fp::Space* space, int priority);

} // namespace KELWidgets
