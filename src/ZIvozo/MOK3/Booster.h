#pragma once

// A booster and an upgrade as a logic file asks for them: the booster hands out its own
// identifier; the upgrade hands out its value (0: nothing in the game sets it) as an
// integer, a float and a truth value.

#include "ZIvozo/Common/Core/GLBase.h"

class Booster : public GLTarget {
    GL_DECLARE_TARGET(Booster)
public:
    GL_SIGNAL_INDEX(Value)

    void OnGet() { EmitValue(SignalValueIndex(), BoosterID); }

    void SetBoosterID(const long long& v) { BoosterID = v; }
    const long long& GetBoosterID() const { return BoosterID; }

    long long BoosterID = 0;
};

class Upgrade : public GLTarget {
    GL_DECLARE_TARGET(Upgrade)
public:
    GL_SIGNAL_INDEX(IntValue)
    GL_SIGNAL_INDEX(FloatValue)
    GL_SIGNAL_INDEX(BoolValue)
    GL_SIGNAL_INDEX(Value)

    ~Upgrade() override { UpgradeStringID.Clear(); }

    // "IntValue", "FloatValue", "BoolValue" in turn, each only when connected.
    void OnGet();
    // value + 0.5 truncated toward zero into 32 bits; NaN gives 0 and the ends saturate.
    static int RoundedValue(float value);

    void SetUpgradeID(const long long& v) { UpgradeID = v; }
    const long long& GetUpgradeID() const { return UpgradeID; }
    void SetUpgradeStringID(const GLStr& v) { UpgradeStringID.Set(v); }
    const GLStr& GetUpgradeStringID() const { return UpgradeStringID; }
    void SetUpgradeType(const int& v) { UpgradeType = v; }
    const int& GetUpgradeType() const { return UpgradeType; }

    long long UpgradeID = 0;
    GLStr UpgradeStringID;
    int UpgradeType = 0;
    // Nothing sets it; it stays 0.
    float value = 0.0f;

private:
    bool IsConnected(int signal) const {
        return signal >= 0 && signal < connectionCount && connections[signal] != 0xFFFF;
    }
};
