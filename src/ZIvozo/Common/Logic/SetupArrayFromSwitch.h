#pragma once

// Copies the limits of a switch into a value array, element k from the limit of output
// k + 1, for every output of the switch (its size); on "copy" and, while "autoCopy" is
// set, at every reset. The array converts each limit by its own rule (an unset limit is
// the lowest float). Without a switch or an array nothing happens.

#include "ZIvozo/Common/Logic/Array.h"
#include "ZIvozo/Common/Logic/Switch.h"

class SetupArrayFromSwitchForLooter : public GLTarget {
    GL_DECLARE_TARGET(SetupArrayFromSwitchForLooter)
public:
    void SetautoCopy(const bool& autoCopy) { m_autoCopy = autoCopy; }
    const bool* GetautoCopy() const { return &m_autoCopy; }
    void Setswitch(SwitchBase* const& source) { m_switch = source; }
    SwitchBase* const* Getswitch() const { return &m_switch; }
    void Setarray(ArrayBase* const& array) { m_array = array; }
    ArrayBase* const* Getarray() const { return &m_array; }

    void SlotHandlercopy() { Oncopy(); }
    void Oncopy();

    void Reset() override;

protected:
    bool m_autoCopy = true;
    SwitchBase* m_switch = nullptr;
    ArrayBase* m_array = nullptr;
};
