/*
 * Connects table logic to two kinds of moving scenery: a diverter flap in the physics and picture
 * gadgets that share one Bigyo. GLDiverter builds the flap's body and holds its two blocking
 * states, while DiverterInterface changes them through its slots and reports contacts from
 * Process. BigyoManager creates the shared Bigyo when the first gadget registers, then keeps the
 * visible index and a bit mask of started parts per gadget. Gadgets pass their slots on to the
 * manager using the index they got at registration. After a load, the states are pushed to the
 * flap again and the gadgets' parts are replayed from their masks.
 */
#include "ZIvozo/MOK/Diverter.h"

#include <cfloat>

#include "Physics/Ball.h"
#include "Physics/ElementBodies.h"
#include "PhysicsDescriptors/SampleBase.h"
#include "Qo/Format.h"
#include "Qo/Log.h"
#include "Table/Bigyo.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/MOK/GLTable.h"

Qo::Log log_diverter(Qo::log, Qo::PureString("diverter", 8), Qo::LogLevel_NOTICE);

namespace {

// Gives null both for a null engine and for one that is not a GLTable, so callers need a single
// test.
Table* PlayTableOf(GLEngine* engine) {
    GLTable* host = dynamic_cast<GLTable*>(engine);
    return host ? host->GetPlayTable() : nullptr;
}

Qo::PureString Pure(const GLStr& s) {
    return Qo::PureString(s.GetText(), s.GetLength());
}

void Warn(const GLTarget& object, const char* what) {
    if (log_diverter.isEnabled(Qo::LogLevel_WARNING))
        log_diverter.log_(Qo::LogLevel_WARNING, "%n: %n",
                          Qo::fstring(object.id.GetText(), object.id.GetLength()), Qo::fstring(what));
}

} // namespace

// ---- diverter ----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLDiverter)

void GLDiverter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceTarget::GetDescStatic(), registered, "Diverter", &GLDiverter::Create, false);
    // The default providers are static because the descriptor is given their addresses, which must
    // outlive this call.
    static GLBoolPVP p_State0(false);
    static GLBoolPVP p_State1(false);
    static GLGeometryPVPTable p_geometry;
    desc.AddProperty<&GLDiverter::SetState0, &GLDiverter::GetState0>("State0", &p_State0, 3);
    desc.AddProperty<&GLDiverter::SetState1, &GLDiverter::GetState1>("State1", &p_State1, 3);
    desc.AddProperty<&GLDiverter::Setgeometry, &GLDiverter::Getgeometry>("geometry", &p_geometry, 2);
// One name yields the setter, the getter, the default and the registered string, so these cannot
// drift apart. Renaming a property here also changes the name that table data refers to.
#define GL_DIVERTER_FLOAT(name, value)                                                                       \
    static GLFloatPVP p_##name(value);                                                                       \
    desc.AddProperty<&GLDiverter::Set##name, &GLDiverter::Get##name>(#name, &p_##name, 2);
    GL_DIVERTER_FLOAT(mass, 10.0f)
    GL_DIVERTER_FLOAT(friction0, 0.0f)
    GL_DIVERTER_FLOAT(friction1, 3.0f)
    GL_DIVERTER_FLOAT(friction2, 0.1f)
    GL_DIVERTER_FLOAT(MomentOfInertiaInverse, 200000.0f)
    GL_DIVERTER_FLOAT(CenterOfMass, 0.005f)
    GL_DIVERTER_FLOAT(ContactRegistrationVelocity, 0.0f)
#undef GL_DIVERTER_FLOAT
    GLTarget::RegisterTarget(&desc);
}

GLDiverter::~GLDiverter() {
    geometry.Clear();
}

// Builds the body in a fixed order: attach it to the node, fill in its parameters, call
// initialize(), then apply the blocking states. On either failure body is not assigned, and the
// other methods here then only keep the states.
void GLDiverter::InitializeGeometry() {
    DuplicateCheck(geometry);
    Table* table = PlayTableOf(engine);
    if (!table) {
        Warn(*this, "no table to bind the flap to; the diverter stays inert");
        return;
    }
    Physics::Diverter* flap = new Physics::Diverter();
    if (!table->add(Pure(geometry), *flap)) {
        Warn(*this, "the flap's node is missing; the diverter stays inert");
        // The table did not take the flap, so it is still owned here.
        delete flap;
        return;
    }
    // The property is a thousand times the body's unit: the default 10 becomes 0.01.
    flap->mass = mass / 1000.0f;
    flap->inverseMomentOfInertia = MomentOfInertiaInverse;
    flap->centreOfMassOffset = CenterOfMass;
    flap->friction[0] = friction0;
    flap->friction[1] = friction1;
    flap->friction[2] = friction2;
    flap->contactReportThreshold = ContactRegistrationVelocity;
    flap->initialize();
    // The body's start-up clears its block flags; the logic's states apply after it.
    flap->lockBelow = State0 ? 1 : 0;
    flap->lockAbove = State1 ? 1 : 0;
    body = flap;
}

// Clearing the pointer matters because SetSide, PostLoad and the interface's Body() all test it.
void GLDiverter::DestroyGeometry() {
    delete body;
    body = nullptr;
}

// Pushes the states to a body that already exists; without one, InitializeGeometry applies them
// when it builds the flap.
bool GLDiverter::PostLoad() {
    if (body) {
        body->lockBelow = State0 ? 1 : 0;
        body->lockAbove = State1 ? 1 : 0;
    }
    return false;
}

// Side 0 drives lockBelow, and any other number counts as side 1 and drives lockAbove. The state
// is stored even without a body, so a request made early still takes effect once the flap is
// built.
void GLDiverter::SetSide(int side, bool blocked) {
    if (side == 0) {
        State0 = blocked;
        if (body)
            body->lockBelow = blocked ? 1 : 0;
    } else {
        State1 = blocked;
        if (body)
            body->lockAbove = blocked ? 1 : 0;
    }
}

// ---- diverter interface ------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(DiverterInterface)

void DiverterInterface::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLResourceInterface::GetDescStatic(), registered, "DiverterInterface",
                   &DiverterInterface::Create, false);
    static GLBoolPVP p_Blocked0(false);
    static GLBoolPVP p_Blocked1(false);
    static GLObjectPVPGLDiverter p_Resource;
    desc.AddProperty<&DiverterInterface::SetBlocked0, &DiverterInterface::GetBlocked0>("Blocked0",
                                                                                       &p_Blocked0, 2);
    desc.AddProperty<&DiverterInterface::SetBlocked1, &DiverterInterface::GetBlocked1>("Blocked1",
                                                                                       &p_Blocked1, 2);
    desc.AddProperty<&DiverterInterface::SetResource, &DiverterInterface::GetResource>("Resource",
                                                                                       &p_Resource, 2);
    desc.AddSlot<&DiverterInterface::Onside0_Open>("side0_Open");
    desc.AddSlot<&DiverterInterface::Onside0_Block>("side0_Block");
    desc.AddSlot<&DiverterInterface::Onside1_Open>("side1_Open");
    desc.AddSlot<&DiverterInterface::Onside1_Block>("side1_Block");
    desc.AddSlot<&DiverterInterface::OnsetOn>("setOn");
    desc.AddSlot<&DiverterInterface::OnsetOff>("setOff");
    desc.AddSignal("contact", "Physics::Contact", SignalcontactIndex());
    GLTarget::RegisterTarget(&desc);
}

// Only warns. The other methods test Resource and Owner themselves, so a missing one costs
// function but does not crash.
void DiverterInterface::PostInitialize() {
    if (!Resource)
        Warn(*this, "no Resource; the interface stays inert");
    if (!Owner)
        Warn(*this, "no Owner; the side slots do nothing");
}

bool DiverterInterface::OwnerRuns() {
    return Owner && Owner->IsRunning();
}

// Looked up anew on each call, since the resource deletes and replaces its body independently of
// this interface.
Physics::Diverter* DiverterInterface::Body() const {
    return Resource ? Resource->body : nullptr;
}

// While the owner is not running the request is dropped entirely: neither the flap nor the
// remembered Blocked value changes. A request that is accepted is remembered here as well, so that
// Continue can apply it again.
void DiverterInterface::SetSide(int side, bool blocked) {
    if (!OwnerRuns())
        return;
    if (Resource)
        Resource->SetSide(side, blocked);
    (side == 0 ? Blocked0 : Blocked1) = blocked;
}

// Opens both sides directly on the resource. Going through this class's own SetSide would do
// nothing while the owner is not running.
void DiverterInterface::Reset() {
    Blocked0 = Blocked1 = false;
    if (Resource) {
        Resource->SetSide(0, false);
        Resource->SetSide(1, false);
    }
    ResetProcess();
}

// The states live on the resource, where another interface using the same one can change them, so
// this interface's remembered pair is written again.
void DiverterInterface::Continue() {
    if (!Resource)
        return;
    Resource->SetSide(0, Blocked0);
    Resource->SetSide(1, Blocked1);
}

// Reduces the flap's contact list to one contact per ball before emitting anything. With ball A at
// speed 0.5, ball B at 0.9 and A again at 1.2, the picks are A with index 2 and B with index 1, so
// A's 1.2 is emitted first and B's 0.9 second.
void DiverterInterface::Process(float) {
    Physics::Diverter* flap = Body();
    if (!flap || flap->contacts.count == 0)
        return;
    // One entry per ball: the index of its hardest contact, in the order the balls were met.
    struct Pick {
        const Physics::Ball* ball;
        int contact;
    };
    Pick picks[maxReportedBalls];
    int count = 0;
    const Qo::DynamicArray<Physics::Contact>& contacts = flap->contacts;
    for (int i = 0; i < contacts.count; ++i) {
        const Physics::Contact& c = contacts[i];
        int j = 0;
        // Ends with j equal to count when the ball has no pick yet.
        while (j < count && picks[j].ball != c.ball)
            ++j;
        if (j < count) {
            // The comparison is strict, so of two equally fast contacts the earlier one stays.
            if (c.approachSpeed > contacts[picks[j].contact].approachSpeed)
                picks[j].contact = i;
        } else if (count < maxReportedBalls) {
            // Once the picks are full, further balls go unreported, but balls already listed can
            // still gain a harder contact.
            picks[count++] = {c.ball, i};
        }
    }
    const int total = contacts.count;
    for (int j = 0; j < count; ++j) {
        // A copy: a slot may change the list; the picks then no longer hold.
        const Physics::Contact c = contacts[picks[j].contact];
        EmitValue(SignalcontactIndex(), c);
        // Body() is compared first because a receiver may have had the flap deleted; reading its
        // contacts before that test could touch freed memory.
        if (Body() != flap || flap->contacts.count != total)
            break;
    }
}

// ---- gadget manager ----------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BigyoManager)

void BigyoManager::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BigyoManager", &BigyoManager::Create, false);
    static GLIntPVP p_VisibleObj(noneVisible);
    static GLIntArrayPVP p_BigyoStates;
    static GLStringPVP p_geometry_base;
    desc.AddProperty<&BigyoManager::SetVisibleObj, &BigyoManager::GetVisibleObj>("VisibleObj", &p_VisibleObj,
                                                                                 3);
    desc.AddProperty<&BigyoManager::SetBigyoStates, &BigyoManager::GetBigyoStates>("BigyoStates",
                                                                                   &p_BigyoStates, 3);
    desc.AddProperty<&BigyoManager::Setgeometry_base, &BigyoManager::Getgeometry_base>("geometry_base",
                                                                                       &p_geometry_base, 0);
    GLTarget::RegisterTarget(&desc);
}

BigyoManager::~BigyoManager() {
    BigyoStates.destroy();
    gadgets.destroy();
    geometry_base.Clear();
}

void BigyoManager::DestroyGeometry() {
    delete bigyo;
    bigyo = nullptr;
}

// The first gadget creates the shared Bigyo, and later ones add to it. The index that
// CreateGeometry returns becomes the gadget's place in both gadgets and BigyoStates, which must
// stay equally long.
void BigyoManager::RegisterBigyo(GLBigyo* gadget) {
    if (!gadget)
        return;
    if (!bigyo) {
        DuplicateCheck(id);
        bigyo = new Bigyo();
        if (Table* table = PlayTableOf(engine))
            table->add(*bigyo);
        else
            Warn(*this, "no table; its gadgets show nothing");
    }
    const int index = gadget->CreateGeometry(*this);
    // Stored before the test, so a failed gadget carries a negative index, which Show, Play and
    // Rewind all check for.
    gadget->geometryIndex = index;
    if (index < 0)
        return;
    // Fills any gap: index 2 on empty lists adds three null gadgets with state 0, and then the
    // third is set.
    while (gadgets.count <= index) {
        gadgets.add(nullptr);
        BigyoStates.add(0);
    }
    gadgets[index] = gadget;
}

// A negative index leaves the display as it is, while one past the last gadget passes -1 to the
// Bigyo.
void BigyoManager::Show(int index) {
    if (index < 0 || !bigyo)
        return;
    bigyo->setVisibleGeometry(index < gadgets.count ? index : -1);
}

void BigyoManager::ShowGadget(GLBigyo* gadget) {
    VisibleObj = gadget->geometryIndex;
    Show(VisibleObj);
}

// Records the part as started, shows the gadget and then plays. The order counts: play() is given
// only a part number, so the gadget has to be selected beforehand.
void BigyoManager::Play(GLBigyo* gadget, int part) {
    if (!gadget)
        return;
    const int index = gadget->geometryIndex;
    // Part 3 sets the bit worth 8. Masking with 31 keeps the shift within the word, and the
    // unsigned arithmetic keeps part 31 clear of signed overflow.
    if (index >= 0 && index < BigyoStates.count)
        BigyoStates[index] = int(uint32_t(BigyoStates[index]) | (1u << unsigned(part & 31)));
    ShowGadget(gadget);
    if (bigyo)
        bigyo->play(part);
}

// Forgets the gadget's started parts, so a later load does not replay them. VisibleObj stays as it
// was.
void BigyoManager::Rewind(GLBigyo* gadget) {
    const int index = gadget->geometryIndex;
    if (index < 0)
        return;
    if (index < BigyoStates.count)
        BigyoStates[index] = 0;
    if (bigyo)
        bigyo->reset(index);
}

void BigyoManager::Reset() {
    if (bigyo)
        bigyo->reset();
    VisibleObj = noneVisible;
    for (int& state : BigyoStates)
        state = 0;
}

bool BigyoManager::PostLoad() {
    // Kept aside because each replayed part goes through ShowGadget, which overwrites VisibleObj.
    const int32_t remembered = VisibleObj;
    // A save of another table's logic may hold more or fewer entries than there are gadgets.
    while (BigyoStates.count > gadgets.count)
        BigyoStates.remove();
    // Gadgets the save knows nothing about start with no part played.
    while (BigyoStates.count < gadgets.count)
        BigyoStates.add(0);
    if (bigyo)
        bigyo->reset();
    for (int i = 0; i < gadgets.count; ++i) {
        // A mask of 5 replays parts 0 and 2. Parts run in ascending number, gadget by gadget,
        // whatever order they were first started in; a null gadget is skipped by Play.
        const uint32_t started = uint32_t(BigyoStates[i]);
        for (int j = 0; j < 32; ++j)
            if (started & (1u << j))
                Play(gadgets[i], j);
    }
    // Where the logic version lacks this behaviour, the gadget replayed last remains the selected
    // one.
    if (engine && GLConstants::logicHas(engine->GetDiridVersion(), GLConstants::bigyoVisibleRestored)) {
        VisibleObj = remembered;
        Show(remembered);
    }
    return false;
}

// ---- gadgets -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLBigyo)

void GLBigyo::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Bigyo", &GLBigyo::Create, false);
    static GLObjectPVPBigyoManager p_bigyoManager;
    static GLStringPVP p_Background_base;
    static GLInt64PVP p_Background_frames(GLConstants::invalidS64);
    static GLFloatPVP p_Background_FPS(-FLT_MAX);
    static GLStringPVP p_Foreground_base;
    static GLInt64PVP p_Foreground_frames(GLConstants::invalidS64);
    static GLFloatPVP p_Foreground_FPS(-FLT_MAX);
    static GLBoolPVP p_Foreground_looped(true);
    static GLInt64PVP p_Foreground_NumOfParts(GLConstants::invalidS64);
    desc.AddProperty<&GLBigyo::SetbigyoManager, &GLBigyo::GetbigyoManager>("bigyoManager", &p_bigyoManager,
                                                                           0);
    desc.AddProperty<&GLBigyo::SetBackground_base, &GLBigyo::GetBackground_base>("Background_base",
                                                                                 &p_Background_base, 0);
    desc.AddProperty<&GLBigyo::SetBackground_frames, &GLBigyo::GetBackground_frames>("Background_frames",
                                                                                     &p_Background_frames, 0);
    desc.AddProperty<&GLBigyo::SetBackground_FPS, &GLBigyo::GetBackground_FPS>("Background_FPS",
                                                                               &p_Background_FPS, 0);
    desc.AddProperty<&GLBigyo::SetForeground_base, &GLBigyo::GetForeground_base>("Foreground_base",
                                                                                 &p_Foreground_base, 0);
    desc.AddProperty<&GLBigyo::SetForeground_frames, &GLBigyo::GetForeground_frames>("Foreground_frames",
                                                                                     &p_Foreground_frames, 0);
    desc.AddProperty<&GLBigyo::SetForeground_FPS, &GLBigyo::GetForeground_FPS>("Foreground_FPS",
                                                                               &p_Foreground_FPS, 0);
    desc.AddProperty<&GLBigyo::SetForeground_looped, &GLBigyo::GetForeground_looped>("Foreground_looped",
                                                                                     &p_Foreground_looped, 0);
    desc.AddProperty<&GLBigyo::SetForeground_NumOfParts, &GLBigyo::GetForeground_NumOfParts>(
        "Foreground_NumOfParts", &p_Foreground_NumOfParts, 0);
    desc.AddSlot<&GLBigyo::OnsetVisible>("setVisible");
    desc.AddSlot<&GLBigyo::OnReSet>("ReSet");
    desc.AddSlot<&GLBigyo::Onplay>("play");
    GLTarget::RegisterTarget(&desc);
}

GLBigyo::~GLBigyo() {
    Background_base.Clear();
    Foreground_base.Clear();
}

// Registration order matters: the manager's first gadget is the one that brings its Bigyo into
// being.
void GLBigyo::AddToLoadRepository() {
    if (!bigyoManager) {
        Warn(*this, "no bigyoManager; the gadget stays inert");
        return;
    }
    bigyoManager->RegisterBigyo(this);
}

int GLBigyo::CreateGeometry(BigyoManager& manager) {
    return AddGeometry(manager, manager.geometry_base);
}

namespace {

// The frame count to add: none below 1, at most the four-digit names; a refused stem adds none.
int FrameCount(const GLTarget& object, long long frames, const GLStr& stem) {
    // The count is tested before the stem, so a gadget without frames is not warned about its
    // name. A request for 12000 frames is cut to maxFrames.
    if (frames < 1)
        return 0;
    if (!SampleBase::IsSafeSampleName(Pure(stem))) {
        Warn(object, "frame name refused; no frames");
        return 0;
    }
    if (frames > GLBigyo::maxFrames) {
        Warn(object, "more frames than four-digit names; 9999 used");
        return int(GLBigyo::maxFrames);
    }
    return int(frames);
}

} // namespace

int GLBigyo::AddGeometry(BigyoManager& manager, const GLStr& name) {
    const int32_t parts = int32_t(Foreground_NumOfParts);
    if (parts < 1 || parts > maxParts)
        Warn(*this, "part count outside 1..32; clamped");
    // Limits the count to 0 through maxParts, so 40 gives maxParts and -3 gives 0. Zero is kept as
    // it is, and Onplay then only shows the gadget. It is set before the manager's Bigyo is
    // tested, so it holds even when no geometry can be added.
    partCount = parts < 0 ? 0 : parts > maxParts ? maxParts : parts;
    if (!manager.bigyo)
        return -1;
    Bigyo& set = *manager.bigyo;
    // Must precede the frame loops: addBackground and addForeground take no index, so they depend
    // on the geometry having just been added.
    const int index =
        set.addGeometry(Pure(name), partCount, Background_FPS, Foreground_FPS, Foreground_looped);
    const int backgrounds = FrameCount(*this, Background_frames, Background_base);
    const int foregrounds = FrameCount(*this, Foreground_frames, Foreground_base);
    Qo::EmbeddedString<300> frame;
    for (int i = 0; i < backgrounds; ++i) {
        // Numbering starts at 0 in a four-digit field, so 12 frames use the numbers 0 to 11.
        frame.format(Qo::PureString("%n%n.qot"), Qo::fstring(Pure(Background_base)), Qo::fs32(i, 4, 2));
        set.addBackground(frame);
    }
    for (int i = 0; i < foregrounds; ++i) {
        frame.format(Qo::PureString("%n%n.qot"), Qo::fstring(Pure(Foreground_base)), Qo::fs32(i, 4, 2));
        set.addForeground(frame);
    }
    return index;
}

void GLBigyo::OnsetVisible() {
    if (bigyoManager)
        bigyoManager->ShowGadget(this);
}

void GLBigyo::OnReSet() {
    if (bigyoManager)
        bigyoManager->Rewind(this);
}

// Forces the number into the gadget's parts instead of refusing it: with four parts, 9 plays part
// 3 and -1 plays part 0. Without any parts the gadget is merely shown.
void GLBigyo::Onplay(const long long& n) {
    if (!bigyoManager)
        return;
    if (partCount < 1) {
        bigyoManager->ShowGadget(this);
        return;
    }
    int32_t part = int32_t(n);
    if (part > partCount - 1)
        part = partCount - 1;
    if (part < 0)
        part = 0;
    bigyoManager->Play(this, part);
}

// ---- gadgets with their own nodes --------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLBigyoClassic)

void GLBigyoClassic::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    // Starts from GLBigyo's descriptor, so its properties and slots carry over and only the node
    // name is added.
    desc.SetupFrom(*GLBigyo::GetDescStatic(), registered, "Bigyo_Classic", &GLBigyoClassic::Create, false);
    static GLStringPVP p_geometry_base;
    desc.AddProperty<&GLBigyoClassic::Setgeometry_base, &GLBigyoClassic::Getgeometry_base>(
        "geometry_base", &p_geometry_base, 2);
    GLTarget::RegisterTarget(&desc);
}

GLBigyoClassic::~GLBigyoClassic() {
    geometry_base.Clear();
}

// Differs from the base only in the node: this gadget's own geometry_base is used, not the one all
// plain gadgets take from the manager.
int GLBigyoClassic::CreateGeometry(BigyoManager& manager) {
    return AddGeometry(manager, geometry_base);
}
