#pragma once

// The button lamp handler: one object per table that the playfield's buttons drive through
// calls (no slots). Each registered lamp list gets an engine controller of its own on the
// list's first lamp and shows one of three shared programs.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"
#include "ZIvozo/MOK/Lights/LightPrograms.h"

class LampListBase;

class GlobalLampOnOffHandler : public GLTarget {
    GL_DECLARE_TARGET(GlobalLampOnOffHandler)
public:
    typedef GLMap<GLStr, int> StateMap;

    struct LHEntry {
        SimpleLightController* controller;
        int state; // -1 released, 0 off, 1 on, 2 blink
    };

    void PreSave() override;
    bool PostLoad() override;
    void Reset() override;

    // A list without a lamp is skipped (logged); registering a list id again reuses its
    // entry.
    void AddHandler(LampListBase* list);
    // An unregistered list answers the requested state and changes nothing; an unset
    // program changes no lamp.
    int On(LampListBase* list);
    int Off(LampListBase* list);
    int Blink(LampListBase* list);
    int Release(LampListBase* list);
    void SetState(LampListBase* list, int state);

    // The entry of a registered list, null otherwise.
    LHEntry* FindEntry(LampListBase* list);

    void SetState_(const StateMap& v) { m_State = v; }
    const StateMap& GetState_() const { return m_State; }
    void SetOnFx(LampFx* const& v) { m_OnFx = v; }
    LampFx* const* GetOnFx() const { return &m_OnFx; }
    void SetOffFx(LampFx* const& v) { m_OffFx = v; }
    LampFx* const* GetOffFx() const { return &m_OffFx; }
    void SetBlinkFx(LampFx* const& v) { m_BlinkFx = v; }
    LampFx* const* GetBlinkFx() const { return &m_BlinkFx; }
    void Setpriority(const long long& v) { m_priority = v; }
    const long long& Getpriority() const { return m_priority; }

private:
    // Sets the entry's state and shows it with the program (on), or lets the lamp go.
    int Change(LampListBase* list, int state, LampFx* program);

    StateMap m_State;
    LampFx* m_OnFx = nullptr;
    LampFx* m_OffFx = nullptr;
    LampFx* m_BlinkFx = nullptr;
    long long m_priority = 7;
    GLMap<GLStr, LHEntry> m_Entries;
};
