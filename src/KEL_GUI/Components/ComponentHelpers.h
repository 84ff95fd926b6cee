#pragma once

// Small shared steps of the game's widgets: clips by name, texts by key, the text node behind
// an owner, the GUI sounds.

#include "App/StringTable.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "GUI/GUIQOMovieNodeOwner.h"
#include "GUI/GUIQOTextNodes.h"
#include "GUI/GameGUIQOAnim.h"
#include "KEL_GUI/GUISFX.h"
#include "Qo/Animation.h"
#include "Qo/Config.h"

namespace KELWidgets {

inline int ClipIndex(cGameGUIQOAnim* anim, const char* name) {
    if (anim == nullptr || anim->m_Animation == nullptr)
        return -1;
    return anim->m_Animation->findClipIndexByName(Qo::PureString(name));
}

inline cGameGUIQOAnim* AnimOf(const cGUIQOMovieNodeOwner& owner) {
    cGameGUIQOAnim* anim = owner.IsValid() ? owner.AsAnim() : nullptr;
    return anim != nullptr && anim->IsInitialized() ? anim : nullptr;
}

// Plays clip i once, from its start (or backwards from its end).
inline void PlayClip(cGameGUIQOAnim* anim, int clip, bool reversed = false) {
    if (anim == nullptr || clip < 0 || clip >= anim->GetClipCount())
        return;
    if (reversed)
        anim->ActivateClipReverted(clip);
    else
        anim->ActivateClip(clip);
    anim->m_Playing = true;
    anim->m_Loop = false;
}

// Poses clip i at its end, not playing.
inline void PoseAtEnd(cGameGUIQOAnim* anim, int clip) {
    if (anim == nullptr || clip < 0 || clip >= anim->GetClipCount())
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = false;
    anim->m_Iterator.setToAndApply(anim->m_ClipEnd);
}

inline bool Finished(const cGameGUIQOAnim* anim) {
    return anim == nullptr || !anim->m_Playing;
}

// Binds owner to the node at path below parent; invalidates it when there is none.
inline bool BindBelow(const cGUIQOMovieNodeOwner& parent, cGUIQOMovieNodeOwner& owner,
                      const Qo::PureString& path) {
    cGUIQOMovieNode* node = parent.IsValid() ? parent.FindNodeByName(path) : nullptr;
    if (node == nullptr) {
        owner.Invalidate();
        return false;
    }
    owner.Set(parent.m_Movie, node);
    return true;
}

inline bool BindBelow(const cGUIQOMovieNodeOwner& parent, cGUIQOMovieNodeOwner& owner, const char* path) {
    return BindBelow(parent, owner, Qo::PureString(path));
}

// The rows "Row01", "Row02", … below parent, in order until one is missing: each made by
// make(node owner of the row) and kept by keep(row). Returns how many were kept.
template <class Row, class Make, class Keep>
int BindRows(const cGUIQOMovieNodeOwner& parent, Make&& make, Keep&& keep) {
    int count = 0;
    for (int n = 1; n < 100; ++n, ++count) {
        Qo::EmbeddedString<16> name;
        name.format("Row%n", Qo::fs32(n, 2, 2));
        Qo::SharedPointer<Row> row(new Row);
        if (!BindBelow(parent, row->m_Node, Qo::PureString(name.getText(), name.getLength())))
            break;
        make(*row);
        keep(row);
    }
    return count;
}

// Shows or hides a bound node; an unbound one is left alone.
inline void ShowNode(cGUIQOMovieNodeOwner& node, bool shown) {
    if (!node.IsValid())
        return;
    if (shown)
        node.Show();
    else
        node.Hide();
}

inline cGUIQOTextNode* TextNodeOf(const cGUIQOMovieNodeOwner& owner) {
    if (!owner.IsValid() || owner.m_Node->m_TypeCode != cGUIQOMovieNode::Type_Text)
        return nullptr;
    return static_cast<cGUIQOTextNode*>(owner.m_Node);
}

// A text moved inside its box (its offset changed) is drawn there at once.
inline void PlaceText(const cGUIQOMovieNodeOwner& owner) {
    if (cGUIQOTextNode* node = TextNodeOf(owner))
        node->PlaceText();
}

// The string table's text of a key ("NOT_LOCALIZED_YET" for a missing one); empty without a host.
inline Qo::PureUcs2 Text(const Qo::PureString& key) {
    if (GUI::gGUI.m_Host == nullptr)
        return Qo::PureUcs2();
    return GUI::gGUI.m_Host->GetText(key);
}

inline Qo::PureUcs2 EmptyText() {
    if (GUI::gGUI.m_Host == nullptr)
        return Qo::PureUcs2();
    return GUI::gGUI.m_Host->GetEmptyText();
}

// The index of a key in the GUI string table, -1 when it is not a key.
inline int StringIndex(const Qo::PureString& key) {
    if (StringTable::sInstance == nullptr)
        return -1;
    return StringTable::sInstance->getIndex(Qo::ConstString(key.getText(), key.getLength()));
}

// An entry of a "Data" node, empty when there is none.
inline Qo::PureString DataEntry(const cGUIQOMovieNodeOwner& data, const char* name) {
    const Qo::Config* config = data.IsValid() ? data.AsData() : nullptr;
    const Qo::ConfigValue* value = config ? config->findConfigValue(name) : nullptr;
    return value != nullptr && value->isString() ? value->getString() : Qo::PureString();
}

// A widget's tooltip: its own key first, then the "Tooltip" entry of its data node, else empty.
inline Qo::PureUcs2 TooltipText(const Qo::PureString& key, const cGUIQOMovieNodeOwner& data) {
    if (key.getLength() > 0)
        return Text(key);
    const Qo::PureString entry = DataEntry(data, "Tooltip");
    return entry.getLength() > 0 ? Text(entry) : EmptyText();
}

// The DMD clip a widget names in its data node.
inline Qo::PureString DMDClip(const cGUIQOMovieNodeOwner& data) {
    return DataEntry(data, "DMD");
}

inline void PlaySound(int field) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(field));
}

// The buttons' tooltip: hidden, waiting out its delay, showing (clip 0 plays), shown, hiding
// (clip 1, or the show clip inverted). The states are the buttons' eTooltipStates.
struct TooltipMachine {
    enum { Hidden = 0, Waiting = 1, Showing = 2, Shown = 3, Hiding = 4 };
    static constexpr float kDelay = 0.5f;

    // A touch entered: start waiting, or turn a hiding tooltip back.
    static void Start(int32_t& state, float& timer, cGameGUIQOAnim* anim) {
        if (state == Hidden) {
            timer = kDelay;
            state = Waiting;
        } else if (state == Hiding) {
            if (anim != nullptr)
                anim->InvertClip(anim->m_Clip);
            state = Waiting;
        }
    }

    static void Update(int32_t& state, float& timer, float dt, cGUIQOMovieNodeOwner& tooltip,
                       const cGUIQOMovieNodeOwner& tooltipAnim) {
        cGameGUIQOAnim* anim = AnimOf(tooltipAnim);
        switch (state) {
        case Waiting:
            timer -= dt;
            if (timer < 0) {
                tooltip.Show();
                // showing the node can make its animation ready
                PlayClip(AnimOf(tooltipAnim), 0);
                PlaySound(KELGUI::SFX_Popup);
                state = Showing;
            }
            break;
        case Showing:
            if (Finished(anim))
                state = Shown;
            break;
        case Hiding:
            if (Finished(anim)) {
                tooltip.Hide();
                state = Hidden;
            }
            break;
        default:
            break;
        }
    }

    // A touch left: stop waiting, or hide.
    static void Finish(int32_t& state, cGameGUIQOAnim* anim) {
        switch (state) {
        case Waiting:
            state = Hidden;
            break;
        case Showing:
            if (anim != nullptr)
                anim->InvertClip(anim->m_Clip);
            state = Hiding;
            break;
        case Shown:
            PlayClip(anim, 1);
            state = Hiding;
            break;
        default:
            break;
        }
    }
};

// A view of at most n characters of a text.
inline Qo::PureUcs2 Cut(const Qo::PureUcs2& text, int n) {
    return Qo::PureUcs2(text.getUnits(), text.getLength() < n ? text.getLength() : n);
}

} // namespace KELWidgets
