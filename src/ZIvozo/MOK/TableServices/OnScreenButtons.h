#pragma once

// The in-game touch buttons as the table logic sees them: one object per button it drives,
// reporting every change after initialisation to the host, which keeps the last state of each
// button and tells the GUI; and the named system events that show or hide the launch button
// directly in the GUI.

#include "ZIvozo/Common/Core/GLBase.h"

class GLTable;

class SysEvent : public GLTarget {
    GL_DECLARE_TARGET(SysEvent)
public:
    virtual void OnInitialize() {}
    void Ontrigger();

    void Settype(const GLStr& v) { type.Set(v); }
    const GLStr& Gettype() const { return type; }

    GLStr type;
};

class OnScreenButtons : public GLTarget {
    GL_DECLARE_TARGET(OnScreenButtons)
public:
    GL_SIGNAL_INDEX(State)
    GL_SIGNAL_INDEX(Enabled)
    GL_SIGNAL_INDEX(Pressed)

    void Initialize() override;
    void Reset() override;

    void OnOn() { SetState(true); }
    void OnOff() { SetState(false); }
    void OnSet(const bool& v) { SetState(v); }
    void OnGet();
    void OnEnable() { SetEnabled(true); }
    void OnDisable() { SetEnabled(false); }
    void OnSetEnabled(const bool& v) { SetEnabled(v); }
    void OnSetTexture(const GLStr& v) { SetTexture(v); }
    void OnSetDisabledTexture(const GLStr& v) { SetDisabledTexture(v); }

    void SetState(const bool& v);
    const bool& GetState() const { return State; }
    void SetEnabled(const bool& v);
    const bool& GetEnabled() const { return Enabled; }
    void SetType(const long long& v) { Type = v; }
    const long long& GetType() const { return Type; }
    void SetPosition(const long long& v) { Position = v; }
    const long long& GetPosition() const { return Position; }
    void SetTexture(const GLStr& v);
    const GLStr& GetTexture() const { return Texture; }
    void SetDisabledTexture(const GLStr& v);
    const GLStr& GetDisabledTexture() const { return DisabledTexture; }

    bool State = false;
    bool Enabled = true;
    long long Type = 2;
    long long Position = 0;
    GLStr Texture;
    GLStr DisabledTexture;
    bool initialEnabled = true;
    GLStr initialTexture;
    GLStr initialDisabledTexture;

private:
    // The host when the object is initialised and its Type names one of the seven buttons
    // (an other Type is logged once); null otherwise.
    GLTable* Reporting();
    // Reports the button with the given enabled flag and textures over the host's own record.
    void ReportOverHost(const bool* enabled, const GLStr* texture, const GLStr* disabledTexture);

    bool m_LoggedType = false;
};
