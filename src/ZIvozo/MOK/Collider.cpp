/*
 * Gives a collider resource a physics body in the played table and turns that body's contacts into
 * signals. GLCollider owns the body: InitializeGeometry creates it from the named node, and
 * DestroyGeometry or the destructor deletes it. ColliderInterface looks at the body through its
 * Resource whenever Process runs, and Contacted uses BuildContactReport to cut the list to one
 * contact per ball before emitting. The body pointer is null whenever there is no body, which is
 * why its readers test it first.
 */
#include "ZIvozo/MOK/Collider.h"

#include "Physics/Contact.h"
#include "Physics/ElementBodies.h"
#include "Qo/Ucs2.h"
#include "Table/PlayTable.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/MOK/GLTable.h"

#include <cstring>

// Keeps the fastest contact of each ball, in the order the balls first appear, and returns how
// many were written. Contacts of ball A at 2, B at 1 and A at 3 give A at 3, then B at 1, and a
// count of 2. The caller must provide room for max pointers.
int BuildContactReport(const Qo::DynamicArray<Physics::Contact>& contacts, const Physics::Contact** report,
                       int max) {
    int count = 0;
    for (int i = 0; i < contacts.count; ++i) {
        // Must stay a reference: its address goes into the report, and the address of a local copy
        // would dangle after this pass.
        const Physics::Contact& c = contacts[i];
        int at = 0;
        while (at < count && report[at]->ball != c.ball)
            ++at;
        if (at < count) {
            // Strictly greater, so on equal speeds the earlier contact stays.
            if (c.approachSpeed > report[at]->approachSpeed)
                report[at] = &c;
        } else if (count < max) {
            // Reached only while there is room. Once max balls are listed, a further ball is
            // dropped, but listed balls can still get a faster contact.
            report[count++] = &c;
        }
    }
    return count;
}

// ---- GLCollider -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLCollider)

void GLCollider::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef GLCollider C;
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "Collider", &C::Create, false);
    // Static because the descriptor is given the addresses of these providers, which must outlive
    // this call.
    static GLBoolPVP p_stick(false);
    static DebugColorPVP p_color(DebugColorList::GetValue(0));
    static GLGeometryPVPTable p_geometry;
    static GLFloatPVP p_velocity(0.0f);
    desc.AddProperty<&C::Setinclude_StickChecking, &C::Getinclude_StickChecking>("include_StickChecking",
                                                                                 &p_stick, 0);
    desc.AddProperty<&C::SetdebugColor, &C::GetdebugColor>("debugColor", &p_color,
                                                           GLConstants::propertyFlagSerializable);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, 0);
    desc.AddProperty<&C::SetContactRegistrationVelocity, &C::GetContactRegistrationVelocity>(
        "ContactRegistrationVelocity", &p_velocity, 0);
    desc.AddSlot<&C::OnsetDebugRenderColor>("setDebugRenderColor");
    GLTarget::RegisterTarget(&desc);
}

GLCollider::~GLCollider() {
    delete body;
    body = nullptr;
    geometry.Clear();
}

// Expects body to be null on entry, since the pointer is simply overwritten; call DestroyGeometry
// before building again.
void GLCollider::InitializeGeometry() {
    DuplicateCheck(geometry);
    // The cast yields null when the engine is not a GLTable. That case and a host without a played
    // table both end in the notice below, with no body made.
    GLTable* host = dynamic_cast<GLTable*>(engine);
    Table* table = host ? host->GetPlayTable() : nullptr;
    if (!table) {
        if (log_table.isEnabled(Qo::LogLevel_NOTICE))
            log_table.log_(Qo::LogLevel_NOTICE, "%n: no played table; the collider has no body",
                           Qo::fstring(id.GetText(), id.GetLength()));
        return;
    }
    Physics::Collider* collider = new Physics::Collider();
    // A missing node is logged by the table; the collider then has no body.
    if (!table->add(Qo::PureString(geometry.GetText(), geometry.GetLength()), *collider)) {
        // The table did not take the collider, so it is still ours to delete.
        delete collider;
        return;
    }
    // Assigned only after the table accepted it. The threshold is copied now because the setter
    // could not pass it on while there was no body.
    body = collider;
    body->contactReportThreshold = ContactRegistrationVelocity;
}

// Keeps the geometry name, unlike the destructor, so InitializeGeometry can build the body again.
void GLCollider::DestroyGeometry() {
    delete body;
    body = nullptr;
}

// Works before or after the body exists: the value is always stored, and a live body gets it at
// once.
void GLCollider::SetContactRegistrationVelocity(const float& v) {
    ContactRegistrationVelocity = v;
    if (body)
        body->contactReportThreshold = v;
}

// Converts the label to UTF-8 and looks for an exact, case-sensitive match. An unknown label
// leaves the colour as it was.
void GLCollider::OnsetDebugRenderColor(const GLUcs2& label) {
    char buffer[1024];
    const int size = Qo::Utf8Util::encodedSize(label.GetText(), label.GetLength());
    // A text too long for the buffer matches no label.
    if (size < 0 || size > int(sizeof(buffer)))
        return;
    if (size > 0)
        Qo::Utf8Util::encode(label.GetText(), label.GetLength(), reinterpret_cast<unsigned char*>(buffer),
                             size);
    for (int i = 0; i < DebugColorList::count; ++i) {
        const GLStr entry = DebugColorList::GetLabel(i);
        // Comparing lengths first keeps memcmp inside both texts and rules out prefixes: a 3-byte
        // label does not match a 5-byte entry that begins with it. The buffer has no terminator,
        // so the length must always go along.
        if (entry.GetLength() == size && std::memcmp(entry.GetText(), buffer, size_t(size)) == 0) {
            debugColor = DebugColorList::GetValue(i);
            return;
        }
    }
}

// ---- ColliderInterface --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ColliderInterface)

void ColliderInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ColliderInterface C;
    desc.SetupFrom(*StateHolder::GetDescStatic(), registered, "ColliderInterface", &C::Create, false);
    static GLBoolPVP p_false(false);
    static GLObjectPVPGLCollider p_resource;
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&C::SetoriginalProcessEnabled, &C::GetoriginalProcessEnabled>("originalProcessEnabled",
                                                                                   &p_false, saved | 1);
    desc.AddProperty<&C::SetprocessEnabled, &C::GetprocessEnabled>("processEnabled", &p_false, saved);
    desc.AddProperty<&C::SetLastProcessEnabled, &C::GetLastProcessEnabled>("LastProcessEnabled", &p_false,
                                                                           saved | 1);
    desc.AddProperty<&C::SetOwner, &C::GetOwner>("Owner", GLResourceOwnerProvider(), 0);
    desc.AddProperty<&C::SetExclusive, &C::GetExclusive>("Exclusive", &p_false, 0);
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_resource, 0);
    desc.AddProperty<&C::SetAutoOn, &C::GetAutoOn>("AutoOn", &p_false, saved);
    desc.AddProperty<&C::SetAutoOff, &C::GetAutoOff>("AutoOff", &p_false, saved);
    desc.AddSlot<&C::OnenableProcess>("enableProcess");
    desc.AddSlot<&C::OndisableProcess>("disableProcess");
    desc.AddSlot<&C::OnsetOn>("setOn");
    desc.AddSlot<&C::OnsetOff>("setOff");
    desc.AddSlot<&C::Onset>("set");
    // The type name has to agree with what Contacted emits, a Physics::Contact.
    desc.AddSignal("contact", "Physics::Contact", SignalcontactIndex());
    GLTarget::RegisterTarget(&desc);
}

// Resources are set up before the check, since Owner and Resource are judged afterwards. If both
// are missing, only Owner is named in the warning.
void ColliderInterface::PreInitialize() {
    InitializeResources();
    if ((!Owner || !Resource) && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: no %n; the collider interface stays inert",
                       Qo::fstring(id.GetText(), id.GetLength()),
                       Qo::PureString(!Owner ? "Owner" : "Resource"));
}

void ColliderInterface::Onset(const bool& on) {
    SwitchWithOwner(GetCachedOwner(), on, LastProcessEnabled);
}

// The argument is ignored, so both values lead to the same call.
void ColliderInterface::Pause(bool) {
    PauseKeepingWish(LastProcessEnabled);
}

void ColliderInterface::Process(float) {
    if (Resource && Resource->body && Resource->body->contacts.count > 0)
        Contacted();
}

// Repeats the null checks of Process, so it does not depend on being called from there.
void ColliderInterface::Contacted() {
    if (!Resource || !Resource->body)
        return;
    // A fixed list: a frame allocates nothing.
    const Physics::Contact* reports[maxReports];
    // The reports point into the body's own list, so that list must not change until the loop
    // below has finished.
    const int count = BuildContactReport(Resource->body->contacts, reports, maxReports);
    for (int i = 0; i < count; ++i)
        EmitValue(SignalcontactIndex(), *reports[i]);
}

namespace {

// A new target class in this source needs its own row here to be registered with the others.
const GLTypeRegistrar colliderClasses[] = {
    GL_TYPE_REGISTRAR(GLCollider),
    GL_TYPE_REGISTRAR(ColliderInterface),
};

} // namespace

GL_REGISTER_TYPES(colliderClasses);
