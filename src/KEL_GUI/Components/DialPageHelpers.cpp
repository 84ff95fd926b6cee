/*
 * Builds components from class names and colours, poses and places the pages of a dial. The
 * functions keep no state between calls: callers hold the arrays that CollectPageNodes fills, and
 * its materials are in the form SetColourMaterials takes. Posing the animation and putting a page
 * on a space are separate steps.
 */
#include "KEL_GUI/Components/DialPageHelpers.h"

#include "GUI/GUIBasicComponent.h"
#include "GUI/GUIQOMovieNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "KEL_GUI/KELGUILog.h"
#include "Qo/Animation.h"
#include "Qo/EffectMaterial.h"
#include "Qo/Format.h"

#include <cmath>
#include <cstring>

namespace KELWidgets {

GUI::cGUIComponent* CreateComponentByClass(GUI::cGUIComponentGroup& group,
                                           const Qo::SharedPointer<cGUIQOMovie>& movie,
                                           const Qo::PureString& className, const Qo::PureString& path,
                                           int id, const Qo::PureString& owner) {
    if (className.getLength() == 0)
        return nullptr;
    cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(className);
    cObjectPtr object = record != nullptr ? record->CreateObject() : cObjectPtr();
    // An unknown class and a failed creation both end here, since a missing record yields a null
    // object.
    if (object.IsNull()) {
        KELGUILogWarning("%n: no component class %n; not made", owner, className);
        return nullptr;
    }
    if (!object.IsInstanceOf(&cBasicGUIComponent::s_ClassRTI)) {
        KELGUILogWarning("%n: %n is not a component class; not made", owner, className);
        // Destroyed through its own class record, which knows the concrete type; here it is only
        // an untyped pointer.
        object.rti->DestroyObject(object);
        return nullptr;
    }
    // Component classes derive from the component base alone, so the object starts with it.
    auto* component = static_cast<cBasicGUIComponent*>(object.object);
    component->m_ID = id;
    group.AddComponent(component);
    component->SetNode(movie, path);
    return component;
}

// Numbering must have no gaps: pages 1, 2 and 4 yield two spaces. Both arrays are emptied first,
// so a null model or unbound dial leaves its array empty. They hold plain pointers and keep
// nothing alive.
void CollectPageNodes(cGUIQOModelNode* model, const cGUIQOMovieNodeOwner& dial, bool padded,
                      Qo::DynamicArray<Qo::Fp::Space*>& spaces, Qo::DynamicArray<Qo::Material*>& materials) {
    const int most = 99;
    spaces.removeAll();
    materials.removeAll();
    auto name = [padded](const char* prefix, int i) {
        Qo::EmbeddedString<32> text;
        text.format(padded && i < 10 ? "%n0%n" : "%n%n", Qo::PureString(prefix), Qo::fs32(i));
        return text;
    };
    for (int i = 1; model != nullptr && i <= most; ++i) {
        Qo::Fp::Space* space = model->FindSpaceByName(name("dummy_info_page", i).getPureString());
        if (space == nullptr)
            break;
        spaces.add(space);
    }
    for (int i = 1; dial.IsValid() && i <= most; ++i) {
        cGUIQOMovieNode* node = dial.FindNodeByName(name("ColorMat", i).getPureString());
        cGUIQOMovieNodeOwner material;
        if (node != nullptr)
            material.Set(dial.m_Movie, node);
        // A node without a material in slot 0 ends the list just as a missing node does.
        if (node == nullptr || material.AsMaterial(0) == nullptr)
            break;
        materials.add(material.AsMaterial(0));
    }
}

void SetColourMaterials(const Qo::DynamicArray<Qo::Material*>& materials,
                        const Qo::DynamicArray<int32_t>& colours, int n, int first) {
    if (n < 1 || n > colours.getCount())
        return;
    // Materials without a "color" parameter are skipped but still use up their position, so the
    // colours of the others do not shift.
    for (int i = 0; i < materials.getCount(); ++i) {
        auto* effect = dynamic_cast<Qo::EffectMaterial*>(materials[i]);
        const int index = effect != nullptr ? effect->findParameterIndexByName(Qo::PureString("color")) : -1;
        if (index < 0)
            continue;
        // The remainder of a negative number is negative or zero in C++, hence the correction:
        // first -1, i 0 and n 3 give -1, then index 2.
        int k = (first + i) % n;
        if (k < 0)
            k += n;
        const uint32_t colour = uint32_t(colours[k]);
        const float rgb[3] = {float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                              float(colour & 0xFF) / 255.0f};
        // Colour 0xFF8000 is written as about 1.0, 0.502 and 0.0. The words are changed directly,
        // so the effect has to be told that its hash is out of date.
        std::memcpy(effect->parameters[index].words, rgb, sizeof rgb);
        effect->setHashStale();
    }
}

void PosePageAnim(cGameGUIQOAnim* anim, float u) {
    if (anim == nullptr || anim->GetClipCount() < 2 || anim->m_Animation->speed == 0.0f)
        return;
    // Dividing by the speed turns clip positions into iterator times, which is why speed 0 is
    // refused above. At speed 30, with clip 0 from 0 to 30 and clip 1 from 60, u = -0.5 gives 0.5
    // and u = 0.5 gives 2.5.
    const float rate = anim->m_Animation->speed;
    const float start0 = anim->m_Animation->clips[0].start / rate;
    const float length0 = anim->m_Animation->clips[0].end / rate - start0;
    const float start1 = anim->m_Animation->clips[1].start / rate;
    const float time = u <= 0.0f ? start0 + std::fabs(u) * length0 : start1 + u * length0;
    anim->m_Playing = false;
    anim->m_Iterator.setToAndApply(time);
}

bool PlaceOnSpace(cGUIQOMovieNodeOwner& page, Qo::Fp::Space* space, int priority) {
    cGUIQOModelNode* model = page.IsValid() ? cGUIQOMovieNode::AsModelNode(page.m_Node) : nullptr;
    if (model == nullptr)
        return false;
    page.Show();
    // The identity offset drops any earlier shift so the page sits exactly on the space; the world
    // matrix is invalidated because its inputs have just changed.
    model->m_PosSpace = space;
    model->SetOffsetMatrix(Qo::Matrix_float::identity);
    model->InvalidateWorldMatrix();
    page.SetRenderPriority(priority);
    return true;
}

} // namespace KELWidgets
