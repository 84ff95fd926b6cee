#pragma once

// A diverter is a hinged flap the ball pushes open and gravity swings back; the logic blocks
// either swing direction, making a one-way gate or a wall. GLDiverter owns the physics body,
// DiverterInterface is a game mode's handle on it (block slots, contact reports).
//
// Animated billboard gadgets share the unit: a BigyoManager owns one flip-book geometry set
// of the table, its gadgets (GLBigyo) each add one animation set and start its parts; only
// one set is shown at a time, and the started parts come back after a load.

#include <cstdint>

#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

namespace Physics {
class Diverter;
}
class Bigyo;
class Table;

// ---- diverter ----------------------------------------------------------------------------------

class GLDiverter : public GLResourceTarget {
    GL_DECLARE_TARGET(GLDiverter)
public:
    ~GLDiverter() override;
    void InitializeGeometry() override;
    void DestroyGeometry() override;
    bool PostLoad() override;

    // Side 0 holds the flap from negative angles, side 1 from positive ones; the body follows
    // when it exists.
    void SetSide(int side, bool blocked);

    void SetState0(const bool& v) { State0 = v; }
    const bool& GetState0() const { return State0; }
    void SetState1(const bool& v) { State1 = v; }
    const bool& GetState1() const { return State1; }
    void Setgeometry(const GLStr& v) { geometry = v; }
    const GLStr& Getgeometry() const { return geometry; }
#define GL_DIVERTER_FLOAT(name)                                                                              \
    void Set##name(const float& v) {                                                                         \
        name = v;                                                                                            \
    }                                                                                                        \
    const float& Get##name() const {                                                                         \
        return name;                                                                                         \
    }
    GL_DIVERTER_FLOAT(mass)
    GL_DIVERTER_FLOAT(friction0)
    GL_DIVERTER_FLOAT(friction1)
    GL_DIVERTER_FLOAT(friction2)
    GL_DIVERTER_FLOAT(MomentOfInertiaInverse)
    GL_DIVERTER_FLOAT(CenterOfMass)
    GL_DIVERTER_FLOAT(ContactRegistrationVelocity)
#undef GL_DIVERTER_FLOAT

    // ---- fields, in this order -------------------------------------------------------------
    bool State0 = false;
    bool State1 = false;
    GLStr geometry;
    float mass = 10.0f;
    float friction0 = 0.0f;
    float friction1 = 3.0f;
    float friction2 = 0.1f;
    float MomentOfInertiaInverse = 200000.0f;
    float CenterOfMass = 0.005f;
    float ContactRegistrationVelocity = 0.0f;
    Physics::Diverter* body = nullptr;
};

GL_DECLARE_OBJECT_PVP(GLDiverter, GLDiverter)

class DiverterInterface : public GLResourceInterface {
    GL_DECLARE_TARGET(DiverterInterface)
public:
    GL_SIGNAL_INDEX(contact)
    // Contacts reported per frame: one per ball, the rest dropped.
    static constexpr int maxReportedBalls = 128;

    void PostInitialize() override;
    void Reset() override;
    void Continue() override;
    void Process(float) override;

    // Without an owner the mode counts as not running.
    bool OwnerRuns();
    void SetSide(int side, bool blocked);
    // The diverter's body, null without one.
    Physics::Diverter* Body() const;

    void Onside0_Open() { SetSide(0, false); }
    void Onside0_Block() { SetSide(0, true); }
    void Onside1_Open() { SetSide(1, false); }
    void Onside1_Block() { SetSide(1, true); }
    void OnsetOn() { EnableProcess(); }
    void OnsetOff() { DisableProcess(); }

    void SetBlocked0(const bool& v) { Blocked0 = v; }
    const bool& GetBlocked0() const { return Blocked0; }
    void SetBlocked1(const bool& v) { Blocked1 = v; }
    const bool& GetBlocked1() const { return Blocked1; }
    void SetResource(GLDiverter* const& v) { Resource = v; }
    GLDiverter* const* GetResource() const { return &Resource; }

    // ---- fields, in this order -------------------------------------------------------------
    bool Blocked0 = false;
    bool Blocked1 = false;
    GLDiverter* Resource = nullptr;
};

// ---- animated billboard gadgets ----------------------------------------------------------------

class GLBigyo;

class BigyoManager : public GLTarget {
    GL_DECLARE_TARGET(BigyoManager)
public:
    // The value of VisibleObj while nothing is shown.
    static constexpr int32_t noneVisible = INT32_MIN;

    ~BigyoManager() override;
    void DestroyGeometry() override;
    void PreSave() override {}
    bool PostLoad() override;
    void Reset() override;

    // Adds the gadget's geometry (the set is made at the first registration) and records the
    // gadget under its index.
    void RegisterBigyo(GLBigyo* gadget);
    void Play(GLBigyo* gadget, int part);
    void ShowGadget(GLBigyo* gadget);
    // The gadget's geometry with every part rewound, its started parts forgotten.
    void Rewind(GLBigyo* gadget);

    void SetVisibleObj(const int& v) { VisibleObj = v; }
    const int& GetVisibleObj() const { return VisibleObj; }
    void SetBigyoStates(const Qo::DynamicArray<int>& v) { BigyoStates = v; }
    const Qo::DynamicArray<int>& GetBigyoStates() const { return BigyoStates; }
    void Setgeometry_base(const GLStr& v) { geometry_base = v; }
    const GLStr& Getgeometry_base() const { return geometry_base; }

    // ---- fields, in this order -------------------------------------------------------------
    int32_t VisibleObj = noneVisible;
    Qo::DynamicArray<int> BigyoStates;
    GLStr geometry_base;
    Qo::DynamicArray<GLBigyo*> gadgets; // not owned, by geometry index
    Bigyo* bigyo = nullptr;             // owned

private:
    // Shows geometry index i; an index outside the gadgets shows nothing.
    void Show(int index);
};

GL_DECLARE_OBJECT_PVP(BigyoManager, BigyoManager)

class GLBigyo : public GLTarget {
    GL_DECLARE_TARGET(GLBigyo)
public:
    static constexpr int maxParts = 32;
    // Frame names carry four digits.
    static constexpr long long maxFrames = 9999;

    ~GLBigyo() override;
    void AddToLoadRepository() override;
    void Initialize() override {}
    // Adds this gadget's geometry to the manager's set and answers its index.
    virtual int CreateGeometry(BigyoManager& manager);

    void OnsetVisible();
    void OnReSet();
    void Onplay(const long long& n);

    void SetbigyoManager(BigyoManager* const& v) { bigyoManager = v; }
    BigyoManager* const* GetbigyoManager() const { return &bigyoManager; }
    void SetBackground_base(const GLStr& v) { Background_base = v; }
    const GLStr& GetBackground_base() const { return Background_base; }
    void SetBackground_frames(const long long& v) { Background_frames = v; }
    const long long& GetBackground_frames() const { return Background_frames; }
    void SetBackground_FPS(const float& v) { Background_FPS = v; }
    const float& GetBackground_FPS() const { return Background_FPS; }
    void SetForeground_base(const GLStr& v) { Foreground_base = v; }
    const GLStr& GetForeground_base() const { return Foreground_base; }
    void SetForeground_frames(const long long& v) { Foreground_frames = v; }
    const long long& GetForeground_frames() const { return Foreground_frames; }
    void SetForeground_FPS(const float& v) { Foreground_FPS = v; }
    const float& GetForeground_FPS() const { return Foreground_FPS; }
    void SetForeground_looped(const bool& v) { Foreground_looped = v; }
    const bool& GetForeground_looped() const { return Foreground_looped; }
    void SetForeground_NumOfParts(const long long& v) { Foreground_NumOfParts = v; }
    const long long& GetForeground_NumOfParts() const { return Foreground_NumOfParts; }

    // ---- fields, in this order -------------------------------------------------------------
    BigyoManager* bigyoManager = nullptr;
    GLStr Background_base;
    long long Background_frames = (long long)0x8000000000000000ull;
    float Background_FPS = -3.4028235e38f;
    GLStr Foreground_base;
    long long Foreground_frames = (long long)0x8000000000000000ull;
    float Foreground_FPS = -3.4028235e38f;
    bool Foreground_looped = true;
    long long Foreground_NumOfParts = (long long)0x8000000000000000ull;
    int32_t geometryIndex = -1;
    // The part count the geometry was made with, 0 to maxParts.
    int32_t partCount = 0;

protected:
    int AddGeometry(BigyoManager& manager, const GLStr& name);
};

class GLBigyoClassic : public GLBigyo {
    GL_DECLARE_TARGET(GLBigyoClassic)
public:
    ~GLBigyoClassic() override;
    int CreateGeometry(BigyoManager& manager) override;

    void Setgeometry_base(const GLStr& v) { geometry_base = v; }
    const GLStr& Getgeometry_base() const { return geometry_base; }

    GLStr geometry_base;
};
