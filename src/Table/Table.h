#pragma once

// The runtime body of one running table: its models and scenes, its physics world with the
// bodies, sensors, splines and balls the table-logic elements register by node name, its
// animation players, lamps and switchable textures, its dot-matrix device, camera and table
// GUI. Construction, loading, registration, upload and tear-down live in Table.cpp; the frame
// steps, cameras, rendering and saved state in their own files.

#include "App/ShellSeams.h"
#include "DotMatrix/dotmatrix_device.h"
#include "Physics/Scene.h"
#include "Qo/Animation.h"
#include "Qo/AnimationInstance.h"
#include "Qo/Array.h"
#include "Qo/Camera.h"
#include "Qo/Math.h"
#include "Qo/Model.h"
#include "Qo/PageArray.h"
#include "Qo/Scene.h"
#include "Qo/String.h"
#include "Table/AnimationPlayer.h"
#include "Table/Bigyo.h"
#include "Table/DataRepository.h"
#include "Table/Lights.h"

#include <cstdint>

class Ball;
class TableInfo;

namespace Qo {
class EffectMaterial;
class InputStream;
class LoadEvents;
class LoadRepository;
class OutputStream;
class UploadRepository;
namespace Fp {
class Renderable;
}
} // namespace Qo

namespace Physics {
class BallSpline;
class Collidable;
class Effector;
class PointMagnet;
class ProcessableRigidBody;
class ResponsiveRigidBody;
class RigidBody;
class RigidBodyBase;
class Sensor;
class WireSensor;
} // namespace Physics

namespace Physics {
class Ball;
}

// The frame counter at music requests; nothing advances it.
extern int32_t frameCounter;

// The table flow object's game type: -1 local split screen, 0 single, 1 online multi-player,
// 2 to 4 hot seat. Read when a table is built.
extern int gameType;

// The table model's class: a model whose nodes' application data go to the table.
class AppModel : public Qo::Fp::Model {
public:
    Qo::tModelAppLoader<Qo::Fp::Tc>* loader = nullptr;

    // Loads through the header reader with the loader; a model that does not load fails.
    bool loadableLoad(const Qo::PureString& name, Qo::InputStream& stream, Qo::LoadEvents* events) override;
    using Qo::Fp::Model::loadableLoad;
    // The table destroys its models itself; a failed load batch rolls back through here and
    // finds nothing to free.
    void loadableDestroy() override {}
};

// The table's second interface: the game restarts the table through it.
class TableCore {
public:
    virtual ~TableCore() {}
    virtual void restart() = 0;
};

class Table : public Qo::tModelAppLoader<Qo::Fp::Tc>, public TableCore, public BigyoOwner {
public:
    static constexpr int maxPictures = 15;
    static constexpr int maxBallAttachments = 16;
    static constexpr int scoreGlyphCount = 13;
    static constexpr int displayCount = 3;
    static constexpr float defaultPhysicsSlice = 0.0012f;

    // How an attached node follows a ball.
    enum AttachMode {
        AttachMode_Position = 0,
        AttachMode_Velocity = 1,
        AttachMode_LookAt = 2,
        AttachMode_LookAtXZ = 3
    };

    struct Gui {
        Qo::Fp::Space* dotMatrix = nullptr; // required
        Qo::Fp::Space* pip = nullptr;
        Qo::Fp::Space* pipDrc = nullptr;
        Qo::Fp::Space* multiBgLine = nullptr;
        Qo::Fp::Space* planeMultiText = nullptr;
        Qo::Fp::Space* iconCam = nullptr;
        Qo::Fp::Space* iconPause = nullptr;
        Qo::Fp::Space* iconThird = nullptr;        // always null
        Qo::Fp::Space* rectangleCounter = nullptr; // required
        Qo::Fp::Space* multiArrows[4] = {};        // red, green, blue, yellow
        Qo::EffectMaterial* multiArrowMaterials[4] = {};
        Qo::Fp::Space* dummyIconLaunch = nullptr;
        Qo::Fp::Space* emptySlot = nullptr; // always null
        Qo::Fp::Space* dummyNudgeLeft = nullptr;
        Qo::Fp::Space* dummyNudgeRight = nullptr;
        Qo::Fp::Space* videochat[4] = {};
        Qo::Fp::Space* playerTopLeft[4] = {};
        Qo::Fp::Space* playerBottomRight[4] = {};
        Qo::Fp::Space* playerPlane[4] = {};
        // The first four hold references to the player planes' textures.
        Seams::GuiTexture* textures[8] = {};
        Qo::Fp::Space* splitLine = nullptr;
        Qo::Fp::Space* dmxBack = nullptr;
        Qo::Fp::Space* dummyTimesUpPosition = nullptr;
        bool hasGuiAnimation = false;
        Qo::Fp::Animation guiAnimation; // "tablegui_hi_version.qoa" when present
        Qo::Fp::AnimationInstance guiAnimationInstance;
        Qo::Fp::AnimationIterator guiAnimationIterator;
    };

    struct AnimationPlayerNode {
        AnimationPlayer player;
        int32_t ball; // -1: the table model

        AnimationPlayerNode(Qo::Fp::Animation& animation, int ballIndex)
            : player(animation), ball(ballIndex) {}
    };

    struct SensorNode {
        Physics::Sensor* sensor;
    };
    struct WireSensorNode {
        Physics::WireSensor* sensor;
    };
    struct ModelRepositoryEntry {
        RModel* model;
    };
    struct InterestingRigidBodyNode {
        Physics::RigidBodyBase* body;
    };

    struct Score3dNode {
        int32_t textLength = 0;
        char text[24] = {}; // not terminated
        Qo::Point3_float position;
        float age = 0; // 0 to 1
        bool big = false;
    };

    struct BallAttachNode {
        int32_t mode = AttachMode_Position;
        int32_t ball = 0;
        Qo::Fp::Space* node = nullptr;
        Qo::Vector3_float direction;
        float smoothing = 0;
    };

    // The hot-seat meta game's interface; owned.
    class HotSeatInterface {
    public:
        virtual ~HotSeatInterface() {}
        virtual bool isValid() const { return false; }
        // The colour index of a player, of the current player for a negative one.
        virtual int colourIndex(int player) const {
            (void)player;
            return -1;
        }
        // What the played table tells it: the score, a game's start and a single game's end.
        virtual void setScore(long long score) { (void)score; }
        virtual void onGameStarted() {}
        virtual void onSingleGameEnd(bool legal, long long score, long long bestOneMinute,
                                     long long scoreSpeed) {
            (void)legal, (void)score, (void)bestOneMinute, (void)scoreSpeed;
        }
        // The penalty the meta game deals in multi-player play.
        virtual int multiplayPenalty() const { return 0; }
    };

    // ---- fields, in declared order ----
    TableInfo* tableInfo = nullptr; // not owned
    bool twoTableGame = false;
    DataRepository dataRepository;
    Qo::String tableDirectory;
    Table* masterTable = nullptr;
    float physicsSlice = defaultPhysicsSlice;
    Qo::DynamicArray<Qo::Fp::Space*> lowNodes;
    Qo::DynamicArray<Qo::Fp::Space*> highNodes;
    int32_t levelState = 0;
    Qo::DynamicArray<Qo::Fp::Model*> ballModels;
    AppModel tableModel;
    Qo::Fp::Model scoreTextModel;
    Qo::Fp::Model tableGuiModel;
    Gui gui;
    Qo::Fp::Scene guiScene;
    bool guiVisible = true;
    Qo::Fp::Renderable* scoreGlyphs[scoreGlyphCount] = {};
    int32_t scoreGlyphCount_ = 0;
    float glyphWidths[scoreGlyphCount] = {};
    int32_t glyphWidthCount = 0;
    Qo::Fp::Scene mainScene;
    Physics::Scene physicsScene;
    Qo::Fp::Space* gravityNode = nullptr;
    Qo::Matrix_float trophyCameraPose;
    Qo::Fp::Model trophyModel;
    Qo::Fp::Scene trophyScene;
    Qo::Fp::Animation trophyAnimation;
    Qo::Fp::AnimationInstance trophyAnimationInstance;
    Qo::Fp::AnimationIterator trophyAnimationIterator;
    Qo::DynamicArray<Qo::Fp::Space*> trophyNodes;
    Qo::DynamicArray<Qo::Fp::Space*> trophyNodes2;
    int32_t playingTrophy = -1;
    Seams::GuiTexture* trophyTextures[maxPictures] = {};
    int32_t trophyTextureCount = 0;
    Seams::GuiTexture* tablePictures[maxPictures] = {};
    int32_t tablePictureCount = 0;
    Seams::CompetitionHandler* competitionHandler = nullptr;           // owned
    Seams::CompetitionScoreCounter* competitionScoreCounter = nullptr; // owned
    Qo::PageArray<AnimationPlayerNode, 6> animationPlayers;
    Qo::DynamicArray<AnimationPlayer*> finishedPlayers;
    Qo::DynamicArray<Processable*> lamps;
    Qo::DynamicArray<SensorNode> sensors;
    Qo::DynamicArray<WireSensorNode> wireSensors;
    Qo::DynamicArray<ModelRepositoryEntry> takenBallModels;
    Qo::DynamicArray<Physics::Collidable*> ownedCollidables;
    Qo::DynamicArray<Physics::RigidBodyBase*> ownedStaticBodies;
    Qo::DynamicArray<Physics::BallSpline*> ballSplines;
    Qo::DynamicArray<InterestingRigidBodyNode> registeredBodies;
    Qo::DynamicArray<Bigyo*> switchableTextures; // not owned
    DotMatrixDevice dotMatrixDevice;
    DotMatrixDisplay* dotMatrixDisplays[displayCount] = {}; // sizes 1, 2, 3
    // The HUD display's material ("dotMatrix" surface 0), then "pf_dotmatrix_01" to "_03".
    Qo::EffectMaterial* dotMatrixMaterials[4] = {};
    float defaultClipPlanes[2] = {0, 0}; // near, far of the "camera" node

    // Camera state.
    Qo::Fp::PerspectiveCamera tableCamera;
    bool cameraInitialised = false;
    Qo::Matrix_float smoothedCamera;
    float smoothedFov = 0;
    float smoothedNear = 0;
    float smoothedFar = 0;
    int32_t orientation = 0;
    int32_t cameraMode = 0; // 1 fixed, 2 single ball, 3 tilt
    Qo::Fp::Space* fixedCamera = nullptr;
    Qo::Fp::Space* fixedLandscapeCamera = nullptr;
    bool fixedOwnClipPlanes = false;
    bool fixedLandscapeOwnClipPlanes = false;
    int32_t cameraBall = 0;
    float centreX = 0;
    Qo::Point3_float startPoint;
    Qo::Point3_float endPoint;
    Qo::Fp::Space* startCamera = nullptr;
    Qo::Fp::Space* endCamera = nullptr;
    Qo::Fp::Space* startLandscapeCamera = nullptr;
    Qo::Fp::Space* endLandscapeCamera = nullptr;
    bool pairOwnClipPlanes = false;
    bool landscapePairOwnClipPlanes = false;
    Qo::Fp::Space* cameraStretchNode = nullptr; // "dummy_cameraStrech"
    Qo::Vector3_float deviceTilt;
    Qo::Vector3_float referenceTilt;

    float nudgePhase = -1; // -1: idle
    float nudgeAmplitudeX = 0;
    float nudgeAmplitudeZ = 0;
    bool freeze = false;
    int32_t operatorMenuMode = 0;
    int32_t operatorMenuDmdPosition = -1;
    int32_t operatorMenuDmdSize = 3;
    int32_t resumeCountdown = INT32_MIN; // -1 none, 1 to 3 the counter picture shown
    // The "rectangle_counter" node's own texture, then "gui_counter_1" to "_3".
    Seams::GuiTexture* counterPictures[4] = {};
    float countdownFraction = 0;
    bool dotMatrixVisible = true;
    Qo::DynamicArray<Score3dNode> scorePopups;
    int32_t pipOn = 0;
    Qo::Fp::Space* pipCamera = nullptr;
    BallAttachNode ballAttachments[maxBallAttachments];
    int32_t ballAttachmentCount = 0;
    int32_t requestedMusic = -1; // -1: the table's default music
    int32_t musicRequestFrame = 0;
    HotSeatInterface* hotSeatInterface = nullptr; // owned
    float hudValues[4] = {-1, -1, -1, -1};
    float hudTargets[4] = {-1, -1, -1, -1};
    uint32_t hudLayoutWord = 0;
    // Where the table's files are registered and its GPU resources queued: the flow's.
    Qo::LoadRepository* loadRepository = nullptr;
    Qo::UploadRepository* uploadRepository = nullptr;

    explicit Table(TableInfo* info);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    // ---- the primary interface's further operations (state, reset: their own files) ----
    // False when the stream fails or a player count or index lies outside the table's
    // players (checked before use); the record is then refused.
    virtual bool loadState(Qo::InputStream& stream, int version);
    virtual void saveState(Qo::OutputStream& stream);
    virtual void preReset(bool players);
    virtual void reset(bool players);
    virtual void onMultiplayExit() {}

    // ---- loading ----
    // Registers the table's files with the flow's load repository (none of its own for a
    // second split-screen table).
    void addToLoadRepository(const Qo::PureString& model, const Qo::PureString& scoreModel);
    ModelRepository& addModelRepository(const Qo::PureString& name);
    AnimationPlayer& addAnimationPlayer(const Qo::PureString& name);
    AnimationPlayer& addBallAnimationPlayer(const Qo::PureString& name, int ball);
    // The model loader's callback: reads exactly the node's block (a surplus is skipped; a
    // block that a shape overruns fails the stream, and so the model's load).
    void load(Qo::Fp::Space& node, int length, Qo::InputStream& stream) override;

    // ---- registration by node name: false (logged, nothing registered) for a name the
    // table model lacks ----
    bool add(const Qo::PureString& node, Physics::RigidBody& body);
    bool add(const Qo::PureString& node, Physics::ProcessableRigidBody& body);
    bool add(const Qo::PureString& node, Physics::ResponsiveRigidBody& body);
    bool add(const Qo::PureString& node, Physics::Effector& body);
    bool add(const Qo::PureString& node, Physics::Sensor& sensor);
    bool add(const Qo::PureString& node, Physics::WireSensor& sensor);
    bool add(const Qo::PureString& node, Physics::PointMagnet& magnet);
    // Gives the ball a model of the ball model repository named ballName; false (logged)
    // when there is none or the model does not suit a ball.
    bool add(const Qo::PureString& ballName, Ball& ball);
    // False (logged) also for a mesh without the surfaces a lamp needs.
    bool add(const Qo::PureString& node, Light1& lamp);
    void add(Bigyo& bigyo);
    void setGravity(const Qo::PureString& node);
    int arcadeFxFlags() const;

    // ---- score pop-ups: queued here, aged by the frame and drawn with the table ----
    // The text's first 24 bytes at the matrix's translation.
    void addScore3d(const Qo::PureString& text, bool big, const Qo::Matrix_float& at);
    // The same at the ball's present position (its "ball" node's, else its simulated one).
    void addScore3d(const Qo::PureString& text, bool big, Physics::Ball& ball);

    // ---- life cycle ----
    // False (logged with the node and file) when a required node is missing.
    bool initialize();
    void upload();
    void postInitialize(bool flag);
    void cloneFromMasterTable();
    void removeFrom();
    void shutdown();

    // ---- drawing: target 0 the whole display, 1 its left half, 2 its right half ----
    // The scenes brought up to date on the graphics context.
    void prerender();
    void render(int target, float aspect, bool customViewport);
    void renderTableGui(int target, bool skipScene);

    void ShowTableGUI() { guiVisible = true; }
    void HideTableGUI() { guiVisible = false; }
    void getState(Qo::OutputStream& stream) { saveState(stream); }

    // ---- BigyoOwner ----
    Qo::Fp::Model& getTableModel() override { return tableModel; }
    Qo::PureString getDirectory() const override { return tableDirectory; }

    // The data repository that holds the shared animations and models: the master's.
    DataRepository& sharedDataRepository() {
        return masterTable ? masterTable->dataRepository : dataRepository;
    }
    // A node's collision shape, kept in its first application word.
    static Physics::Collidable* collidableOf(const Qo::Fp::Space& node);
    static void setCollidable(Qo::Fp::Space& node, Physics::Collidable* shape);

    // ---- frame processing (TableFrame.cpp) ----
    // Sound bookkeeping start, camera and tilt smoothing.
    void preProcess(float dt);
    // ran: the physics stepped; stopped: the table is held (skip, trophy or freeze).
    void process(float dt, bool skip, bool& ran, bool& stopped);
    void postProcess(bool ran, float dt);
    // Starts a nudge shake unless one runs.
    void nudge(float x, float z);
    // Node and spline names and ball indices the table lacks make these do nothing (logged
    // once per name).
    void attachToBall(int ball, const Qo::PureString& node, AttachMode mode, float smoothing);
    void detachFromBall(int ball, const Qo::PureString& node);
    void detachFromAllBall(const Qo::PureString& node);
    void attachBallToSpline(int ball, const Qo::PureString& spline);
    void detachBallFromSpline(int ball);
    void setDelayedPauseValue(int value, float fraction);
    // Shows trophy node `trophy` and plays the trophy animation (the table holds until it
    // ends) with the GUI sound "trophy"; nothing while one plays or past the trophy nodes.
    void playAchievementAnimation(int trophy);
    // The two lines of a notice, one below the other, in the pause menu's notice window.
    void setCompetitionNotify(const Qo::PureUcs2& first, const Qo::PureUcs2& second);
    void setOperatorMenuMode(int mode, bool force);
    void changeMusic(int music);
    int multiPlayerIndex(int player) const;

    // ---- cameras (TableCameras.cpp) ----
    void setFixedCameraMode(const Qo::PureString& name, bool force);
    void setSingleBallCameraMode(int ball, const Qo::PureString& centre, const Qo::PureString& start,
                                 const Qo::PureString& end, const Qo::PureString& startCamera,
                                 const Qo::PureString& endCamera, bool force);
    void setSixaxisCameraMode(const Qo::PureString& centre, const Qo::PureString& start,
                              const Qo::PureString& end, const Qo::PureString& startCamera,
                              const Qo::PureString& endCamera);
    // False, nothing changed, when the table model lacks one of the nodes.
    bool fillSingleBallCamera(const Qo::PureString& centre, const Qo::PureString& start,
                              const Qo::PureString& end, const Qo::PureString& startCamera,
                              const Qo::PureString& endCamera, bool force);
    // The camera of the current mode; mode 0 (none set up) or an unknown mode leaves the
    // outputs as they are.
    void calculateCamera(Qo::Matrix_float& matrix, float& fov, float& nearPlane, float& farPlane);
    // False (picture-in-picture left as it was) for a name the table model lacks.
    bool setPipCamera(const Qo::PureString& name);
    void setPipOff() { pipOn = 0; }
    int pipMode() const { return int((hudLayoutWord >> 12) & 3); }
    // A camera node's vertical field of view and planes; false for a node without a
    // perspective frustum.
    static bool cameraLens(const Qo::Fp::Space& node, float& fov, float& nearPlane, float& farPlane);

private:
    // ---- frame, camera and state helpers ----
    void handleAttachment(BallAttachNode& attachment, float dt);
    void resetEffects();
    void placeRoot(const Qo::Vector3_float& offset);
    // The named node of the table model, or null logged once per name.
    Qo::Fp::Space* frameNode(const Qo::PureString& name);
    Physics::Ball* frameBall(int index);
    void logMissingOnce(const char* what, const Qo::PureString& name);
    void cameraIntoSmoothed();
    Qo::DynamicArray<Qo::String> loggedMissing;

    // The table model's node of the name, its world matrix current; null, logged, when absent.
    Qo::Fp::Space* requireNode(const Qo::PureString& name, const char* what);
    bool bindBody(const Qo::PureString& name, Physics::RigidBodyBase& body);
    void readPictures();
};
