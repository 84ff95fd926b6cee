/*
 * Ties a spring of the table logic to a physics body that an animation can pose. SetupTargetDesc
 * publishes the properties and slots; InitializeGeometry then builds the body from the stored
 * properties and adds it to the play table, and PostInitialize logs what keeps it from posing
 * anything. Slots that arrive later update the stored value, the live body or both, and without a
 * body they leave the physics alone. DestroyGeometry deletes the body, which this object owns once
 * the table has accepted it.
 */
#include "ZIvozo/MOK/Spring.h"

#include "Table/AnimatedSpring.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/Mechanics.h"

#include <cmath>

namespace {

void LogSpring(const GLTarget* spring, const char* what) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Spring %n: %n",
                       Qo::fstring(spring->id.GetText(), spring->id.GetLength()), Qo::fstring(what));
}

// A negative acceleration (or one that is not a number) would give the falling spring a
// speed that is not a number, and a ball would pass through its body.
bool AcceptAcceleration(const GLTarget* spring, float v) {
    // NaN fails the first comparison and positive infinity fails the second test, while zero
    // passes.
    if (v >= 0 && std::isfinite(v))
        return true;
    if (log_table.isEnabled(Qo::LogLevel_ERROR))
        log_table.log_(Qo::LogLevel_ERROR, "Spring %n: acceleration %n refused; it keeps its value",
                       Qo::fstring(spring->id.GetText(), spring->id.GetLength()), v);
    return false;
}

} // namespace

GL_IMPLEMENT_TARGET(GLAnimatedSpring)

void GLAnimatedSpring::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLAnimatedSpring C;
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "AnimatedSpring", &C::Create, false);
    // The descriptor is given the addresses of these defaults, so they are static and outlive this
    // call.
    static GLGeometryPVPTable p_geometry("");
    static GLFloatPVP p_strength(4.0f);
    static GLFloatPVP p_acceleration(16.0f);
    static GLObjectPVPGLAnimation p_mecha;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, saved);
    desc.AddProperty<&C::Setstrength, &C::Getstrength>("strength", &p_strength, saved);
    desc.AddProperty<&C::Setaccleration, &C::Getaccleration>("accleration", &p_acceleration, saved);
    desc.AddProperty<&C::Setmecha, &C::Getmecha>("mecha", &p_mecha, saved);
    desc.AddSlot<&C::OnsetTargetPosition>("setTargetPosition");
    desc.AddSlot<&C::OnsetStrength>("setStrength");
    desc.AddSlot<&C::OnsetAcceleration>("setAcceleration");
    GLTarget::RegisterTarget(&desc);
}

GLAnimatedSpring::~GLAnimatedSpring() {
    DestroyGeometry();
    geometry.Clear();
}

void GLAnimatedSpring::InitializeGeometry() {
    // A repeated call keeps the existing body; DestroyGeometry has to run before another can be
    // built.
    if (body)
        return;
    DuplicateCheck(geometry);
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table) {
        LogSpring(this, "no played table; it has no body");
        return;
    }
    // Until the table accepts it, the new body belongs to this function, so the failure path
    // deletes it and the member stays null.
    Physics::AnimatedSpring* created = new Physics::AnimatedSpring();
    // A missing node is named by the table; the spring then has no body.
    if (geometry.IsEmpty() ||
        !table->add(Qo::PureString(geometry.GetText(), geometry.GetLength()), *created)) {
        delete created;
        LogSpring(this, "its node is missing; it has no body");
        return;
    }
    body = created;
    // A non-null table implies a non-null host, so host needs no second check here.
    body->directionNode = host->GetSpaceByName(Qo::PureString(geometry.GetText(), geometry.GetLength()));
    if (mecha && mecha->player)
        body->setAnimationPlayer(*mecha->player);
    body->speedScale = strength;
    body->acceleration = acceleration;
    body->initialize();
}

void GLAnimatedSpring::PostInitialize() {
    // InitializeGeometry has already logged why there is no body.
    if (!body)
        return;
    if (!mecha)
        LogSpring(this, "no \"mecha\"; it poses nothing");
    else if (!body->animationPlayer)
        LogSpring(this, "its mecha has no animation player; it poses nothing");
    else if (!body->channel)
        LogSpring(this, "its mecha's animation does not move its node; it poses nothing");
}

void GLAnimatedSpring::DestroyGeometry() {
    // The table drops its bodies before the logic goes.
    delete body;
    // Clearing the pointer lets InitializeGeometry build again and makes a second call, such as
    // the destructor's, delete only null.
    body = nullptr;
}

void GLAnimatedSpring::OnsetTargetPosition(const float& p) {
    if (body)
        body->setTargetPosition(p);
}

void GLAnimatedSpring::OnsetStrength(const float& v) {
    strength = v;
    if (body)
        body->speedScale = v;
}

// Changes the stored property only; a live body gets a new value through OnsetAcceleration. With
// 16 stored, -3 is refused and 16 stays.
void GLAnimatedSpring::Setaccleration(const float& v) {
    if (AcceptAcceleration(this, v))
        acceleration = v;
}

void GLAnimatedSpring::OnsetAcceleration(const float& v) {
    // Returning here keeps the property and the body on the same old value after a refusal.
    if (!AcceptAcceleration(this, v))
        return;
    acceleration = v;
    if (body)
        body->acceleration = v;
}

namespace {

const GLTypeRegistrar springClasses[] = {
    GL_TYPE_REGISTRAR(GLAnimatedSpring),
};

} // namespace

GL_REGISTER_TYPES(springClasses);
