/*
 * Gives a class ten parameterless logic slots that each end in one call of its own SetSize or
 * SetPosition with a fixed number. A macro writes the member functions into the class body, and a
 * function template registers them with the class's descriptor under the names the table logic
 * connects to. A trigger therefore runs from the registered name to the generated member and on to
 * the setter. Nothing is stored here, so the current size and place are the class's own business.
 */
#pragma once

// The ten slots through which table logic picks the on-screen display's size (0 off, 1 small,
// 2 medium, 3 large) and place (-1 centre; 0 top left, 1 top centre, 2 top right, 3 bottom
// left, 4 bottom right), shared by every class that offers them. Such a class writes
// GL_DMD_PLACEMENT_SLOTS in its declaration (its own SetSize and SetPosition do the work) and
// calls AddDMDPlacementSlots<Class>(desc) where the ten belong in its slot order.

#include "ZIvozo/Common/Core/GLBase.h"

// The calls are unqualified, so they bind to the SetSize and SetPosition of the class the macro is
// expanded in, and both must accept an int. Expand it in a public section, because
// AddDMDPlacementSlots takes the members' addresses from outside the class. Each line but the last
// must end in a backslash, and a comment inside must be a block comment, since a line comment
// would swallow the joined lines after it.
#define GL_DMD_PLACEMENT_SLOTS                                                                               \
    void OnDMD_size_OFF() {                                                                                  \
        SetSize(0);                                                                                          \
    }                                                                                                        \
    void OnDMD_size_Small() {                                                                                \
        SetSize(1);                                                                                          \
    }                                                                                                        \
    void OnDMD_size_Medium() {                                                                               \
        SetSize(2);                                                                                          \
    }                                                                                                        \
    void OnDMD_size_Large() {                                                                                \
        SetSize(3);                                                                                          \
    }                                                                                                        \
    void OnDMD_Position_Center() {                                                                           \
        SetPosition(-1);                                                                                     \
    }                                                                                                        \
    void OnDMD_Position_topLeft() {                                                                          \
        SetPosition(0);                                                                                      \
    }                                                                                                        \
    void OnDMD_Position_topCenter() {                                                                        \
        SetPosition(1);                                                                                      \
    }                                                                                                        \
    void OnDMD_Position_topRight() {                                                                         \
        SetPosition(2);                                                                                      \
    }                                                                                                        \
    void OnDMD_Position_bottomLeft() {                                                                       \
        SetPosition(3);                                                                                      \
    }                                                                                                        \
    void OnDMD_Position_bottomRight() {                                                                      \
        SetPosition(4);                                                                                      \
    }

// Each member is a template argument, so a class that lacks the macro fails to compile once this
// is instantiated for it.
template <class C> void AddDMDPlacementSlots(GLTargetDesc& desc) {
    // The string is the slot's registered name and is separate from the member's name: changing it
    // breaks the logic that connects by it. For example, "DMD_size_Medium" leads to
    // OnDMD_size_Medium, which calls SetSize(2).
    desc.AddSlot<&C::OnDMD_size_OFF>("DMD_size_OFF");
    desc.AddSlot<&C::OnDMD_size_Small>("DMD_size_Small");
    desc.AddSlot<&C::OnDMD_size_Medium>("DMD_size_Medium");
    desc.AddSlot<&C::OnDMD_size_Large>("DMD_size_Large");
    // The centre comes first although its number is -1; the five after it follow the numbers 0 to
    // 4.
    desc.AddSlot<&C::OnDMD_Position_Center>("DMD_Position_Center");
    desc.AddSlot<&C::OnDMD_Position_topLeft>("DMD_Position_topLeft");
    desc.AddSlot<&C::OnDMD_Position_topCenter>("DMD_Position_topCenter");
    desc.AddSlot<&C::OnDMD_Position_topRight>("DMD_Position_topRight");
    desc.AddSlot<&C::OnDMD_Position_bottomLeft>("DMD_Position_bottomLeft");
    desc.AddSlot<&C::OnDMD_Position_bottomRight>("DMD_Position_bottomRight");
}
