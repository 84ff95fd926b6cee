#pragma once

// Per-game rule overrides of a table: every override off by default. The table copies the
// flow object's tweaks and binds them to itself.

class GLTable;

class MOKTweaks {
public:
    MOKTweaks() = default;
    MOKTweaks(const MOKTweaks& other) { *this = other; }
    MOKTweaks& operator=(const MOKTweaks& other) {
        forceFactory = other.forceFactory;
        boosterCount = other.boosterCount;
        boosterFlag1 = other.boosterFlag1;
        boosterFlag2 = other.boosterFlag2;
        return *this;
    }

    void Bind(GLTable* table) { m_Table = table; }
    GLTable* GetTable() const { return m_Table; }
    void Process() {}
    void Reset() {}
    void Dump() {}

    // The operator menu's settings are forced to their factory values.
    bool forceFactory = false;
    int boosterCount = 0;
    bool boosterFlag1 = false;
    bool boosterFlag2 = false;

private:
    GLTable* m_Table = nullptr;
};
