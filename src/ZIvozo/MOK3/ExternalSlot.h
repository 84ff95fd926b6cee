#pragma once

// A typed bridge between the table logic and code outside it: a call on a linked
// ExternalSlot comes out as the same-named signal of its ExternalSignal. The game links no
// pair; Link and Unlink are the one linking code.

#include "ZIvozo/Common/Core/GLBase.h"

class ExternalSignal;

class ExternalSlot : public GLTarget {
    GL_DECLARE_TARGET(ExternalSlot)
public:
    ~ExternalSlot() override;

    void OnVoid();
    void OnBoolean(const bool& value);
    void OnInt(const long long& value);
    void OnFloat(const float& value);
    void OnString(const GLUcs2& value);

    // Points the two at each other, first unlinking either from an earlier partner.
    static void Link(ExternalSlot* slot, ExternalSignal* signal);
    // Unlinks the slot and its partner (nothing when unlinked).
    static void Unlink(ExternalSlot* slot);

    ExternalSignal* partner = nullptr;
};

class ExternalSignal : public GLTarget {
    GL_DECLARE_TARGET(ExternalSignal)
public:
    GL_SIGNAL_INDEX(Void)
    GL_SIGNAL_INDEX(Boolean)
    GL_SIGNAL_INDEX(Int)
    GL_SIGNAL_INDEX(Float)
    GL_SIGNAL_INDEX(String)

    ~ExternalSignal() override;

    ExternalSlot* partner = nullptr;
};
