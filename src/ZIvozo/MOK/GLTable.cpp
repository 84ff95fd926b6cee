/*
 * Builds and runs one table: it joins the logic engine, the PlayTable with its physics, and the
 * service objects that steer balls, cameras, lights, display and settings. The constructor makes
 * the table and reads the logic file; Initialize looks up the services, takes the engine through
 * its phases and ends in a Reset. From then on Process runs each frame as PreProcess, the table's
 * own step and PostProcess, which enters ProcessCoreGL only if physics ran. Entries of m_Services
 * come from a test double if there is one and can stay null, so callers test them before use. The
 * legal state rises as debug powers, slow motion or changed settings come into play, and GameEnd
 * passes it on with the score. Settings live in m_Storage and go to the user profile through
 * CommitPermanent.
 */
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/BuyExtraBallInterface.h"

#include "App/Controller.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Physics/Ball.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/SharedConstants.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLResource.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/LogicControl/DelayedCall.h"
#include "ZIvozo/Common/LogicControl/TaskManager.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/GLController.h"
#include "ZIvozo/MOK/Sound/TableSounds.h"

#include <cfloat>
#include <cmath>

namespace {

// Shared by all tables of the process. A constructor takes the current value and then raises it,
// so ids are not reused when a table is destroyed.
int s_NextTableID = 0;

// The texts the logic's display objects use, registered once so that the host has looked
// each up before play ("adjustment value" stands twice in the list).
const char* const registeredTexts[] = {"day",
                                       "Million",
                                       "Million_s",
                                       "fps",
                                       "snd",
                                       "wire",
                                       "LAST RESET",
                                       "pLayer",
                                       "ALL-TIME",
                                       "Preforming factory",
                                       "adjustment value",
                                       "Saving new",
                                       "adjustment value",
                                       "(FAC.SETTING)"};

// Colour indices 0 to 3 select these dot-matrix palettes.
const int colourPalettes[] = {7, 6, 2, 0};

// Stands in m_GameBeginTime while no game has begun. GameEnd compares with it by ==, so it must be
// assigned as it is and not computed with.
constexpr float noGame = -FLT_MAX;
// Logic time runs at a tenth while slow motion is held: a frame of 0.02 reaches the queues as
// 0.002.
constexpr float slowMotionScale = 0.1f;
// Added once per physics frame after slow motion ends. From 0.1 the way back to 1.0 is 0.9, so it
// takes about 45 frames.
constexpr float slowMotionRecovery = 0.02f;
// A nudge is dropped only if both of its components are smaller than this.
constexpr float nudgeThreshold = 1e-6f;

// The text goes in together with its length, so the comparison does not rest on a closing zero in
// the GLStr.
bool Equals(const GLStr& a, const char* b) {
    return Qo::PureString(a.GetText(), a.GetLength()) == Qo::PureString(b);
}

} // namespace

#ifdef QO_TEST_HOOKS
// Starts true, so in a build with the hooks debug powers are open whatever the legal state. A test
// that wants to see a refusal has to set it to false first.
bool GLTable::s_TestDebugPowers = true;
#endif

// ---- MechaList ------------------------------------------------------------------------------

Qo::String MechaList::KeyToString(const MechaListKey& key) {
    Qo::String text;
    text.format(Qo::PureString("0x%n:%n"), Qo::fu64(uint64_t(uintptr_t(key.player)), -1, 0, 16),
                Qo::fs32(key.value));
    return text;
}

// Collects the targets registered for one player by a binary search for its first entry and a walk
// over the entries that follow. With players A A B B B C and a search for B, mid goes 3, 1, 2 and
// lo stops at 2, so entries 2, 3 and 4 are copied. An unknown player gives an empty list. The
// result is a separate array, so a target that changes this list while being notified does not
// disturb the caller's loop.
void MechaList::GetTargets(AnimationPlayer* player, Qo::DynamicArray<AnimFinishedNotificationTarget*>& out) {
    out.removeAll();
    // The search below works only on sorted entries, so the list is sorted before each look-up.
    Sort();
    // The first entry of the player: entries are sorted by player first.
    int lo = 0;
    int hi = GetCount();
    while (lo < hi) {
        const int mid = lo + ((hi - lo) >> 1);
        if (uintptr_t((*this)[mid].key.player) < uintptr_t(player))
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int i = lo; i < GetCount() && (*this)[i].key.player == player; ++i)
        out.add((*this)[i].value);
}

Qo::String MechaList::ValueToString(AnimFinishedNotificationTarget* const& target) {
    Qo::String text;
    text.format(Qo::PureString("0x%n"), Qo::fu64(uint64_t(uintptr_t(target)), -1, 0, 16));
    return text;
}

// ---- construction -----------------------------------------------------------------------------

int GLTable::GetNextID() {
    // Reads the number without taking it: two calls with no table built in between give the same
    // id.
    return s_NextTableID;
}

// The order of the body matters: the table comes first because the scene pointers and lights refer
// to it, the services next, and the logic file after them. The logic folder number is the version
// argument if it is not negative, else the table info's version, else 0. So version 3 gives 3,
// version -1 with an info of version 2 gives 2, and -1 without an info gives 0.
GLTable::GLTable(TableInfo* info, MOKMultiplayerMode mode, const MOKTweaks& tweaks, int diridVersion,
                 int debugVersion, int version, MOKServiceResolver* resolver)
    : GLEngine(GLConstants::engineObjectCapacity, diridVersion, debugVersion),
      m_GLDir(version >= 0 ? version : (info ? info->version : 0)), m_TableID(s_NextTableID++),
      m_TableInfo(info), m_BallCollisionNudgeLimit(1.5f), m_MultiplayerFlag(0), m_PlayerCount(0),
      m_TimeScale(1.0f), m_HostTime(0), m_GameBeginTime(noGame), m_Started(false), m_BallMask(0),
      m_CameraControlActive(false), m_CommitPending(false), m_MultiplayPenalty(0), m_LegalState(0),
      m_ArcadeFXFlags(0), m_HotseatSaveMode(false), m_FrameCount(0), m_GodMode(false), m_Table(nullptr),
      m_FollowPlayerColour(true), m_DebugPause(false), m_OperatorMenuHidden(false),
      m_DebugPowersLogged(false) {
    SetSaveVersion(GLConstants::saveVersion);
    m_MultiplayerMode = mode;
    // Modes 2 to 4 are themselves the player count. Mode 0 is the one that yields flag 0 with one
    // player, the pair that slow motion and the factory settings warning ask for. Mode -1 and
    // values outside the list leave the count at 0.
    switch (mode) {
    case 0:
        m_PlayerCount = 1;
        break;
    case 1:
        m_MultiplayerFlag = 1;
        m_PlayerCount = 1;
        break;
    case 2:
    case 3:
    case 4:
        m_PlayerCount = mode;
        break;
    case -1:
        m_MultiplayerFlag = -1;
        break;
    default:
        break;
    }
    m_Statistics.Reset();
    m_Events.Init(32);

    m_Table = new PlayTable(info);
    m_Table->owner = this;
    // Both pointers lead into m_Table, which owns the objects. Shutdown clears them when it
    // deletes the table.
    tableModel = &m_Table->tableModel;
    scene = &m_Table->physicsScene;
    // The physics scene's contact and rolling sounds play through the sound manager.
    m_Table->physicsScene.sounds = &sfxManager;

    // Must run before the services are chosen below, since each choice looks at m_Doubles first.
    if (resolver)
        resolver->Resolve(*this, m_Doubles);
    if (!m_Doubles.controller)
        m_Controller = new GLController(*this);
    // m_Controller is set only if no double was given, and it is the pointer the destructor
    // deletes. m_Services.controller merely refers to one of the two.
    m_Services.controller = m_Doubles.controller ? m_Doubles.controller : m_Controller;
    m_AllLights.SetEngine(this);
    m_AllLights.SetTable(m_Table);
    m_Services.lights = m_Doubles.lights ? m_Doubles.lights : &m_AllLights;
    // The table's own sound steps unless a test replaces them.
    m_Services.soundGroups = m_Doubles.soundGroups ? m_Doubles.soundGroups : &TableSoundServices::Get();
    m_Services.callout = m_Doubles.callout ? m_Doubles.callout : &TableSoundServices::Get();

    m_Tweaks = tweaks;
    m_Tweaks.Bind(this);

    LoadDIrid();

    // Registered after the logic is read: if the logic has already taken this name, CreateDebugKey
    // puts the soft reset key into the same slot. The key object is a member, so it lives as long
    // as the table.
    m_SoftResetKey.table = this;
    CreateDebugKey(&m_SoftResetKey, GLStr::Ref(softResetKeyName));
}

Table* GLTable::GetLampTable() {
    return m_Table;
}

GLTable::~GLTable() {
    // Before the engine's objects go: it cancels its timers.
    delete m_Controller;
    m_Controller = nullptr;
    // Null if Shutdown has already run, in which case the delete does nothing.
    delete m_Table;
    m_Table = nullptr;
    m_Events.Destroy();
}

// Warns once per class name for each table. The names already reported are kept in
// m_LoggedMissing, so a repeated look-up does not fill the log.
void GLTable::LogMissing(const char* className) {
    for (const Qo::String& name : m_LoggedMissing)
        if (name == Qo::PureString(className))
            return;
    m_LoggedMissing.add(Qo::String(className));
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING, "Table logic: no %n; what depends on it stays inert",
                       Qo::PureString(className));
}

// ---- logic file -------------------------------------------------------------------------------

Qo::String GLTable::FindGLDir(const Qo::PureString& platformPath, const Qo::PureString& commonPath,
                              int folderNumber) {
    // Candidates go from the most specific to the most general, and the first folder that lists at
    // least one file wins. Folder number 3 tries platform/GL/3, common/GL/3, platform/GL and
    // common/GL in that order; with 0 or a negative number only the last two are tried. An empty
    // or unreadable folder is passed over, and if none fits the result is an empty string.
    Qo::String candidates[4];
    int count = 0;
    if (folderNumber > 0) {
        candidates[count++].format(Qo::PureString("%n/GL/%n"), platformPath, Qo::fs32(folderNumber));
        candidates[count++].format(Qo::PureString("%n/GL/%n"), commonPath, Qo::fs32(folderNumber));
    }
    candidates[count++].format(Qo::PureString("%n/GL"), platformPath);
    candidates[count++].format(Qo::PureString("%n/GL"), commonPath);
    for (int i = 0; i < count; ++i) {
        Qo::DynamicArray<Qo::String> names;
        if (Qo::fileSystem->getFileList(candidates[i], names, 2) == 0 && names.count > 0)
            return candidates[i];
    }
    return Qo::String();
}

Qo::String GLTable::FindGLFileName(const Qo::PureString& dir) {
    if (dir.getLength() <= 0)
        return Qo::String();
    // In order of preference, so a .bgl file hides a .dbgl or .py file in the same folder. Parse
    // picks its reader by the ending: .py is read as text, the other two as binary.
    static const char* const files[] = {"%n/skeleton.bgl", "%n/skeleton.dbgl", "%n/skeleton_00.py"};
    for (const char* file : files) {
        Qo::String name;
        name.format(Qo::PureString(file), dir);
        if (Qo::fileSystem->exists(name))
            return name;
    }
    return Qo::String();
}

Qo::String GLTable::GetGLDir() {
    // The empty path runs through FindGLFileName into Parse, which logs that the table runs
    // without logic.
    if (!m_TableInfo)
        return Qo::String();
    const Qo::String platform = m_TableInfo->gameDataPathPlatform();
    const Qo::String common = m_TableInfo->gameDataPathCommon();
    return FindGLDir(platform, common, m_GLDir);
}

Qo::String GLTable::GetGLFileName() {
    const Qo::String dir = GetGLDir();
    return FindGLFileName(dir);
}

// Reads the logic file and records in m_LogicRead that it was taken in. CommitPermanent depends on
// that flag: after an empty path, a file that does not open or a malformed binary it stays false,
// and the settings kept in the profile are not replaced by empty ones.
void GLTable::Parse(const Qo::PureString& path) {
    if (path.getLength() <= 0) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.logArray_(Qo::LogLevel_WARNING,
                                "Table logic: no logic file found; the table runs without logic", 0, nullptr);
        return;
    }
    Qo::InputStream* stream = Qo::fileSystem->open(path);
    if (!stream) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: %n does not open", path);
        return;
    }
    if (path.endsWith(Qo::PureString(".py"))) {
        ParseTxt(*stream, true);
        m_LogicRead = true;
    } else if (ParseBin(*stream, false)) {
        m_LogicRead = true;
    } else {
        // The reader took its objects back; the settings groups their values made go too.
        m_Storage.Clear();
        if (log_table.isEnabled(Qo::LogLevel_ERROR))
            log_table.log_(Qo::LogLevel_ERROR, "Table logic: %n is malformed; the table runs without logic",
                           path);
    }
    // Reached after a failed read as well as a good one; the returns above come before a stream is
    // open.
    Qo::fileSystem->close(*stream);
}

void GLTable::LoadDIrid() {
    const Qo::String file = GetGLFileName();
    Parse(file);
    GLTarget* dotMatrix =
        AddObject(GLStr::Ref("DotMatrix"), GLStr::Ref("DotMatrix"), GLStr::Ref("DotMatrix"), true);
    // The cast yields null if the object is absent or does not implement the service. The table
    // then runs without a display, since users of m_Services.dotMatrix test it first.
    m_Services.dotMatrix =
        m_Doubles.dotMatrix ? m_Doubles.dotMatrix : dynamic_cast<DotMatrixService*>(dotMatrix);
    if (!m_Services.dotMatrix)
        LogMissing("DotMatrix");
}

// ---- platform, id, flags ----------------------------------------------------------------------

int GLTable::GetPlatform() const {
#ifdef QO_TEST_HOOKS
    if (m_TestPlatform)
        return m_TestPlatform;
#endif
    return Qo::Constants::linuxPlatform;
}

DotMatrix* GLTable::GetDotMatrix() {
    // The object made in the constructor, also while a test double takes its service calls.
    return dynamic_cast<DotMatrix*>(GetSingleton(GLStr::Ref("DotMatrix"), false));
}

// Two yes/no questions choose among four names: phone or not, and app version from 40 up or below.
// Version 41 on a platform other than the phone gives "ipad_vn"; without a table info the version
// counts as below 40, which gives "ipad_qp".
GLStr GLTable::GetPlatformName() const {
    const bool phone = GetPlatform() == Qo::Constants::phonePlatform;
    const bool vn = m_TableInfo && m_TableInfo->appVersion >= 40;
    const char* name = phone ? (vn ? "iphone_vn" : "iphone_qp") : (vn ? "ipad_vn" : "ipad_qp");
    return GLStr::Ref(name);
}

GLStr GLTable::GetLanguage() {
    GLStr language;
    language.Set(GLInterface::Get()->GetString(Qo::PureString("LANG_LANG"), false).GetPureUcs2());
    return language;
}

// Joins the engine's name, the platform name in capitals and a mark for god mode. A table named
// "Foo" on "ipad_vn" gives "Foo_IPAD_VN", and "Foo_IPAD_VN_GOD" while god mode is on, so the id
// changes when the mode is switched.
GLStr GLTable::GetID() {
    const GLStr platform = GetPlatformName();
    char upper[16];
    // The longest platform name has 9 characters, so the cut at 16 only guards the buffer against
    // longer names added later.
    const int n = platform.GetLength() < int(sizeof upper) ? platform.GetLength() : int(sizeof upper);
    for (int i = 0; i < n; ++i) {
        const char c = platform.GetText()[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    Qo::String id;
    id.format(Qo::PureString("%n_%n%n"), Qo::PureString(GetName().GetText(), GetName().GetLength()),
              Qo::PureString(upper, n), Qo::PureString(m_GodMode ? "_GOD" : ""));
    GLStr out;
    out.Set(id.getText(), unsigned(id.getLength()));
    return out;
}

// Knows two flags; a name outside them reads as false and is not reported.
bool GLTable::CheckUserFlag(GLStr flag) {
    if (Equals(flag, "HotseatSaveMode"))
        return m_HotseatSaveMode;
    if (Equals(flag, "GodMode"))
        return m_GodMode;
    return false;
}

int GLTable::GetSelectedChallengeId() const {
#ifdef QO_TEST_HOOKS
    return m_TestChallenge;
#else
    return -1;
#endif
}

// ---- initialisation -----------------------------------------------------------------------------

void GLTable::AddToLoadRepository(Qo::PureString tableModelName, Qo::PureString scoreModelName) {
    if (m_Services.dotMatrix && m_Table)
        m_Services.dotMatrix->SetDMD(&m_Table->dotMatrixDevice);
    GLEngine::AddToLoadRepository(tableModelName, scoreModelName);
    if (m_Table)
        m_Table->addToLoadRepository(tableModelName, scoreModelName);
}

namespace {

// The service classes in look-up order; the last (the table guide) is never created.
struct ServiceLookup {
    const char* className;
    // False means look-up only: FindServices does not make the object and does not report its
    // absence.
    bool create;
};
const ServiceLookup serviceLookups[] = {{"StickBarrier", true},  {"BallManager", true},
                                        {"CameraManager", true}, {"NudgeManager", true},
                                        {"OperatorMenu", true},  {"SettingsHandler", true},
                                        {"ScoreBoard", true},    {"HowToPlayInterface", false}};
// Also the size of the test name array, so a new row in the table above needs no second change
// here.
constexpr int serviceLookupCount = int(sizeof serviceLookups / sizeof serviceLookups[0]);

#ifdef QO_TEST_HOOKS
const char* s_TestServiceClass[serviceLookupCount] = {};
#endif

// The class a service is looked up (and made) under.
const char* ServiceClassName(int lookup) {
#ifdef QO_TEST_HOOKS
    if (s_TestServiceClass[lookup])
        return s_TestServiceClass[lookup];
#endif
    return serviceLookups[lookup].className;
}

} // namespace

#ifdef QO_TEST_HOOKS
// Keeps the pointer, not a copy of the text, so className must stay valid while it is in use. The
// setting is shared by all tables and lasts until TestClearServiceClasses. An unknown service name
// changes nothing.
void GLTable::TestSetServiceClass(const char* service, const char* className) {
    for (int i = 0; i < serviceLookupCount; ++i)
        if (Qo::PureString(serviceLookups[i].className) == Qo::PureString(service))
            s_TestServiceClass[i] = className;
}

void GLTable::TestClearServiceClasses() {
    for (const char*& name : s_TestServiceClass)
        name = nullptr;
}
#endif

// For each row it takes the logic's own object, or makes one if the row allows it, and then fills
// the matching entry of m_Services. A double goes before the object, but the object is still
// looked up and made. A service that ends as null is logged and its entry stays null, which the
// rest of the class allows for.
void GLTable::FindServices() {
    for (int i = 0; i < serviceLookupCount; ++i) {
        const ServiceLookup& lookup = serviceLookups[i];
        const GLStr name = GLStr::Ref(ServiceClassName(i));
        GLTarget* object = GetSingleton(name, false);
        // Only a registered class can be made; for one without a type index the object stays null
        // and the service is reported below.
        if (!object && lookup.create && GLTarget::FindTypeIndex(name) >= 0)
            object = AddObject(name, name, name, true);
        // The slot is chosen by the table's name and not by the name used for the look-up, so a
        // class substituted by a test still lands in the service it stands for.
        const Qo::PureString which(lookup.className);
        bool found = false;
        if (which == Qo::PureString("StickBarrier")) {
            m_Services.stickBarrier =
                m_Doubles.stickBarrier ? m_Doubles.stickBarrier : dynamic_cast<StickBarrierService*>(object);
            found = m_Services.stickBarrier != nullptr;
        } else if (which == Qo::PureString("BallManager")) {
            m_Services.ballManager =
                m_Doubles.ballManager ? m_Doubles.ballManager : dynamic_cast<BallManagerService*>(object);
            found = m_Services.ballManager != nullptr;
        } else if (which == Qo::PureString("CameraManager")) {
            m_Services.cameraManager = m_Doubles.cameraManager ? m_Doubles.cameraManager
                                                               : dynamic_cast<CameraManagerService*>(object);
            found = m_Services.cameraManager != nullptr;
        } else if (which == Qo::PureString("NudgeManager")) {
            m_Services.nudgeManager =
                m_Doubles.nudgeManager ? m_Doubles.nudgeManager : dynamic_cast<NudgeManagerService*>(object);
            found = m_Services.nudgeManager != nullptr;
        } else if (which == Qo::PureString("OperatorMenu")) {
            m_Services.operatorMenu =
                m_Doubles.operatorMenu ? m_Doubles.operatorMenu : dynamic_cast<OperatorMenuService*>(object);
            found = m_Services.operatorMenu != nullptr;
        } else if (which == Qo::PureString("SettingsHandler")) {
            m_Services.settingsHandler = m_Doubles.settingsHandler
                                             ? m_Doubles.settingsHandler
                                             : dynamic_cast<SettingsHandlerService*>(object);
            found = m_Services.settingsHandler != nullptr;
        } else if (which == Qo::PureString("ScoreBoard")) {
            m_Services.scoreBoard =
                m_Doubles.scoreBoard ? m_Doubles.scoreBoard : dynamic_cast<ScoreBoardService*>(object);
            found = m_Services.scoreBoard != nullptr;
        } else {
            m_Services.howToPlay =
                m_Doubles.howToPlay ? m_Doubles.howToPlay : dynamic_cast<HowToPlayService*>(object);
            found = true; // the table guide may be absent
        }
        if (!found)
            LogMissing(lookup.className);
    }
    // The two sound services were chosen in the constructor; here they are only checked.
    if (!m_Services.soundGroups)
        LogMissing("GrouppedSampleInterface");
    if (!m_Services.callout)
        LogMissing("DirectPositionedSoundBase");

    // Arcade effects: the double, else every "ArcadeFX" object of the logic.
    m_ArcadeFXs.removeAll();
    if (m_Doubles.arcadeFX) {
        m_ArcadeFXs.add(m_Doubles.arcadeFX);
    } else {
        GLMultiMapIterator<int, GLTarget*> it = GetIterator(GLStr::Ref("ArcadeFX"));
        GLTarget* object = nullptr;
        while (it.GetNext(object))
            if (ArcadeFXService* fx = dynamic_cast<ArcadeFXService*>(object))
                m_ArcadeFXs.add(fx);
    }
}

void GLTable::PreInitPhysics() {
    // The static_cast relies on the object under this name being of that class. A null result
    // stays null.
    physicsDescriptor =
        static_cast<TablePyhicsDescriptor*>(GetSingleton(GLStr::Ref("TablePyhicsDescriptor"), false));
    SetPhysicsParameters();
}

// Gathers the Porszivo services, orders them by rising priority and then initialises them. The
// order counts in play too: PostProcess goes through the list from the front and stops at the
// first one whose Process returns true, so a low number gets its turn first.
void GLTable::InitPorszivo() {
    m_Porszivos.removeAll();
    if (m_Doubles.porszivos) {
        for (int i = 0; i < m_Doubles.porszivoCount; ++i)
            if (m_Doubles.porszivos[i])
                m_Porszivos.add(m_Doubles.porszivos[i]);
    } else {
        GLMultiMapIterator<int, GLTarget*> it = GetIterator(GLStr::Ref("Porszivo"));
        GLTarget* object = nullptr;
        while (it.GetNext(object))
            if (PorszivoService* p = dynamic_cast<PorszivoService*>(object))
                m_Porszivos.add(p);
    }
    // Insertion sort: stable, so equal priorities keep the engine's order (replays).
    for (int i = 1; i < m_Porszivos.count; ++i) {
        PorszivoService* p = m_Porszivos[i];
        const int priority = p->GetPriority();
        int j = i;
        // Only a strictly greater priority moves back. Priorities 5, 2, 5, 1 become 1, 2, 5, 5
        // with the first 5 still ahead of the second; with >= the two would change places.
        while (j > 0 && m_Porszivos[j - 1]->GetPriority() > priority) {
            m_Porszivos[j] = m_Porszivos[j - 1];
            --j;
        }
        m_Porszivos[j] = p;
    }
    // Runs after the sort, so a priority changed inside InitPorszivo does not alter the order.
    for (PorszivoService* p : m_Porszivos)
        p->InitPorszivo();
}

void GLTable::InitPhysics() {
    const TablePhysicsValues values = GetTablePhysicsValues();
    if (!m_Table)
        return;
    // Without a node name the table keeps the gravity it already has.
    if (values.gravityNode && values.gravityNode->GetLength() > 0)
        m_Table->setGravity(Qo::PureString(values.gravityNode->GetText(), values.gravityNode->GetLength()));
    m_Table->physicsSlice = values.physicsSlice;
    m_Table->physicsScene.nSnappingIterations = values.nSnappingIterations;
    m_Table->physicsScene.nBluntIterations = values.nBluntIterations;
    m_Table->physicsScene.nSeparationIterations = values.nSeparationIterations;
    // Replaces the 1.5 set by the constructor. ProcessCoreGL compares ball impact speeds with it.
    m_BallCollisionNudgeLimit = values.ballCollisionNudgeLimit;
}

// Takes a constructed table to the point where frames can run. Services are found first, so
// objects made for them exist before the engine's phases begin. Stored settings are loaded before
// PostInitialize, and the closing Reset applies them. The constructor makes m_Table and Shutdown
// drops it, so this has to be called between the two.
void GLTable::Initialize() {
    GLInterface* host = GLInterface::Get();
    for (const char* text : registeredTexts)
        host->RegisterString(Qo::PureString(text));
    FindServices();
    m_CameraControlActive = false;
    m_TimeScale = 1.0f;
    PreInitPhysics();
    GLEngine::PreInitialize();
    GLEngine::InitializeGeometry();
    GLEngine::Initialize();
    InitPorszivo();
    if (m_Services.lights)
        m_Services.lights->InitAllCtrl1();
    if (m_Services.dotMatrix) {
        GLMultiMapIterator<int, GLTarget*> it = GetIterator(GLStr::Ref("DMInterfaceBase"));
        GLTarget* object = nullptr;
        while (it.GetNext(object))
            m_Services.dotMatrix->LinkInterface(object);
    }
    m_Table->initialize(m_MultiplayerFlag == 1);
    m_Table->setFixedCameraMode(Qo::PureString("camera"), true);
    if (m_Services.controller)
        m_Services.controller->Initialize();
    if (m_TableInfo) {
        // The same look-up as in CommitPermanent, so settings are read from the node they were
        // written to.
        sTableNodeBase* node = userProfile.tableNodeAlt(m_TableInfo->contextId);
        // The order of the tests matters: Load runs only if there is stored data, and it stands
        // before the log level test, so a muted log does not keep the settings from being loaded.
        if (node && node->savedState && node->savedState->IsFilled() && node->savedState->GetSize() > 0 &&
            !m_Storage.Load(node->savedState) && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(
                Qo::LogLevel_WARNING,
                "Table logic: the stored settings of %n do not fit this table (layout changed or a "
                "value not read whole); it starts with factory values",
                Qo::PureString(m_TableInfo->shortName.getText(), m_TableInfo->shortName.getLength()));
    }
    GLEngine::PostInitialize();
    InitPhysics();
    if (m_MultiplayerFlag != 0)
        m_MultiplayPenalty = m_Table->multiplayPenalty();
    // Has to come before the Reset below, because that is where the settings handler applies the
    // settings.
    if ((m_Tweaks.forceFactorySettings || m_MultiplayerFlag == 1) && m_Services.operatorMenu)
        m_Services.operatorMenu->SetForceFactory();
    SetArcadeFXs(unsigned(m_Table->arcadeFxFlags()));
    m_Table->updateBookings(this);
    Reset();
    GetHighScores();
}

// ---- frame ----------------------------------------------------------------------------------------

bool GLTable::OperatorMenuPageShown() {
    // m_OperatorMenuHidden makes the answer false during the reset in OpenOperatorMenu, even if a
    // page is up.
    return m_Services.operatorMenu && !m_OperatorMenuHidden && m_Services.operatorMenu->IsPageShown();
}

// Decides before the physics step whether the frame may run, and freezes the table if not. The
// first call also does the work that had to wait for a finished Initialize.
void GLTable::PreProcess(float dt) {
    GLEngine::PreProcess(m_TimeScale * dt);
    // Runs once in the table's life, since Reset leaves m_Started alone. Later games get their
    // ball manager start from Start or Restart.
    if (!m_Started) {
        if (m_Services.ballManager)
            m_Services.ballManager->Start();
        if (m_Services.lights)
            m_Services.lights->InitAllCtrl2();
        OperatorMenuFactorySettingsWarning();
        m_Started = true;
    }
    m_CameraControlActive = false;
    bool ready = m_Table && m_Table->isCameraViewChangeOk();
    if (ready) {
        // Process stands before the menu test, so the controller is stepped while a menu page is
        // shown too; the page only keeps m_CameraControlActive false, which blocks nudges in
        // ProcessCoreGL.
        if (m_Services.controller && m_Services.controller->Process() && !OperatorMenuPageShown())
            m_CameraControlActive = true;
        // With multiplayer flag -1 the camera manager is not stepped and cannot hold the frame.
        // Otherwise a false answer from it freezes the table just as an unfinished camera change
        // does.
        if (m_MultiplayerFlag != -1 && m_Services.cameraManager && !m_Services.cameraManager->Process())
            ready = false;
        else
            m_Table->freeze = m_DebugPause;
    }
    if (!ready) {
        // A frozen table has no later step that would end a running vibration, so it is stopped
        // here.
        if (m_Services.controller)
            m_Services.controller->StopVibration();
        if (m_Table)
            m_Table->freeze = true;
    }
}

int GLTable::PressedDebugKey() {
#ifdef QO_TEST_HOOKS
    const int index = m_TestDebugKey;
    // Each key press set by a test is handed out once.
    m_TestDebugKey = -1;
    return index;
#else
    return -1;
#endif
}

// Does the work that follows the physics step: an open extra ball offer, debug keys, the logic
// frame and the time scale. The offer and the keys are handled even if physics did not run, so a
// purchase can end while the table is frozen.
void GLTable::PostProcess(float dt, bool physicsRan) {
    if (m_PurchasePending) {
        BuyExtraBallInterface* store = GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>();
        if (!store) {
            // The store went away: the offer ends as declined.
            m_PurchasePending = false;
            if (m_Services.ballManager)
                m_Services.ballManager->PrepareGameOver(false);
        } else if (store->IsPurchaseFinished()) {
            // Cleared before the ball manager is told, so an offer opened from inside that call
            // stays pending. While the store has not finished, the flag stays set and the question
            // is asked again next frame.
            m_PurchasePending = false;
            if (m_Services.ballManager) {
                if (store->IsExtraBallPurchased())
                    m_Services.ballManager->ExtraBallPurchased();
                else
                    m_Services.ballManager->PrepareGameOver(false);
            }
        }
    }
    const int key = PressedDebugKey();
    if (key >= 0 && key < m_DebugKeys.count && m_DebugKeys[key]) {
        if (DebugPowersAllowed()) {
            // The game is marked before the key acts, so what the key does already counts as part
            // of a game with debug powers.
            ModifyLegalState(1);
            m_DebugKeys[key]->Press();
        } else {
            LogDebugPowersRefused("debug key");
        }
    }
    if (physicsRan) {
        // Disabled ones are skipped without being stepped. The first that returns true keeps those
        // behind it from running in this frame.
        for (PorszivoService* p : m_Porszivos)
            if (p->IsProcessEnabled() && p->Process())
                break;
        // Set on each physics frame and used up on the first frame without one, so the profile is
        // written once when play halts and not on each frame.
        m_CommitPending = true;
        ProcessCoreGL(m_TimeScale * dt);
        const Controller::Node* node = controller.firstNode;
        const int menuMode = m_Table ? m_Table->operatorMenuMode : 0;
        // Slow motion is for a single player outside the operator menu. Holding the button repeats
        // this branch each frame, which is harmless because ModifyLegalState ignores a state it
        // has already reached. The new scale takes effect from the next frame, as ProcessCoreGL
        // has already run.
        if (node && node->slowMotion && m_MultiplayerFlag == 0 && m_PlayerCount == 1 &&
            !OperatorMenuPageShown() && (menuMode == 0 || menuMode == 3)) {
            ModifyLegalState(1);
            m_TimeScale = slowMotionScale;
        } else if (m_TimeScale != 1.0f) {
            // Steps 0.1, 0.12, 0.14 and so on, cut off at 1. A scale set through SetTimeScale goes
            // the same way.
            m_TimeScale += slowMotionRecovery;
            if (m_TimeScale > 1.0f)
                m_TimeScale = 1.0f;
        }
    } else if (m_CommitPending) {
        CommitPermanent();
        m_CommitPending = false;
    }
    m_Tweaks.Process();
}

void GLTable::Process(float dt) {
    PreProcess(dt);
    // After Shutdown there is no table, so ran is false and PostProcess does not enter
    // ProcessCoreGL.
    const bool ran = m_Table ? m_Table->process(dt, m_TimeScale) : false;
    PostProcess(dt, ran);
}

// One logic frame in a fixed order: input, timers and sensors, then animations, elements, lights,
// resource interfaces and sounds, then display, delayed calls, ball manager and score. Later steps
// see what earlier ones did in the same frame, so moving a queue changes when rules react.
// scaledDt already holds the time scale.
void GLTable::ProcessCoreGL(float scaledDt) {
    AdvanceTime(scaledDt);
    HandleArcadeFXsChanges();
    m_HostTime = GLInterface::Get()->GetTime();
    if (m_Services.cameraManager)
        m_Services.cameraManager->ProcessBallMoving();
    if (m_CameraControlActive && m_Services.nudgeManager)
        m_Services.nudgeManager->Nudge();
    // Read once for the whole frame. If the menu closes its page in its own Process, the display
    // step below is still skipped, and interfaces and display come back together in the next
    // frame.
    const bool menuPage = OperatorMenuPageShown();
    if (menuPage)
        m_Services.operatorMenu->Process(scaledDt);
    else
        ProcessQueue(GLConstants::queueControllerInterfaces, scaledDt);
    ProcessQueue(GLConstants::queueTimers, scaledDt);
    ProcessQueue(GLConstants::queueSensors, scaledDt);
    if (m_Services.nudgeManager)
        m_Services.nudgeManager->Process();
    if (m_Services.stickBarrier)
        m_Services.stickBarrier->Process();
    if (m_Services.controller) {
        // Slots can be null, because RegisterBall fills gaps up to a ball's index. An impact
        // exactly at the limit does not count: with 1.5, a speed of 1.5 is ignored and 1.6
        // vibrates.
        for (BallService* ball : m_Balls) {
            Physics::Ball* body = ball ? ball->GetPhysicsBall() : nullptr;
            if (body && body->maxImpactSpeed > m_BallCollisionNudgeLimit)
                m_Services.controller->SetRightVibration(scaledDt, 0.05f);
        }
    }
    if (m_Table) {
        // Runs ahead of the element queue, so elements see a finished animation in the frame in
        // which it ended.
        for (AnimationPlayer* player : m_Table->finishedPlayers) {
            Qo::DynamicArray<AnimFinishedNotificationTarget*> targets;
            m_MechaList.GetTargets(player, targets);
            for (AnimFinishedNotificationTarget* target : targets)
                if (target && target->NeedAnimNotification())
                    target->AnimFinished(true);
        }
    }
    ProcessQueue(GLConstants::queueElements, scaledDt);
    ProcessQueue(GLConstants::queueLightControllers, scaledDt);
    ProcessQueue(GLConstants::queueResourceInterfaces, scaledDt);
    ProcessQueue(GLConstants::queueSounds, scaledDt);
    if (!menuPage && m_Services.dotMatrix)
        m_Services.dotMatrix->Process();
    DelayedCallBase::ProcessDelayedCalls(this);
    if (m_Services.soundGroups)
        m_Services.soundGroups->HandleGroups(this);
    if (m_Services.callout)
        m_Services.callout->CheckStack(this);
    if (m_Services.ballManager)
        m_Services.ballManager->Process(scaledDt);
    if (m_Services.scoreBoard)
        m_Services.scoreBoard->LaunchScore(this);
    // Counts logic frames, so frames in which physics did not run are left out.
    ++m_FrameCount;
}

// Looks the signal up by name on the ball manager's target. Without a manager, a target or a
// signal of that name nothing is fired and nothing is logged.
void GLTable::FireBallManagerSignal(const char* name) {
    GLTarget* target = m_Services.ballManager ? m_Services.ballManager->GetTarget() : nullptr;
    if (!target)
        return;
    const int index = target->FindSignal(Qo::PureString(name));
    if (index >= 0)
        target->EmitSignal(index);
}

// Puts the whole table back to its state before a game: clocks, delayed calls, legal state,
// lights, display, engine objects, settings and balls. The RESET signal comes last, so the logic
// that answers it finds the rest already done. m_Started and the high score list are left alone.
void GLTable::Reset() {
    SetTime(0);
    SetTotalTime(0);
    m_GameBeginTime = noGame;
    m_TopScore = 0;
    if (m_Table)
        m_Table->preReset(true);
    m_GodMode = false;
    GLInterface::Get()->ResetTime();
    m_BallMask = 0;
    DelayedCallBase::ResetDelayedCalls(this);
    m_CommitPending = true;
    if (m_Table)
        m_Table->setOperatorMenuMode(0, false);
    // Set directly, because ModifyLegalState can only raise the state.
    m_LegalState = 0;
    m_TimeScale = 1.0f;
    if (m_Services.lights)
        m_Services.lights->ResetAll();
    if (m_Table)
        m_Table->dotMatrixDevice.clearPresentBuffer(0);
    if (m_Services.stickBarrier)
        m_Services.stickBarrier->RestartTimer();
    if (m_Table)
        SetMultiDotmatrixColor(m_Table->multiPlayerIndex(-1));
    // Has to follow the colour call, which clears this flag; the other way round the display would
    // stop following the player's colour after each reset.
    m_FollowPlayerColour = true;
    GLEngine::Reset();
    if (m_Services.controller)
        m_Services.controller->Reset();
    // Comes after the engine's reset, so settings are applied to objects already reset, and before
    // the ball manager's InitialReset.
    if (m_Services.settingsHandler)
        m_Services.settingsHandler->ApplyAllSettings();
    m_DPS.removeAll();
    if (m_Services.ballManager)
        m_Services.ballManager->InitialReset();
    if (m_Table)
        m_Table->reset(false);
    CommitPermanent();
    m_Tweaks.Reset();
    m_Statistics.Reset();
    FireBallManagerSignal("RESET");
}

// Sends a new ball only if none is left on the playfield, and leaves its launch to the player by
// turning automatic launch off. With a ball in play it does nothing.
void GLTable::SoftReset() {
    BallManagerService* balls = m_Services.ballManager;
    if (balls && balls->GetBallsLeftOnThePlayfield() <= 0) {
        balls->IncLaunchReq();
        balls->SetAutoLaunch(false);
    }
}

// Sets the state up or down, unlike ModifyLegalState. The table is told only of a change to 1 or
// more: from 2 to 1 it is told 1, from 1 to 1 nothing, and from 1 to 0 the value is stored
// silently. Values outside 0 to 3 are refused with false.
bool GLTable::SetLegalState(MOKLegalState state) {
    if (state < 0 || state > 3) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: legal state %n refused", Qo::fs32(state));
        return false;
    }
    const MOKLegalState previous = m_LegalState;
    m_LegalState = state;
    if (state >= 1 && state != previous && m_Table)
        m_Table->invalidateGame(state);
    return true;
}

// Only raises the state: after a 2, a call with 1 changes nothing. Callers can therefore repeat it
// each frame, and the table hears of each higher state once.
void GLTable::ModifyLegalState(MOKLegalState state) {
    if (state < 0 || state > 3) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: legal state %n refused", Qo::fs32(state));
        return;
    }
    if (state <= m_LegalState)
        return;
    m_LegalState = state;
    if (m_Table)
        m_Table->invalidateGame(state);
}

void GLTable::HandleArcadeFXsChanges() {
    if (!m_Table)
        return;
    // The host changes these flags on the table, so they are compared each frame and the effects
    // are called only on a difference.
    const unsigned flags = unsigned(m_Table->arcadeFxFlags());
    if (flags != m_ArcadeFXFlags)
        SetArcadeFXs(flags);
}

void GLTable::Shutdown() {
    if (m_ShutDown)
        return;
    // Set before the signal goes out, so a second Shutdown, even one called from the logic's
    // answer, returns at once. Signal and commit come while the table still exists.
    m_ShutDown = true;
    FireBallManagerSignal("shutdownSequenceInitiated");
    CommitPermanent();
    DelayedCallBase::ResetDelayedCalls(this);
    if (m_Table) {
        m_Table->shutdown();
        delete m_Table;
        m_Table = nullptr;
    }
    // Both pointed into the table just deleted and must be cleared before DestroyGeometry runs.
    tableModel = nullptr;
    scene = nullptr;
    DestroyGeometry();
}

// ---- game flow ----------------------------------------------------------------------------------

void GLTable::Start() {
    Reset();
    if (m_Services.ballManager)
        m_Services.ballManager->Start();
    OperatorMenuFactorySettingsWarning();
}

void GLTable::Restart() {
    Reset();
    if (m_Services.ballManager)
        m_Services.ballManager->Start();
    OperatorMenuFactorySettingsWarning();
    SetSaveVersion(GLConstants::saveVersion);
    // An open menu has its entry dropped before the second Reset, and it is closed only after
    // that.
    if (m_Services.operatorMenu && m_Services.operatorMenu->IsOpen()) {
        m_Services.operatorMenu->ClearCurrentEntry();
        Reset();
        m_Services.operatorMenu->Close();
    }
    if (m_Table) {
        m_Table->restart();
        m_Table->onPyTableRestart();
    }
    if (m_Services.settingsHandler)
        m_Services.settingsHandler->OnRestart();
}

void GLTable::GameBegin() {
    // A new game starts legal again whatever the one before it used. The begin time set next lets
    // GameEnd work out the length: begun at 12 and ended at 72 gives 60.
    m_LegalState = 0;
    m_GameBeginTime = GetTime();
    if (m_Table)
        m_Table->gameBegin_(true);
}

// Changed settings raise the state to at least 2 before the result is handed over, so a game
// played with them does not reach the table as state 0 or 1. Without a GameBegin since the last
// Reset the recorded time is 0.
void GLTable::GameEnd(uint64_t score, uint64_t bestOneMinute, uint64_t scoreSpeed, int) {
    if (!IsFactorySettings() && !m_Tweaks.forceFactorySettings)
        ModifyLegalState(2);
    m_Statistics.SetTime(m_GameBeginTime == noGame ? 0.0 : double(GetTime() - m_GameBeginTime));
    if (m_Table)
        m_Table->gameEnd((long long)score, (long long)bestOneMinute, (long long)scoreSpeed, m_LegalState);
}

void GLTable::HotseatGameEnd(int players, uint64_t s1, uint64_t s2, uint64_t s3, uint64_t s4) {
    if (m_Table)
        m_Table->endHotseatGame(players, s1, s2, s3, s4);
}

bool GLTable::IsActive() {
    if (OperatorMenuPageShown())
        return false;
    return m_Services.ballManager && m_Services.ballManager->IsActive();
}

int64_t GLTable::GetScore() {
    return m_Services.ballManager ? m_Services.ballManager->GetMaxScore() : 0;
}

void GLTable::SetNBalls(int n) {
    if (m_Table)
        m_Table->setNBalls(n);
}

void GLTable::SetScorePS3(uint64_t score) {
    if (m_Table)
        m_Table->setScore(score);
}

// True means the offer is open, not that a ball was bought. PostProcess asks the store on later
// frames and tells the ball manager how it ended.
bool GLTable::BuyExtraBall() {
    BuyExtraBallInterface* store = GLInterface::Get()->GetComponentInterface<BuyExtraBallInterface>();
    if (!store || !store->Enabled())
        return false;
    m_PurchasePending = true;
    store->StartPurchase();
    return true;
}

// Without an operator menu, with the menu hidden or with factory settings forced, the answer is
// true, as no changed setting counts then.
bool GLTable::IsFactorySettings() {
    if (m_Services.operatorMenu && !m_OperatorMenuHidden && !m_Tweaks.forceFactorySettings)
        return m_Services.operatorMenu->IsFactorySettings();
    return true;
}

void GLTable::OperatorMenuFactorySettingsWarning() {
    // Lets only the single-player game outside multiplayer through, the one that mode 0 sets up.
    if (m_MultiplayerFlag != 0 || m_PlayerCount != 1)
        return;
    if (!IsFactorySettings() && !m_Tweaks.forceFactorySettings) {
        if (m_Table)
            m_Table->ActivateFactorySettingsWarningWindow();
        ModifyLegalState(2);
    }
}

// ---- operator menu ---------------------------------------------------------------------------------

void GLTable::OpenOperatorMenu() {
    // Every check made during this reset sees no operator menu.
    m_OperatorMenuHidden = true;
    Reset();
    // Shown again before StartOpMenu, which opens the menu for real.
    m_OperatorMenuHidden = false;
    if (m_Services.ballManager)
        m_Services.ballManager->SetRun(true);
    CommitPermanent();
    StartOpMenu();
}

void GLTable::StartOpMenu() {
    if (m_Table) {
        m_Table->setOperatorMenuMode(1, false);
        m_Table->operatorMenuDmdSize = 3;
        m_Table->operatorMenuDmdPosition = -1;
    }
    if (m_Services.operatorMenu)
        m_Services.operatorMenu->Activate();
}

// Each mode other than 0 puts display size and position back to 3 and -1. SetOperatorMenuSize and
// SetOperatorMenuPosition therefore have to be called after this, not before.
void GLTable::SetOperatorMenuMode(int mode) {
    if (!m_Table)
        return;
    m_Table->setOperatorMenuMode(mode, false);
    if (mode != 0) {
        m_Table->operatorMenuDmdSize = 3;
        m_Table->operatorMenuDmdPosition = -1;
    }
}

void GLTable::SetOperatorMenuSize(int size) {
    if (m_Table)
        m_Table->operatorMenuDmdSize = size;
}

void GLTable::SetOperatorMenuPosition(int position) {
    if (m_Table)
        m_Table->operatorMenuDmdPosition = position;
}

bool GLTable::IsOperatorMenuMode() {
    const int mode = m_Table ? m_Table->operatorMenuMode : 0;
    // The two rules differ for mode 3, among others: logic that has the strict rule gets false for
    // it, logic without it gets true because the mode is not 0.
    if (GLConstants::logicHas(GetDiridVersion(), GLConstants::strictOperatorMenuMode))
        return mode == 1 || mode == 2;
    return mode != 0;
}

// ---- high scores, statistics texts -----------------------------------------------------------------

void GLTable::GetHighScores() {
    m_HighScores.removeAll();
    if (!m_TableInfo)
        return;
    // A skin variant's entries are stored in its base table's node (the profile's
    // AddLocalHighScore goes there): the list reads the same node.
    sTableNodeBase* node = userProfile.tableNode(m_TableInfo->contextId);
    if (!node)
        return;
    // Bounded by the array size as well as by the stored count, so a count that is too large
    // cannot lead past the end of the array.
    for (int i = 0; i < node->highScoreCount && i < sTableNodeBase::kMaxHighScores; ++i) {
        const sTableLocalHighScoreEntry& stored = node->highScores[i];
        AddLocalHighScore(GLUcs2::Ref(stored.GetName()), stored.score, false);
    }
}

void GLTable::AddLocalHighScore(const GLUcs2& name, long long score, bool flag) {
    HighScoreEntry& entry = m_HighScores.add();
    entry.name.Set(name);
    entry.score = score;
    entry.flag = flag;
}

int GLTable::GetStatsNum() {
    return m_Services.settingsHandler ? m_Services.settingsHandler->GetStatsNum() : 0;
}

const char* GLTable::GetStatName(int index) {
    return m_Services.settingsHandler ? m_Services.settingsHandler->GetStatName(unsigned(index)) : "";
}

const char* GLTable::GetStatValue(int index, int flag) {
    return m_Services.settingsHandler ? m_Services.settingsHandler->GetStatValue(unsigned(index), flag != 0)
                                      : "";
}

// ---- on-screen buttons ------------------------------------------------------------------------------

void GLTable::SetOSBState(OSBComponent c, bool state, bool enabled, OSBPosition position,
                          const GLStr& texture, const GLStr& disabledTexture) {
    // c indexes m_OSB below, so values outside the range have to stop here.
    if (c < 0 || c >= osbCount) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: on-screen button %n refused", Qo::fs32(c));
        return;
    }
    OSBState& osb = m_OSB[c];
    osb.state = state;
    osb.enabled = enabled;
    osb.position = position;
    osb.texture.Set(texture);
    osb.disabledTexture.Set(disabledTexture);
    // The state has been stored by now, so it is kept even if the host offers no button interface.
    if (OSBInterface* gui = GLInterface::Get()->GetComponentInterface<OSBInterface>())
        gui->SetOSBComponentState(this, c, osb);
}

// ---- balls, sounds, events, animations, debug keys ----------------------------------------------------

void GLTable::RegisterBall(BallService* ball) {
    if (!ball)
        return;
    int index = ball->GetBallIndex();
    // A ball without an index gets the first empty slot, or a new one at the end: slots A, null, C
    // give 1, and A, B give 2. This keeps indices small as balls come and go.
    if (index < 0) {
        index = m_Balls.count;
        for (int i = 0; i < m_Balls.count; ++i)
            if (!m_Balls[i]) {
                index = i;
                break;
            }
        if (index >= maxBalls) {
            if (log_table.isEnabled(Qo::LogLevel_WARNING))
                log_table.log_(Qo::LogLevel_WARNING, "Table logic: more than %n balls; ball refused",
                               Qo::fs32(maxBalls));
            return;
        }
        ball->SetBallIndex(index);
    } else if (index >= maxBalls) {
        if (log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.log_(Qo::LogLevel_WARNING, "Table logic: ball index %n refused", Qo::fs32(index));
        return;
    }
    // Fills up with nulls so that the index exists: index 3 in a list of one adds slots 1 to 3. A
    // ball that brings its own index replaces whatever stood there.
    while (m_Balls.count <= index)
        m_Balls.add(nullptr);
    m_Balls[index] = ball;
}

void GLTable::QueueDPS(DirectPositionedSoundBase* object, float time) {
    DPSEntry& entry = m_DPS.add();
    entry.object = object;
    entry.time = time;
}

// Hands out the entries in the order QueueDPS added them and removes each one. False leaves entry
// untouched. Reset throws away what is still waiting.
bool GLTable::GetNextDPS(DPSEntry& entry) {
    if (m_DPS.count == 0)
        return false;
    entry = m_DPS[0];
    m_DPS.removeAt(0);
    return true;
}

void GLTable::RegisterEvent(const GLStr& name, GLTarget* event) {
    // A second event with the same name replaces the first.
    m_Events[name] = event;
}

GLTarget* GLTable::GetEvent(const Qo::PureString& name) {
    GLTarget** found = m_Events.FindValue(GLStr::Ref(name));
    return found ? *found : nullptr;
}

AnimationPlayer* GLTable::AddAnimationPlayer(GLTarget& owner, const Qo::PureString& name) {
    // The owner is recorded only for logic whose debug version has this feature; the player itself
    // is made either way.
    if (GLConstants::logicHas(GetDebugVersion(), GLConstants::animationPlayerOwner))
        SetItemOwner(owner, GLStr::Ref(name), false);
    return m_Table ? &m_Table->addAnimationPlayer(name) : nullptr;
}

AnimationPlayer* GLTable::AddAnimationBallPlayer(GLTarget& owner, const Qo::PureString& name, int ball) {
    if (GLConstants::logicHas(GetDebugVersion(), GLConstants::animationPlayerOwner)) {
        Qo::String item;
        // The ball number becomes part of the item name, so the same animation on two balls has
        // two entries: "kick" on ball 2 is "kick:2".
        item.format(Qo::PureString("%n:%n"), name, Qo::fs32(ball));
        SetItemOwner(owner, GLStr::Ref(item), false);
    }
    return m_Table ? &m_Table->addBallAnimationPlayer(name, ball) : nullptr;
}

int GLTable::GetDebugKeyIndex(const Qo::PureString& name) const {
    for (int i = 0; i < m_DebugKeyNames.count; ++i)
        if (m_DebugKeyNames[i] == name)
            return i;
    return -1;
}

// Names and keys are two arrays with a shared index. A known name keeps its index and the new key
// takes over the slot, while a new name is added at the end. So an index once given out stays
// valid for its name. An empty name is ignored.
void GLTable::CreateDebugKey(DebugKeyService* key, const GLStr& name) {
    if (name.GetLength() <= 0)
        return;
    const Qo::PureString text(name.GetText(), name.GetLength());
    int index = GetDebugKeyIndex(text);
    if (index < 0) {
        index = m_DebugKeyNames.count;
        m_DebugKeyNames.add(Qo::String(text));
    }
    while (m_DebugKeys.count <= index)
        m_DebugKeys.add(nullptr);
    m_DebugKeys[index] = key;
}

void GLTable::RegisterDebugKey(GLTarget* keys, DebugKeyService* key, const GLStr& name) {
    // The ownership record needs both a name and an owner; the key itself is also registered
    // without an owner.
    if (name.GetLength() > 0 && keys)
        SetItemOwner(*keys, name, true);
    CreateDebugKey(key, name);
}

// ---- table guide -------------------------------------------------------------------------------------

void GLTable::HowToPlayStart() {
    // Comes first because it runs the ball manager's InitialReset; the tilt and run calls below
    // then act on the reset table.
    Reset();
    if (m_Services.nudgeManager)
        m_Services.nudgeManager->TiltEnableAll();
    if (m_Services.ballManager)
        m_Services.ballManager->SetRun(true);
    if (m_Services.howToPlay)
        m_Services.howToPlay->Start();
}

void GLTable::HowToPlayPage(int page) {
    if (m_Services.howToPlay)
        m_Services.howToPlay->Page(page);
}

void GLTable::HowToPlayFinish() {
    if (m_Table)
        m_Table->dotMatrixDevice.clearPresentBuffer(0);
    if (m_Services.howToPlay)
        m_Services.howToPlay->Finish();
}

// ---- cameras, effects, display, input -------------------------------------------------------------------

void GLTable::SetFixedCameraMode(const Qo::PureString& camera, bool on) {
    if (m_Table)
        m_Table->setFixedCameraMode(camera, on);
}

void GLTable::SetSixaxisCameraMode(const Qo::PureString& centre, const Qo::PureString& start,
                                   const Qo::PureString& end, const Qo::PureString& startCamera,
                                   const Qo::PureString& endCamera) {
    if (m_Table)
        m_Table->setSixaxisCameraMode(centre, start, end, startCamera, endCamera);
}

void GLTable::SetSingleBallCameraMode(int ball, const Qo::PureString& centre, const Qo::PureString& start,
                                      const Qo::PureString& end, const Qo::PureString& startCamera,
                                      const Qo::PureString& endCamera, bool on) {
    if (m_Table)
        m_Table->setSingleBallCameraMode(ball, centre, start, end, startCamera, endCamera, on);
}

void GLTable::SetArcadeFXs(unsigned flags) {
    // Remembered so that HandleArcadeFXsChanges sees no difference on the next frame and does not
    // repeat the calls.
    m_ArcadeFXFlags = flags;
    for (ArcadeFXService* fx : m_ArcadeFXs)
        fx->SetArcadeFXs(flags);
}

// An index outside 0 to 3 changes nothing, and the display goes on following the player's colour.
// A valid one picks a palette, index 1 giving palette 6, and ends the following, even without a
// display service.
void GLTable::SetMultiDotmatrixColor(int colour) {
    if (colour < 0 || colour > 3)
        return;
    if (m_Services.dotMatrix)
        m_Services.dotMatrix->SetDMDPalette(colourPalettes[colour]);
    m_FollowPlayerColour = false;
}

void GLTable::Nudge(float x, float y) {
    // Both axes must be below the threshold, so (0, 0.5) still passes. An empty nudge causes no
    // vibration either.
    if (std::fabs(x) < nudgeThreshold && std::fabs(y) < nudgeThreshold)
        return;
    if (m_Services.controller)
        m_Services.controller->SetLeftVibration(0.1f, 1.0f);
    if (m_Table)
        m_Table->nudge(x, y);
}

// ---- debug powers -----------------------------------------------------------------------------------------

bool GLTable::DebugPowersAllowed() const {
#ifdef QO_TEST_HOOKS
    if (s_TestDebugPowers)
        return true;
#endif
    // In a legal game, state 0, debug powers are closed. Once the state has been raised by
    // something else, such as slow motion, they open until a Reset or GameBegin puts it back to 0.
    return m_LegalState != 0;
}

void GLTable::LogDebugPowersRefused(const char* what) {
    // One warning per table: Reset does not clear the flag, so later refusals of any kind stay
    // silent.
    if (m_DebugPowersLogged)
        return;
    m_DebugPowersLogged = true;
    if (log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING,
                       "Table logic: %n refused: debug powers are closed in a legal game",
                       Qo::PureString(what));
}

void GLTable::SetGodMode(bool on) {
    if (!DebugPowersAllowed()) {
        LogDebugPowersRefused("god mode");
        return;
    }
    // Switching the mode off marks the game as well, since the call does not look at the value.
    ModifyLegalState(1);
    m_GodMode = on;
}

void GLTable::SetTimeScale(float scale) {
    if (!DebugPowersAllowed()) {
        LogDebugPowersRefused("time scale");
        return;
    }
    ModifyLegalState(1);
    // Not a lasting setting: PostProcess moves a scale other than 1 back towards 1 on each physics
    // frame.
    m_TimeScale = scale;
}

// ---- permanent storage ------------------------------------------------------------------------------------

void GLTable::CommitPermanent() {
    if (!m_TableInfo)
        return;
    if (!m_LogicRead) {
        // Empty settings would replace the ones the profile keeps for this table's logic.
        if (!m_UncommittedLogged && log_table.isEnabled(Qo::LogLevel_WARNING))
            log_table.logArray_(Qo::LogLevel_WARNING,
                                "Table logic: no logic read; the profile keeps the table's settings", 0,
                                nullptr);
        m_UncommittedLogged = true;
        return;
    }
    sTableNodeBase* node = userProfile.tableNodeAlt(m_TableInfo->contextId);
    if (!node)
        return;
    PlatformLib::RCOReference<DataBuffer> buffer(new DataBuffer(GLConstants::storageBufferSize));
    // The record is built in a buffer of its own and only a complete one replaces savedState
    // below.
    if (!m_Storage.Save(int(GLConstants::saveVersion), buffer)) {
        // A cut record would be read back as settings: the profile keeps its old one.
        if (log_table.isEnabled(Qo::LogLevel_ERROR))
            log_table.log_(
                Qo::LogLevel_ERROR,
                "Table logic: the permanent settings do not fit %n bytes; the profile keeps its old ones",
                Qo::fu32(GLConstants::storageBufferSize));
        return;
    }
    node->savedState = buffer;
    userProfile.write();
}

// ---- dumps -----------------------------------------------------------------------------------------

void GLTable::Dump() {
    m_Tweaks.Dump();
    for (int i = 0; i < GetProcessableQueueCount(); ++i)
        GetProcessableQueue(i)->Dump();
    Qo::DynamicArray<GLResourceOwner*>& owners = GetResourceOwners();
    // Running owners are listed first and the others after them, each group from the end of the
    // list to its start.
    for (int pass = 0; pass < 2; ++pass) {
        const bool running = pass == 0;
        for (int i = owners.count - 1; i >= 0; --i)
            if (owners[i] && owners[i]->IsRunning() == running)
                owners[i]->Dump(true);
    }
    if (m_Services.dotMatrix)
        m_Services.dotMatrix->Dump();
    GLMultiMapIterator<int, GLTarget*> it = GetIterator(GLStr::Ref("TaskManager"));
    GLTarget* object = nullptr;
    while (it.GetNext(object))
        if (TaskManager* manager = dynamic_cast<TaskManager*>(object))
            manager->Dump();
}
