/*
 * Carries out the moves, showing, saving and pausing of table nodes for the logic.
 * InitializeGeometry looks nodes up by name and keeps the pointers; Move then puts the moved node
 * where a position node is, and Visible switches a single node. Both record the result in a
 * property, which PostLoad applies to the node again after a load. The interfaces pass their slot
 * calls on while OwnerRuns() holds, note the resource's state in Pause and put it back in
 * Continue. A failed lookup leaves a null pointer, which the later calls check for, so state is
 * kept even without a node.
 */
#include "ZIvozo/MOK/ObjectMover.h"

#include "Qo/Space.h"
#include "Qo/Transformable.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GLTable.h"

namespace {

Qo::PureString Text(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

void LogObject(const GLTarget* object, const char* what) {
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "%n: %n", Text(object->id), Qo::fstring(what));
}

// Marks the node's visibility out of date when the flag changes.
void SetNodeVisible(Qo::Fp::Space* node, bool shown) {
    // An unchanged flag returns here, so repeated calls cost no visibility update.
    if (!node || node->visible == shown)
        return;
    node->visible = shown;
    if ((node->dirtyFlags & Qo::Fp::Space::dirtyVisibility) == 0)
        node->setDirty_(Qo::Fp::Space::dirtyVisibility);
}

bool InHotseatSave(GLEngine* engine) {
    return engine && engine->CheckUserFlag(GLStr::Ref("HotseatSaveMode"));
}

// "skipHotseat" keeps the state out of hot-seat saves and, in old saves, out of every save.
bool SkippedPerTable(GLEngine* engine, bool skipHotseat) {
    // Without an engine there is no save version to ask, so nothing is skipped.
    if (!skipHotseat || !engine)
        return false;
    // The version gate is that of the shower's "State" property, although movers and their
    // interfaces are tested by it too.
    return !GLConstants::savedWith(int(engine->GetSaveVersion()), GLConstants::objectShowerState) ||
           InHotseatSave(engine);
}

// The property names "position_00" ... "position_31" and "visible_00" ... "visible_31".
struct IndexedNames {
    // Sixteen characters are enough for any base: it is cut at 12, then come two digits and the
    // closing zero, 15 in all.
    char text[ObjectMover::maxPositions][16];
    explicit IndexedNames(const char* base) {
        for (int i = 0; i < ObjectMover::maxPositions; ++i) {
            int n = 0;
            for (const char* p = base; *p && n < 12; ++p)
                text[i][n++] = *p;
            // Position 7 becomes "07" and position 27 becomes "27"; two digits cover the whole
            // range up to 31.
            text[i][n++] = char('0' + i / 10);
            text[i][n++] = char('0' + i % 10);
            text[i][n] = 0;
        }
    }
};

// Array properties take two-digit element names; their element numbers stay 0 to 31.
void NameTwoDigits(GLTargetDesc& desc, int first, const IndexedNames& names) {
    // The parameter "first" is the index AddPropertyArray returned, so the renamed entries are the
    // ones just added. The callers keep the names in function statics, so the text outlives the
    // call.
    for (int i = 0; i < ObjectMover::maxPositions; ++i)
        desc.properties[first + i].name = GLStr::Ref(names.text[i]);
}

} // namespace

// ---- mover base ------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ObjectMoverBase)

void ObjectMoverBase::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ObjectMoverBase C;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ObjectMoverBase", &C::Create, false);
    // The providers are handed over by address, so they are static to outlive this call.
    static GLIntPVP p_Pos(0);
    static GLGeometryPVPTable p_geometry("");
    static GLInt64PVP p_default(GLConstants::invalidS64);
    static GLBoolPVP p_false(false);
    static GLBoolPVP p_true(true);
    desc.AddProperty<&C::SetPos, &C::GetPos>("Pos", &p_Pos, 3);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, 0);
    desc.AddProperty<&C::Setdefault, &C::Getdefault>("default", &p_default, 0);
    desc.AddProperty<&C::SetskipHotseat, &C::GetskipHotseat>("skipHotseat", &p_false, 0);
    desc.AddProperty<&C::SetskipSave, &C::GetskipSave>("skipSave", &p_false, 0);
    desc.AddProperty<&C::SetmoveLocaly, &C::GetmoveLocaly>("moveLocaly", &p_true, 0);
    GLTarget::RegisterTarget(&desc);
}

bool ObjectMoverBase::SerializableFor(GLTarget* object, const GLPropertyDesc& property, bool skipSave,
                                      bool skipHotseat) {
    // The call is qualified on purpose. The overrides of IsPropertySerializable in the mover and
    // its interface call this function, so a virtual call here would come back to them without
    // end.
    if (!object->GLTarget::IsPropertySerializable(property) || skipSave)
        return false;
    return !SkippedPerTable(object->engine, skipHotseat);
}

// ---- mover -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ObjectMover)

void ObjectMover::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ObjectMover C;
    desc.SetupFrom(*ObjectMoverBase::GetDescStatic(), registered, "ObjectMover", &C::Create, false);
    desc.AddInterface<GLResource>("GLResource", &C::GLResourceInterfaceCastFunction);
    desc.SetMaxSize(maxPositions);
    static GLGeometryPVPTable p_position("");
    static GLBoolPVP p_visible(true);
    static const IndexedNames positionNames("position_");
    static const IndexedNames visibleNames("visible_");
    // The inner call adds the 32 properties and returns the index of the first, which
    // NameTwoDigits needs to find them.
    NameTwoDigits(desc,
                  desc.AddPropertyArray<&C::Setposition_, &C::Getposition_>("position_", maxPositions, 0,
                                                                            &p_position, 0),
                  positionNames);
    NameTwoDigits(
        desc,
        desc.AddPropertyArray<&C::Setvisible_, &C::Getvisible_>("visible_", maxPositions, 0, &p_visible, 0),
        visibleNames);
    GLTarget::RegisterTarget(&desc);
}

ObjectMover::ObjectMover() {
    resetOrder = moverResetOrder;
    // These two arrays have no initialisers in the class, so they are filled here: every position
    // shows the node until a property says otherwise, and no position has a node yet.
    for (int i = 0; i < maxPositions; ++i) {
        visibilities[i] = true;
        positionNodes[i] = nullptr;
    }
}

ObjectMover::~ObjectMover() {
    for (GLStr& name : positionNames)
        name.Clear();
    geometry.Clear();
}

void ObjectMover::InitializeGeometry() {
    // The cast also gives null for a null engine, so one test covers both cases.
    GLTable* host = dynamic_cast<GLTable*>(engine);
    if (!host) {
        LogObject(this, "no table host; the mover moves nothing");
        return;
    }
    // The table names a missing node; the mover then only keeps its position.
    moved = geometry.IsEmpty() ? nullptr : host->GetTransformableByName(Text(geometry));
    if (!moved)
        LogObject(this, "no node to move; the mover moves nothing");
    // Entries from "size" upward stay null even if they carry a name: with a size of 4, positions
    // 4 to 31 have no node, and Move does not go to them.
    for (int i = 0; i < maxPositions; ++i)
        positionNodes[i] = i < int(size) && !positionNames[i].IsEmpty()
                               ? host->GetSpaceByName(Text(positionNames[i]))
                               : nullptr;
}

// Moves to a position and applies its visibility. An index outside the range changes nothing. An
// index in range without a position node leaves Pos and the transform alone but still sets the
// visibility, which allows a position that merely hides or shows.
void ObjectMover::Move(int index) {
    if (index < 0 || index >= maxPositions) {
        if (!outsideLogged) {
            outsideLogged = true;
            if (log_table.isEnabled(Qo::LogLevel_WARNING))
                log_table.log_(Qo::LogLevel_WARNING, "%n: position %n is outside 0 to 31; the mover stays",
                               Text(id), index);
        }
        return;
    }
    Qo::Fp::Space* position = positionNodes[index];
    if (position) {
        // Pos is recorded even when there is no node to move, so saves and pauses still see the
        // position.
        Pos = index;
        // The local way copies the matrix relative to the parent, so both nodes coincide in the
        // world only if their parents' transforms agree. The other way goes through world matrices
        // and does not depend on the parents.
        if (moved && moveLocaly) {
            if (position->localMatrix) {
                // A pending constraint flag means the local matrix may be out of date. It is
                // calculated before the copy and the flag is cleared, or the moved node would take
                // over the old placement.
                if (position->dirtyFlags & Qo::Fp::Space::dirtyConstraints) {
                    position->calculateMatrix();
                    position->dirtyFlags &= ~Qo::Fp::Space::dirtyConstraints;
                }
                moved->local = *position->localMatrix;
                // The whole mask is compared, not just tested for a common bit, so a node with
                // only part of it set is still marked.
                if ((moved->dirtyFlags & Qo::Fp::Space::dirtyTransform) != Qo::Fp::Space::dirtyTransform)
                    moved->setDirty_(Qo::Fp::Space::dirtyTransform);
            }
        } else if (moved) {
            moved->setWorldMatrix(position->currentWorldMatrix());
        }
    }
    // This runs for positions without a node as well, and SetNodeVisible accepts a null moved
    // node.
    SetNodeVisible(moved, visibilities[index]);
}

void ObjectMover::Reset() {
    // Only the low 32 bits of the default count: 5 stays 5, 4294967298 becomes 2, and -1 stays -1,
    // which Move rejects so that the mover remains where it is.
    Move(int(uint32_t((unsigned long long)defaultPosition)));
}

bool ObjectMover::PostLoad() {
    // With skipSave, Pos is kept out of saves, so there is no loaded position to apply.
    if (!skipSave)
        Move(Pos);
    return false;
}

bool ObjectMover::IsPropertySerializable(const GLPropertyDesc& property) {
    return SerializableFor(this, property, skipSave, skipHotseat);
}

// ---- mover interface -------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ObjectMoverInterface)

void ObjectMoverInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ObjectMoverInterface C;
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "ObjectMoverInterface", &C::Create,
                   false);
    static GLIntPVP p_PausedState(noPause);
    static GLObjectPVPObjectMoverBase p_Resource;
    desc.AddProperty<&C::SetPausedState, &C::GetPausedState>(
        "PausedState", &p_PausedState, 3, GLConstants::objectInterfacePausedState.lastVersionWithout + 1);
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_Resource, 0);
    desc.AddSlot<&C::Onmove>("move");
    GLTarget::RegisterTarget(&desc);
}

// Missing links are only logged; the slots and pause methods test Resource themselves on each
// call.
void ObjectMoverInterface::PostInitialize() {
    if (!Resource)
        LogObject(this, "no \"Resource\"; the interface moves nothing");
    if (!GetCachedOwner())
        LogObject(this, "no \"Owner\"; the interface moves nothing");
}

void ObjectMoverInterface::Onmove(const long long& position) {
    // A move that arrives while the owner is not running is dropped, not kept for later. The
    // position is cut to 32 bits as in ObjectMover::Reset.
    if (OwnerRuns() && Resource)
        Resource->Move(int(uint32_t((unsigned long long)position)));
}

void ObjectMoverInterface::Pause(bool) {
    // Pausing again before a Continue overwrites the noted position with the current one.
    if (Resource)
        PausedState = Resource->Pos;
}

void ObjectMoverInterface::Continue() {
    // Nothing pending: the mover stays where the other modes left it.
    if (PausedState == noPause)
        return;
    // Move is called directly, without the owner test of the slot, and also restores the
    // visibility that belongs to the position.
    if (Resource)
        Resource->Move(PausedState);
    // Clearing the note makes a second Continue do nothing, so it cannot undo moves made in
    // between.
    PausedState = noPause;
}

void ObjectMoverInterface::Reset() {
    // A position noted before the reset must not come back with a later Continue.
    PausedState = noPause;
    GLResourceInterface::Reset();
}

bool ObjectMoverInterface::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!Resource)
        return GLTarget::IsPropertySerializable(property);
    // The interface follows its mover's skip flags, so the paused position stays out of a save
    // whenever the mover's own Pos does.
    return ObjectMoverBase::SerializableFor(this, property, Resource->skipSave, Resource->skipHotseat);
}

// ---- shower ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ObjectShower)

void ObjectShower::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ObjectShower C;
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "ObjectShower", &C::Create, false);
    static GLInt64PVP p_State(GLConstants::invalidS64);
    static GLBoolPVP p_true(true);
    static GLBoolPVP p_false(false);
    static GLGeometryPVPTable p_geometry("");
    // The two properties split the versions between them: if lastWithout were 40, "Visible" would
    // serve up to 40 and "State" from 41 on.
    const unsigned lastWithout = unsigned(GLConstants::objectShowerState.lastVersionWithout);
    desc.AddProperty<&C::SetState, &C::GetState>("State", &p_State, 3, lastWithout + 1);
    desc.AddProperty<&C::SetVisible, &C::GetVisible>("Visible", &p_true, 2, 0, lastWithout);
    desc.AddProperty<&C::Setgeometry, &C::Getgeometry>("geometry", &p_geometry, 0);
    desc.AddProperty<&C::SetdefaultVisible, &C::GetdefaultVisible>("defaultVisible", &p_true, 0);
    desc.AddProperty<&C::SetskipHotseat, &C::GetskipHotseat>("skipHotseat", &p_false, 0);
    GLTarget::RegisterTarget(&desc);
}

ObjectShower::~ObjectShower() {
    geometry.Clear();
}

void ObjectShower::InitializeGeometry() {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    node = host && !geometry.IsEmpty() ? host->GetSpaceByName(Text(geometry)) : nullptr;
    if (!node)
        LogObject(this, "no node to show; the shower only keeps its state");
}

// Writes both fields together, because Pause reads VisibleFlag while newer saves carry State. The
// setters change one field alone and do not touch the node.
void ObjectShower::Visible(bool shown) {
    State = shown ? 1 : 0;
    VisibleFlag = shown;
    SetNodeVisible(node, shown);
}

void ObjectShower::Reset() {
    Visible(defaultVisible);
}

// Goes through Visible() so that both fields agree again and the node follows the loaded value.
// When State decides, 1 shows and every other value hides.
bool ObjectShower::PostLoad() {
    // Old saves carry "Visible" only: deciding by "State" would hide every such shower.
    if (engine && !GLConstants::savedWith(int(engine->GetSaveVersion()), GLConstants::objectShowerState))
        Visible(VisibleFlag);
    else
        Visible(State == 1);
    return false;
}

bool ObjectShower::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    return !SkippedPerTable(engine, skipHotseat);
}

// ---- shower interface ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(ObjectShowerInterface)

void ObjectShowerInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef ObjectShowerInterface C;
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "ObjectShowerInterdace", &C::Create,
                   false);
    static GLIntPVP p_PausedState(noPause);
    static GLObjectPVPObjectShower p_Resource;
    desc.AddProperty<&C::SetPausedState, &C::GetPausedState>(
        "PausedState", &p_PausedState, 3, GLConstants::objectInterfacePausedState.lastVersionWithout + 1);
    desc.AddProperty<&C::SetResource, &C::GetResource>("Resource", &p_Resource, 2);
    desc.AddSlot<&C::Onshow>("show");
    desc.AddSlot<&C::Onhide>("hide");
    desc.AddSlot<&C::Onvisible>("visible");
    GLTarget::RegisterTarget(&desc);
}

void ObjectShowerInterface::PostInitialize() {
    if (!Resource)
        LogObject(this, "no \"Resource\"; the interface shows nothing");
    if (!GetCachedOwner())
        LogObject(this, "no \"Owner\"; the interface shows nothing");
}

void ObjectShowerInterface::Onshow() {
    Onvisible(true);
}

void ObjectShowerInterface::Onhide() {
    Onvisible(false);
}

// All three slots end here, so the owner test stands in one place. A call while the owner is not
// running is dropped.
void ObjectShowerInterface::Onvisible(const bool& shown) {
    if (OwnerRuns() && Resource)
        Resource->Visible(shown);
}

void ObjectShowerInterface::Pause(bool) {
    // Stores 1 or 0, which keeps a hidden node distinct from noPause, -1.
    if (Resource)
        PausedState = Resource->VisibleFlag ? 1 : 0;
}

// Unlike the mover's interface, this has no early return: 1 and noPause (-1) are both non-zero and
// show the node, 0 hides it.
void ObjectShowerInterface::Continue() {
    // Without a pending pause this shows, as a continued mode expects its node back.
    if (Resource)
        Resource->Visible(PausedState != 0);
    PausedState = noPause;
}

void ObjectShowerInterface::Reset() {
    // Drops the noted state, so a Continue without a new Pause shows the node even if it was
    // hidden at the last one.
    PausedState = noPause;
    GLResourceInterface::Reset();
}

bool ObjectShowerInterface::IsPropertySerializable(const GLPropertyDesc& property) {
    if (!GLTarget::IsPropertySerializable(property))
        return false;
    // Without a resource the answer of the base class stands. A shower has no skipSave, so the
    // hot-seat flag alone can hold the state back.
    return !Resource || !SkippedPerTable(engine, Resource->skipHotseat);
}

namespace {

// The mechanisms unit: the mover, its interface, then the shower and its interface.
const GLTypeRegistrar objectMoverClasses[] = {
    GL_TYPE_REGISTRAR(ObjectMoverBase),       GL_TYPE_REGISTRAR(ObjectMover),
    GL_TYPE_REGISTRAR(ObjectMoverInterface),  GL_TYPE_REGISTRAR(ObjectShower),
    GL_TYPE_REGISTRAR(ObjectShowerInterface),
};

} // namespace

GL_REGISTER_TYPES(objectMoverClasses);
