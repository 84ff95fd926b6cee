#pragma once

// Debug elements of the table logic: the ball placer, which puts a ball at a fixed place and
// stops it (a debug power: it acts only while the table's debug gate is open, and using it
// marks the game not legal), and the last-launched ball that all objects of one table share.

#include "ZIvozo/Common/Core/GLBase.h"

class BallManager;
class GLTable;

class DBG_BallMover : public GLTarget {
    GL_DECLARE_TARGET(DBG_BallMover)
public:
    void Initialize() override;

    // ---- slots ----
    void Onmove(const long long& ball);
    void Onlaunch(const long long& ball);

#define QO_DBG_PROPERTY(Type, Name, Field)                                                                   \
    void Set##Name(const Type& v) {                                                                          \
        Field = v;                                                                                           \
    }                                                                                                        \
    const Type& Get##Name() const {                                                                          \
        return Field;                                                                                        \
    }
    QO_DBG_PROPERTY(float, Pos_X, x)
    QO_DBG_PROPERTY(float, Pos_Y, y)
    QO_DBG_PROPERTY(float, Pos_Z, z)
    QO_DBG_PROPERTY(bool, justLaunch, launchInPlace)
    QO_DBG_PROPERTY(float, Power, power)
#undef QO_DBG_PROPERTY

    // ---- fields, in this order ----
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    bool launchInPlace = false;
    float power = 0.0f;

private:
    // Places and stops the ball; false when the gate is closed or the ball is not there.
    bool Place(long long ball, const char* what);

    BallManager* m_BallManager = nullptr;
    GLTable* m_Host = nullptr;
};

class DebugLastLaunched : public GLTarget {
    GL_DECLARE_TARGET(DebugLastLaunched)
public:
    GL_SIGNAL_INDEX(ball)

    ~DebugLastLaunched() override;
    void Initialize() override;
    void PreSave() override;
    bool PostLoad() override;

    // ---- slots ----
    void Onget();
    void OnsetLast(const long long& ball);

    void SetValue(const int& v) { value = v; }
    const int& GetValue() const { return value; }

    // Releases the process-wide map's storage.
    static void CleanupGlobalMemory();
    // The number the map holds for the engine (0 without an entry).
    static int LastOf(const GLEngine* engine);
    // The tables the map holds a number for.
    static int TableCount();

    int value = 0;

private:
    // Whether this object counts among its table's users of the map entry.
    bool m_Counted = false;
};
