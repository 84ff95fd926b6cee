#pragma once

// A named integer kept outside the table logic (a user property), read, written and counted
// up through one process-wide interface. The game installs no interface: every "Get" then
// answers the default and the other slots do nothing.

#include "ZIvozo/Common/Core/GLBase.h"

class UserPropertyInterface {
public:
    virtual ~UserPropertyInterface() {}
    virtual void SetUserProperty(const GLStr& name, int value) = 0;
    // True with the stored value in value when the name has one.
    virtual bool GetUserProperty(const GLStr& name, int& value) = 0;
};

class UserPropertyInt : public GLTarget {
    GL_DECLARE_TARGET(UserPropertyInt)
public:
    GL_SIGNAL_INDEX(Value)

    ~UserPropertyInt() override { PropertyName.Clear(); }
    void Initialize() override {}

    void OnSetDefault();
    void OnGet();
    void OnSet(const long long& value);
    void OnInc();

    void SetPropertyName(const GLStr& v) { PropertyName.Set(v); }
    const GLStr& GetPropertyName() const { return PropertyName; }
    void SetDefaultValue(const long long& v) { DefaultValue = v; }
    const long long& GetDefaultValue() const { return DefaultValue; }

    GLStr PropertyName;
    long long DefaultValue = 0;

    // Shared by every table; null unless a test installs one.
    static UserPropertyInterface* m_Interface;
};
