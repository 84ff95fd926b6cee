/*
 * Builds one table from its files and takes it down again. Models, animations and pictures are
 * queued first; while the table model loads, load() hangs a collision shape on its nodes. The
 * add() overloads then bind table elements to named nodes and claim those shapes, and initialize()
 * turns the solid shapes nobody claimed into static bodies, so elements have to be added before
 * it. After that upload() and postInitialize() connect displays and textures, and shutdown()
 * undoes the texture part before the destructor frees the objects. A table with a master copies
 * the master's models instead of loading its own.
 */
#include "Table/Table.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/DisplayManager.h"
#include "App/GameFlow.h"
#include "App/TableInfo.h"
#include "App/UserProfile.h"
#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/GameBall.h"
#include "Physics/RigidBody.h"
#include "Physics/Sensor.h"
#include "Qo/EffectMaterial.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/MaterialManager.h"
#include "Qo/Mesh.h"
#include "Qo/ModelMeta.h"
#include "Qo/MultiStreamStaticMesh.h"
#include "Qo/TransformableKinds.h"
#include "Table/TableLog.h"

#include <initializer_list>

// Read once by the Table constructor, where 1 and -1 make a two-table game, so it has to be set
// before the table is created.
int gameType = 0;

namespace {

// Node kinds that load() can give a collision form. For a node of another kind it reads the
// material number, skips the rest of the block and leaves the node without a shape.
constexpr uint32_t meshNode = 0x1002;
constexpr uint32_t sphereNode = 0x1004;
constexpr uint32_t lineStripsNode = 0x1020;
// The trophy of the table's own folder needs this application version.
constexpr int ownTrophyAppVersion = 63;

Qo::PureString text(const char* s) {
    return Qo::PureString(s);
}

// An answer of 0 from eexists counts as present.
bool fileExists(const Qo::PureString& name) {
    return Qo::fileSystem->eexists(name) == 0;
}

// Accepts null, so the result of a failed lookup can be passed straight in. The dirty flag is
// raised only on a real change.
void hide(Qo::Fp::Space* node) {
    if (node && node->visible) {
        node->visible = false;
        node->setDirty_(Qo::Fp::Space::dirtyVisibility);
    }
}

// A node without a name has no text, which is tested before the comparison.
bool nameEndsWith(const Qo::Fp::Space& node, const char* suffix) {
    const Qo::PureString name = node.name.getPureString();
    return name.getText() && name.endsWith(text(suffix));
}

bool nameStartsWith(const Qo::IString& name, const char* prefix) {
    const Qo::PureString n = name.getPureString();
    return n.getText() && n.startsWith(text(prefix));
}

// Gives null for a missing surface, a missing material and a material of another class alike, so
// callers need a single test.
Qo::EffectMaterial* effectMaterialOf(Qo::Fp::RenderableSurface* surface) {
    return surface ? dynamic_cast<Qo::EffectMaterial*>(surface->material()) : nullptr;
}

// A missing node, a node without a renderable and a surface number past the end all give null.
// Callers pass optional GUI nodes here unchecked.
Qo::EffectMaterial* surfaceMaterial(Qo::Fp::Space* node, int surface) {
    if (!node || !node->renderable || surface >= node->renderable->nSurfaces())
        return nullptr;
    return effectMaterialOf(node->renderable->surface(surface));
}

// The first three words of a float parameter of that name take the point.
void setPointParameter(Qo::EffectMaterial& material, const char* name, const Qo::Point3_float& p) {
    // A material without this parameter is left alone. The words are written directly into the
    // parameter, so the hash has to be marked stale by hand afterwards.
    const int index = material.findParameterIndexByName(text(name));
    if (index < 0)
        return;
    const float values[3] = {p.x, p.y, p.z};
    __builtin_memcpy(material.parameters[index].words, values, sizeof(values));
    material.setHashStale();
}

// True when the material has at least one of the two corner parameters; setPointParameter() passes
// over the one that is absent.
bool setPlayfieldCorners(Qo::EffectMaterial& material, const Qo::Point3_float& topLeft,
                         const Qo::Point3_float& bottomRight) {
    const bool has = material.findParameterIndexByName(text("topLeft")) >= 0 ||
                     material.findParameterIndexByName(text("bottomRight")) >= 0;
    if (has) {
        setPointParameter(material, "topLeft", topLeft);
        setPointParameter(material, "bottomRight", bottomRight);
    }
    return has;
}

// Every distinct material of a model, in its meta's order.
void forEachMaterial(const Qo::Fp::Model& model, void (*visit)(Qo::EffectMaterial&, void*), void* context) {
    Qo::ModelMeta meta;
    model.getModelMeta(meta);
    for (int i = 0; i < meta.materials.getCount(); ++i)
        if (auto* material = dynamic_cast<Qo::EffectMaterial*>(meta.materials[i].get()))
            visit(*material, context);
}

// A missing node gives a default point instead of a failure, so callers that need the real
// position must make sure the node exists, as initialize() does for the playfield corners.
Qo::Point3_float worldPosition(Qo::Fp::Space* node) {
    return node ? Qo::Point3_float(node->currentWorldMatrix().getTranslation()) : Qo::Point3_float();
}

Qo::String joined(const Qo::PureString& a, const Qo::PureString& b) {
    Qo::String s(a);
    s += b;
    return s;
}

Qo::PureString fileName(const Qo::Fp::Model& model) {
    return model.name.getLength() ? model.name.getPureString() : text("(not loaded)");
}

} // namespace

// Hands the model's own loader to the reading code, which is how the application block of a node
// reaches Table::load(). The loader must therefore be set before the model is loaded.
bool AppModel::loadableLoad(const Qo::PureString& name, Qo::InputStream& stream, Qo::LoadEvents* events) {
    return loadWithHeader(name, stream, loader, events);
}

// ---- construction and destruction -------------------------------------------------------------

Table::Table(TableInfo* info) : tableInfo(info) {
    // Without table info the directory stays empty, and paths joined from it hold just the file
    // name.
    if (info)
        tableDirectory.set(info->rootPath.getText(), info->rootPath.getLength());
    // Both repositories belong to gameFlow; the table only keeps pointers to them and does not
    // free them.
    loadRepository = &gameFlow.loadRepository;
    uploadRepository = &gameFlow.incomingUploads;
    // The texture objects exist from here until the destructor, empty at first. Later steps call
    // create() or createRef() on them without testing for null.
    for (Seams::GuiTexture*& t : gui.textures)
        t = Seams::current.gui->createTexture();
    for (Seams::GuiTexture*& t : counterPictures)
        t = Seams::current.gui->createTexture();

    physicsScene.nSnappingIterations = 3;
    physicsScene.nBluntIterations = 3;
    physicsScene.nSeparationIterations = 3;
    // 9.81 along the playfield tilted by 6.5 degrees.
    physicsScene.setGravity(Qo::Vector3_float(0, -9.746939f, 1.1105233f));

    dotMatrixDevice.pathPrefix = joined(tableDirectory, text("dotmatrix/"));
    dotMatrixDevice.loadRepository = loadRepository;
    dotMatrixDevice.clearPresentBuffer(0);
    for (DotMatrixDisplay*& display : dotMatrixDisplays)
        display = dotMatrixDevice.createDisplay();

    // Both are owned and deleted in the destructor. Users of them test for null first.
    competitionHandler = Seams::current.online->createCompetitionHandler();
    competitionScoreCounter = Seams::current.online->createCompetitionScoreCounter();
    // Fixed for the life of the table; a later change of gameType does not alter it.
    twoTableGame = gameType == 1 || gameType == -1;
}

Table::~Table() {
    if (displayManager.graphicsContext)
        displayManager.release();
    // Uses the same test on the first plane as postInitialize(), where createRef() was called for
    // these textures, so the planes are handled here only if they were there too.
    if (gui.playerPlane[0])
        for (int i = 0; i < 4; ++i)
            if (gui.playerPlane[i])
                gui.textures[i]->setPlane(*gui.playerPlane[i], 0);
    // The scene refers to what is freed here; it is emptied first so that nothing dangles.
    for (Physics::RigidBodyBase* body : ownedStaticBodies)
        delete body;
    for (Physics::Collidable* shape : ownedCollidables)
        delete shape;
    for (Physics::BallSpline* spline : ballSplines)
        delete spline;
    // The ball models belong to the shared repository. They are marked unused rather than deleted,
    // so that getAnUnused() can hand them out again.
    for (const ModelRepositoryEntry& entry : takenBallModels)
        entry.model->inUse = false;
    delete competitionHandler;
    delete competitionScoreCounter;
    delete hotSeatInterface;
    for (Seams::GuiTexture* t : tablePictures)
        delete t;
    for (Seams::GuiTexture* t : trophyTextures)
        delete t;
    for (Seams::GuiTexture* t : counterPictures)
        delete t;
    for (Seams::GuiTexture* t : gui.textures)
        delete t;
    // Scenes list nodes of the models declared before them: they let go first.
    mainScene.renderables.removeAll();
    guiScene.renderables.removeAll();
    trophyScene.renderables.removeAll();
}

// ---- files ------------------------------------------------------------------------------------

void Table::addToLoadRepository(const Qo::PureString& model, const Qo::PureString& scoreModel) {
    // Set before the model is queued, since loading calls back into load() of this table for the
    // nodes' collision data.
    tableModel.loader = this;
    Qo::LoadRepository& loads = *loadRepository;
    // With a master table these models are not queued: cloneFromMasterTable() copies the table,
    // score text and trophy models. The GUI files below are queued for either kind of table.
    if (!masterTable) {
        loads.add(joined(tableDirectory, model), tableModel);
        loads.add(joined(tableDirectory, scoreModel), scoreTextModel);
        Qo::String trophy, trophyAnimationName;
        const Qo::String ownTrophy = joined(tableDirectory, text("trophy.qom"));
        // Both conditions must hold, so a table with appVersion 62 shows the common trophy even if
        // its folder has one. Only the model file is probed; the animation is taken from the same
        // place as the model.
        if (tableInfo && tableInfo->appVersion >= ownTrophyAppVersion && fileExists(ownTrophy)) {
            trophy = ownTrophy;
            trophyAnimationName = joined(tableDirectory, text("trophy.qoa"));
        } else {
            trophy.format(text("%ngui.qop|achievement/trophy.qom"), gApplet.gameDataPath);
            trophyAnimationName.format(text("%ngui.qop|achievement/trophy.qoa"), gApplet.gameDataPath);
        }
        loads.add(trophy, trophyModel);
        loads.add(trophyAnimationName, trophyAnimation);
    }

    const Qo::String guiPath = Seams::current.gui->gfxPath();
    loads.add(joined(guiPath, text("tablegui.qom")), tableGuiModel);
    const Qo::String guiAnimation = joined(guiPath, text("tablegui_hi_version.qoa"));
    // The answer is kept because initialize() may create the animation instance only if the file
    // was queued here.
    gui.hasGuiAnimation = fileExists(guiAnimation);
    if (gui.hasGuiAnimation)
        loads.add(guiAnimation, gui.guiAnimation);
    // Slots 1 to 3 get the counter pictures. Slot 0 is left out on purpose: postInitialize() uses
    // it for the rectangle's own texture.
    for (int n = 1; n <= 3; ++n) {
        Qo::String name;
        name.format(text("%ngui_counter_%n.qot"), guiPath, n);
        counterPictures[n]->create(name, true);
    }
    readPictures();
}

// The numbered pictures "t0.qot", "t1.qot", ... of the table folder, up to the first gap.
void Table::readPictures() {
    // The count doubles as the number of the next file, so with t0, t1 and t3 present it stops at
    // 2 and t3 is not read.
    while (tablePictureCount < maxPictures) {
        Qo::String name;
        name.format(text("%nt%n.qot"), tableDirectory, tablePictureCount);
        if (!fileExists(name))
            break;
        Seams::GuiTexture* picture = Seams::current.gui->createTexture();
        picture->create(name, true);
        tablePictures[tablePictureCount++] = picture;
    }
}

// The repository is filed under the joined path. add() for a ball looks it up by the same path, so
// both calls must use the same name.
ModelRepository& Table::addModelRepository(const Qo::PureString& name) {
    return sharedDataRepository().addModelRepository(*loadRepository, joined(tableDirectory, name));
}

// Ball number -1 stands for the table model itself.
AnimationPlayer& Table::addAnimationPlayer(const Qo::PureString& name) {
    return addBallAnimationPlayer(name, -1);
}

// The name comes without its extension, which is added here. The ball number is an index into
// ballModels and is checked later in initialize(), as the balls need not exist yet.
AnimationPlayer& Table::addBallAnimationPlayer(const Qo::PureString& name, int ball) {
    Qo::String path = joined(tableDirectory, name);
    path += text(".qoa");
    Qo::Fp::Animation& animation = sharedDataRepository().addAnimation(*loadRepository, path);
    return animationPlayers.emplace(animation, ball).player;
}

// ---- the model's application data -------------------------------------------------------------

void Table::load(Qo::Fp::Space& node, int length, Qo::InputStream& stream) {
    // Cleared first, so that a node without data, or one whose data is refused, ends with no shape
    // instead of an old value in its application word.
    setCollidable(node, nullptr);
    if (length <= 0)
        return;
    // Remembered so that the bytes used can be compared with the block's length at the end,
    // whichever branch did the reading.
    const long long start = stream.position();
    Physics::Collidable* shape = nullptr;
    const uint32_t type = uint32_t(node.getTypeInfo().typeId);
    if (type == meshNode) {
        auto* mesh = new Physics::Mesh;
        // A mesh reads its whole block itself, so the material number of the other branch is not
        // read here. A mesh that fails to load is dropped and the node stays without a shape.
        if (mesh->load(stream)) {
            shape = mesh;
        } else {
            delete mesh;
        }
    } else {
        // The blocks of the other node kinds begin with this number, stored as four bytes with the
        // highest first.
        const int32_t material = stream.fread_be_s32();
        if (type == sphereNode) {
            const float r = static_cast<Qo::Fp::Transformable_Sphere&>(node).radius();
            auto* sphere = new Physics::Sphere;
            // Its reaches: the sphere grown by the ball's radius and by twice that.
            if (!stream.hasFailed() && sphere->set(r, material)) {
                shape = sphere;
            } else {
                delete sphere;
            }
        } else if (type == lineStripsNode && material >= 2 && !stream.hasFailed()) {
            // A ball guide is not hung on the node like a shape: it goes into the physics scene at
            // once and ballSplines owns it. Only the first strip is used, and a material number
            // below 2 makes no guide at all.
            auto& strips = static_cast<Qo::Fp::Transformable_LineStrips3&>(node);
            auto* spline = new Physics::BallSpline;
            if (strips.strips.getCount() > 0 && spline->build(node, strips.strips[0].points.getItems(),
                                                              strips.strips[0].points.getCount(), material)) {
                spline->name = node.name;
                physicsScene.add(*spline);
                ballSplines.add(spline);
            } else {
                log_table.log_(Qo::LogLevel_ERROR,
                               "Ball guide %n is refused: no segment or a material outside the table",
                               node.name);
                delete spline;
            }
        }
    }
    // ownedCollidables keeps the shape for the destructor, whoever claims it later. The node's
    // word is only a pointer to it.
    if (shape) {
        ownedCollidables.add(shape);
        setCollidable(node, shape);
    }
    // The block is consumed exactly: a short read leaves the rest skipped, an overrun fails.
    const long long used = stream.position() - start;
    if (used < length)
        stream.fskip((unsigned long long)(length - used));
    else if (used > length)
        stream.reportCorrupt();
}

// The first application word of a node holds its unclaimed shape, or zero. load() and
// cloneFromMasterTable() fill it, bindBody() and the sensor overload clear it.
Physics::Collidable* Table::collidableOf(const Qo::Fp::Space& node) {
    return reinterpret_cast<Physics::Collidable*>(node.application[0]);
}

void Table::setCollidable(Qo::Fp::Space& node, Physics::Collidable* shape) {
    node.application[0] = reinterpret_cast<uintptr_t>(shape);
}

// ---- registration -----------------------------------------------------------------------------

Qo::Fp::Space* Table::requireNode(const Qo::PureString& name, const char* what) {
    // Logs a missing node with the kind of element that wanted it, so callers can simply give up
    // on null.
    Qo::Fp::Space* node = tableModel.findSpaceByName(name);
    if (!node)
        log_table.log_(Qo::LogLevel_ERROR, "%n: the table model has no node %n", what, name);
    return node;
}

// Ties a body to its node, starts it at rest and hands it the node's shape. Unlike a sensor, a
// body whose node has no shape is still accepted. The caller adds it to the physics scene
// afterwards, because that call differs by body type.
bool Table::bindBody(const Qo::PureString& name, Physics::RigidBodyBase& body) {
    Qo::Fp::Space* node = requireNode(name, "body");
    if (!node)
        return false;
    // The node has to be in place before the matrix is taken from it on the lines below.
    body.node = node;
    body.additionalPosition = Qo::Vector3_float();
    body.setMatrixAccordingToTransformable_();
    body.stateFlags |= Physics::RigidBodyBase::poseChanged;
    body.linearVelocity = Qo::Vector3_float();
    body.angularVelocity = Qo::Vector3_float();
    if (Physics::Collidable* shape = collidableOf(*node))
        body.setCollidable(*shape);
    // Clearing the word claims the shape. Without this, initialize() would find it again and put a
    // static body in the same place as this one.
    setCollidable(*node, nullptr);
    registeredBodies.add({&body});
    return true;
}

// This and the next three overloads differ only in the body type, which picks the matching add()
// of the scene. If the node is missing, the scene is left unchanged.
bool Table::add(const Qo::PureString& node, Physics::RigidBody& body) {
    if (!bindBody(node, body))
        return false;
    physicsScene.add(body);
    return true;
}

bool Table::add(const Qo::PureString& node, Physics::ProcessableRigidBody& body) {
    if (!bindBody(node, body))
        return false;
    physicsScene.add(body);
    return true;
}

bool Table::add(const Qo::PureString& node, Physics::ResponsiveRigidBody& body) {
    if (!bindBody(node, body))
        return false;
    physicsScene.add(body);
    return true;
}

bool Table::add(const Qo::PureString& node, Physics::Effector& body) {
    if (!bindBody(node, body))
        return false;
    physicsScene.add(body);
    return true;
}

bool Table::add(const Qo::PureString& name, Physics::Sensor& sensor) {
    Qo::Fp::Space* node = requireNode(name, "sensor");
    if (!node)
        return false;
    Physics::Collidable* shape = collidableOf(*node);
    // A sensor cannot work without a shape, so this is refused before either the sensor or the
    // scene is touched.
    if (!shape) {
        log_table.log_(Qo::LogLevel_ERROR, "sensor: the node %n has no collision shape", name);
        return false;
    }
    sensor.setCollidable(*shape);
    sensor.node = node;
    // Claimed as in bindBody(); a solid shape left here would also become a static obstacle in
    // initialize().
    setCollidable(*node, nullptr);
    physicsScene.add(sensor);
    sensors.add({&sensor});
    return true;
}

// Works from the node itself and leaves its shape unclaimed, so a solid shape on that node still
// becomes a static body in initialize().
bool Table::add(const Qo::PureString& name, Physics::WireSensor& sensor) {
    Qo::Fp::Space* node = requireNode(name, "wire sensor");
    if (!node)
        return false;
    sensor.setTransformable(*node);
    physicsScene.add(sensor);
    wireSensors.add({&sensor});
    return true;
}

// Only the node is kept. As with a wire sensor, a shape on it stays unclaimed.
bool Table::add(const Qo::PureString& name, Physics::PointMagnet& magnet) {
    Qo::Fp::Space* node = requireNode(name, "magnet");
    if (!node)
        return false;
    magnet.node = node;
    physicsScene.add(magnet);
    return true;
}

namespace {
// Carries the two corner points through the context pointer of forEachMaterial().
struct Corners {
    Qo::Point3_float topLeft, bottomRight;
};
void setCorners(Qo::EffectMaterial& material, void* context) {
    const Corners& c = *static_cast<const Corners*>(context);
    setPlayfieldCorners(material, c.topLeft, c.bottomRight);
}
} // namespace

// Takes a free model from the repository that addModelRepository() made under the same name. The
// steps that can fail come first, and their exits mark the model unused again; after the scene has
// accepted the ball nothing is left to undo.
bool Table::add(const Qo::PureString& ballName, Ball& ball) {
    ModelRepository* pool = sharedDataRepository().getModelRepository(joined(tableDirectory, ballName));
    RModel* model = pool ? pool->getAnUnused() : nullptr;
    if (!model || model->isEmpty()) {
        log_table.log_(Qo::LogLevel_ERROR, "ball: no ball model %n", ballName);
        if (model)
            model->inUse = false;
        return false;
    }
    if (!ball.setModel(*model)) {
        model->inUse = false;
        return false;
    }
    if (!physicsScene.add(ball)) {
        log_table.log_(Qo::LogLevel_ERROR, "ball: the scene holds no further ball %n", ballName);
        model->inUse = false;
        return false;
    }
    Corners corners{worldPosition(tableModel.findSpaceByName(text("playfieldTopLeft"))),
                    worldPosition(tableModel.findSpaceByName(text("playfieldBottomRight")))};
    forEachMaterial(*model, setCorners, &corners);
    takenBallModels.add({model});
    mainScene.add(*model);
    // The position in this list is the ball number that addBallAnimationPlayer() refers to, so the
    // order in which balls are added matters.
    ballModels.add(model);
    model->addTo(*uploadRepository);
    ball.velocity = Qo::Vector3_float();
    ball.angularVelocity = Qo::Vector3_float();
    ball.active = 1;
    return true;
}

// Gives the lamp materials of its own, so that changing its light leaves other surfaces alone that
// used the same material. Surfaces are chosen and checked first, then the mesh and the materials
// are cloned where needed.
bool Table::add(const Qo::PureString& name, Light1& lamp) {
    Qo::Fp::Space* node = requireNode(name, "lamp");
    if (!node)
        return false;
    auto* mesh = dynamic_cast<Qo::MultiStreamStaticMesh*>(node->renderable.get());
    if (!mesh || mesh->nSurfaces() == 0) {
        log_table.log_(Qo::LogLevel_ERROR, "lamp: the node %n has no mesh surfaces", name);
        return false;
    }

    // Choose the surfaces before anything changes.
    bool underPlayfield = false;
    // Climbs from the node to the root and stops at the first ancestor, or the node itself, named
    // playfield.
    for (Qo::Fp::Space* n = node; n && !underPlayfield; n = n->parent)
        underPlayfield = n->name.getPureString() == text("playfield");
    int a = -1, b = -1;
    if (underPlayfield) {
        // Under the playfield the surface number decides: surface 0 is the lamp, and surface 1
        // joins it only in a mesh of exactly two.
        a = 0;
        if (mesh->nSurfaces() == 2)
            b = 1;
    } else {
        // Elsewhere the material name decides. The first match becomes a and the last later match
        // b: with lamp1, glass, lamp2, lamp3 the result is a = 0 and b = 3.
        for (int i = 0; i < mesh->nSurfaces(); ++i) {
            Qo::Material* m = mesh->surface(i)->material();
            if (m && nameStartsWith(m->name, "lamp")) {
                if (a < 0)
                    a = i;
                else
                    b = i;
            }
        }
    }
    // Both chosen surfaces must carry an effect material. A refusal here still leaves mesh and
    // materials as they were.
    if (a < 0 || !effectMaterialOf(mesh->surface(a)) || (b >= 0 && !effectMaterialOf(mesh->surface(b)))) {
        log_table.log_(Qo::LogLevel_ERROR, "lamp: the node %n has no lamp surface", name);
        return false;
    }

    // Other nodes may use the same mesh, and setting a material on it would change them too, so
    // this node gets a copy. The choice is held as the indexes a and b, which also fit the copy.
    if (mesh->getReferenceCount() >= 2) {
        Qo::Fp::Mesh* own = mesh->clone(false, false);
        node->renderable = own;
        mesh = static_cast<Qo::MultiStreamStaticMesh*>(own);
    }
    Qo::Fp::RenderableSurface* surfaceA = mesh->surface(a);
    Qo::EffectMaterial* materialA = effectMaterialOf(surfaceA);
    auto* cloneA = static_cast<Qo::EffectMaterial*>(materialA->clone());
    surfaceA->setMaterial(*cloneA);
    Qo::materialRepository.add(*cloneA, false);
    if (b < 0) {
        lamp.setMaterial(*cloneA);
    } else {
        Qo::Fp::RenderableSurface* surfaceB = mesh->surface(b);
        Qo::EffectMaterial* materialB = effectMaterialOf(surfaceB);
        // When both surfaces use one material they also share one clone, and the lamp then drives
        // a single material. Otherwise each surface gets a clone of its own.
        if (materialB == materialA) {
            surfaceB->setMaterial(*cloneA);
            lamp.setMaterial(*cloneA);
        } else {
            auto* cloneB = static_cast<Qo::EffectMaterial*>(materialB->clone());
            surfaceB->setMaterial(*cloneB);
            Qo::materialRepository.add(*cloneB, false);
            lamp.setMaterial(*cloneA, *cloneB);
        }
    }
    lamp.space = node;
    lamps.add(&lamp);
    return true;
}

// The owner is set here, before initialize() calls initialize_() on the entries of this list.
void Table::add(Bigyo& bigyo) {
    bigyo.owner = this;
    switchableTextures.add(&bigyo);
}

// An empty name switches the node off, and an unknown one is logged and has the same effect.
// initialize() clears the node, so a call made before it is lost.
void Table::setGravity(const Qo::PureString& name) {
    if (name.getLength() == 0) {
        gravityNode = nullptr;
        return;
    }
    gravityNode = requireNode(name, "gravity");
}

// Values 1 and 2 ball collision particles and vapour trail, 4 score pop-ups; 8 (enhanced-device
// effects) stays clear: no device here offers them.
int Table::arcadeFxFlags() const {
    int flags = 0;
    // One profile setting switches both ball effects, so they appear together: trail alone gives
    // 3, pop-ups alone 4, both 7.
    if (userProfile.ballTrailEnabled())
        flags |= 1 | 2;
    if (userProfile.popupScore() > 0)
        flags |= 4;
    return flags;
}

// ---- life cycle -------------------------------------------------------------------------------

namespace {
struct PlayfieldDisplays {
    Table* table;
    Qo::Point3_float topLeft, bottomRight;
};
void takePlayfieldDisplay(Qo::EffectMaterial& material, void* context) {
    PlayfieldDisplays& c = *static_cast<PlayfieldDisplays*>(context);
    static const char* const names[3] = {"pf_dotmatrix_01", "pf_dotmatrix_02", "pf_dotmatrix_03"};
    // The three playfield displays fill slots 1 to 3. Slot 0 belongs to the display of the table
    // GUI and is set in upload().
    for (int i = 0; i < 3; ++i)
        if (material.name.getPureString() == Qo::PureString(names[i]))
            c.table->dotMatrixMaterials[i + 1] = &material;
    setPlayfieldCorners(material, c.topLeft, c.bottomRight);
}
} // namespace

bool Table::initialize() {
    // The nodes the table cannot run without, all named at once.
    struct Required {
        const Qo::Fp::Model* model;
        const char* name;
    };
    const Required required[] = {{&tableModel, "camera"},
                                 {&tableModel, "playfieldTopLeft"},
                                 {&tableModel, "playfieldBottomRight"},
                                 {&tableGuiModel, "dotMatrix"},
                                 {&tableGuiModel, "rectangle_counter"}};
    bool complete = true;
    for (const Required& r : required) {
        if (!r.model->findSpaceByName(text(r.name))) {
            log_table.log_(Qo::LogLevel_ERROR, "%n has no node %n", fileName(*r.model), text(r.name));
            complete = false;
        }
    }
    Qo::Fp::Space* cameraNode = tableModel.findSpaceByName(text("camera"));
    auto* camera = dynamic_cast<Qo::Fp::PerspectiveCamera*>(cameraNode);
    if (cameraNode && !camera) {
        log_table.log_(Qo::LogLevel_ERROR, "%n: the node camera is no perspective camera",
                       fileName(tableModel));
        complete = false;
    }
    // Up to here the table has only been examined, so a refusal leaves its state unchanged.
    if (!complete)
        return false;

    ballAttachmentCount = 0;
    countdownFraction = 0;
    dotMatrixVisible = true;

    // The table GUI.
    Qo::Fp::Model& g = tableGuiModel;
    // Apart from the required nodes checked above, a lookup may give null. hide() and
    // surfaceMaterial() accept that.
    auto find = [&g](const char* name) { return g.findSpaceByName(text(name)); };
    gui.dotMatrix = find("dotMatrix");
    gui.pip = find("PiP");
    gui.pipDrc = find("PiP_DRC");
    gui.multiBgLine = find("multi_bg_line");
    gui.planeMultiText = find("plane_multi_text");
    gui.iconCam = find("icon_cam");
    gui.iconPause = find("icon_pause");
    gui.iconThird = nullptr;
    gui.rectangleCounter = find("rectangle_counter");
    static const char* const arrows[4] = {"multi_arrow_red", "multi_arrow_green", "multi_arrow_blue",
                                          "multi_arrow_yellow"};
    for (int i = 0; i < 4; ++i)
        gui.multiArrows[i] = find(arrows[i]);
    gui.splitLine = find("split_line");
    gui.dmxBack = find("dmx_back");
    gui.dummyTimesUpPosition = find("dummy_times_up_position");
    // Clearing the pointers after hiding makes these icons look absent to later code, so it cannot
    // show them again through these fields.
    if (gApplet.IsTVDevice()) {
        hide(gui.iconCam);
        hide(gui.iconPause);
        hide(gui.iconThird);
        gui.iconCam = gui.iconPause = gui.iconThird = nullptr;
    }
    for (int i = 0; i < 4; ++i) {
        gui.multiArrowMaterials[i] = surfaceMaterial(gui.multiArrows[i], 0);
        // The numbering differs: for i = 0 the names are videochat0, but p1_tl, p1_br and
        // p1_plane.
        Qo::EmbeddedString<32> name;
        name.format(text("videochat%n"), i);
        gui.videochat[i] = g.findSpaceByName(name);
        name.format(text("p%n_tl"), i + 1);
        gui.playerTopLeft[i] = g.findSpaceByName(name);
        name.format(text("p%n_br"), i + 1);
        gui.playerBottomRight[i] = g.findSpaceByName(name);
        name.format(text("p%n_plane"), i + 1);
        gui.playerPlane[i] = g.findSpaceByName(name);
    }
    gui.dummyIconLaunch = find("dummy_icon_launch");
    gui.dummyNudgeLeft = find("dummy_nudge_left");
    gui.dummyNudgeRight = find("dummy_nudge_right");
    gui.emptySlot = nullptr;
    for (int i = 0; i < 4; ++i) {
        hide(gui.multiArrows[i]);
        hide(gui.videochat[i]);
    }
    hide(gui.multiBgLine);
    hide(gui.planeMultiText);
    for (const char* name : {"icon_cam_select", "icon_pause_select", "icon_left", "icon_right", "icon_ok",
                             "icon_cancel", "icon_cam", "icon_pause", "icon_left_select", "icon_right_select",
                             "icon_ok_select", "icon_cancel_select"})
        hide(find(name));
    // guiAnimation was queued only if its file existed. Applying time 0 puts the animated nodes
    // into their starting pose.
    if (gui.hasGuiAnimation) {
        g.createAnimationInstance(gui.guiAnimation, gui.guiAnimationInstance);
        gui.guiAnimationIterator.initialize(gui.guiAnimationInstance);
        gui.guiAnimationIterator.setToAndApply(0);
    }

    countdownFraction = 1.0f;
    // Nodes that stay put while the nudge moves the model's root.
    for (int i = tableModel.nodes.getCount() - 1; i >= 0; --i) {
        Qo::Fp::Space* node = tableModel.nodes[i];
        if (nameStartsWith(node->name, "nonnudge_") && node->parent)
            node->unlinkFromParent();
    }

    operatorMenuMode = 0;
    operatorMenuDmdPosition = -1;
    operatorMenuDmdSize = 3;
    freeze = false;
    pipOn = 0;
    pipCamera = nullptr;
    levelState = 0;

    mainScene.add(tableModel);
    guiScene.add(tableGuiModel);
    trophyScene.add(trophyModel);
    guiScene.camera = nullptr;
    guiScene.activeCameraIndex = 0;
    trophyScene.camera = nullptr;
    trophyScene.activeCameraIndex = 0;
    if (trophyScene.cameras.getCount() > 0) {
        Qo::Fp::Camera* trophyCamera = trophyScene.cameras[0];
        // The matrix is brought up to date before it is copied, so that trophyCameraPose holds the
        // camera's real starting pose.
        trophyCamera->calculateMatrix();
        trophyCameraPose = *trophyCamera->localMatrix;
    }

    // Physics and picture start from the same place: the scene gets no offset or speed, and the
    // model's root goes back to identity.
    physicsScene.setAdditionalPosition(Qo::Vector3_float());
    physicsScene.setAdditionalVelocity(Qo::Vector3_float());
    if (tableModel.root && tableModel.root->localMatrix) {
        *tableModel.root->localMatrix = Qo::Matrix_float::identity;
        tableModel.root->setDirty_(Qo::Fp::Space::dirtyTransform);
    }

    // What no element claimed stays put as a static body.
    for (Qo::Fp::Space* node : tableModel.nodes) {
        Physics::Collidable* shape = collidableOf(*node);
        // Shapes claimed by an element are null here, and shapes without a solid material get no
        // body. The body goes into ownedStaticBodies for the destructor; its shape already belongs
        // to ownedCollidables.
        if (!shape || !shape->hasSolidMaterial())
            continue;
        auto* body = new Physics::RigidBody;
        body->node = node;
        body->setCollidable(*shape);
        body->setMatrixAccordingToTransformable_();
        body->linearVelocity = Qo::Vector3_float();
        body->angularVelocity = Qo::Vector3_float();
        physicsScene.add(*body);
        ownedStaticBodies.add(body);
    }

    for (int i = 0; i < animationPlayers.count; ++i) {
        AnimationPlayerNode& node = animationPlayers[i];
        // A negative ball number means the player moves the nodes of the table model.
        if (node.ball < 0) {
            node.player.initialize(tableModel);
            continue;
        }
        // With two balls only the numbers 0 and 1 are valid. A player naming ball 2 is logged and
        // left uninitialised, while the remaining players are still set up.
        if (node.ball >= ballModels.getCount()) {
            log_table.log_(Qo::LogLevel_ERROR, "Animation %n names ball %n, which the table lacks",
                           node.player.animation->name, int(node.ball));
            continue;
        }
        Qo::Fp::Model& ballModel = *ballModels[node.ball];
        node.player.initialize(ballModel);
        // Takes these two nodes out of the animation where possible, so that it does not move the
        // ball or its shadow.
        for (const char* name : {"ball", "shadow"})
            if (Qo::Fp::Space* n = ballModel.findSpaceByName(text(name)))
                node.player.removeAnimatableIfPossible(*n);
    }

    // Comes after the last body has been added, the static ones above included.
    physicsScene.postInitialize();

    trophyModel.createAnimationInstance(trophyAnimation, trophyAnimationInstance);
    trophyAnimationIterator.initialize(trophyAnimationInstance);
    trophyAnimationIterator.setToAndApply(0);
    playingTrophy = -1;
    trophyNodes.removeAll();
    trophyNodes2.removeAll();
    // The nodes count from 1 and end at the first missing number: with trophy_1, trophy_2 and
    // trophy_4 only two are found. They start hidden.
    for (int n = 1;; ++n) {
        Qo::EmbeddedString<32> name;
        name.format(text("trophy_%n"), n);
        Qo::Fp::Space* node = trophyModel.findSpaceByName(name);
        if (!node)
            break;
        trophyNodes.add(node);
        trophyNodes2.add(node);
        hide(node);
    }

    for (int n = 0; n < scoreGlyphCount; ++n) {
        Qo::EmbeddedString<32> name;
        name.format(text("Text%n"), n);
        Qo::Fp::Space* node = scoreTextModel.findSpaceByName(name);
        // A missing glyph keeps a null renderable and width 0, so its slot stays valid and the
        // later glyphs keep their numbers.
        scoreGlyphs[n] = node ? node->renderable.get() : nullptr;
        glyphWidths[n] = 0;
        if (auto* mesh = node ? dynamic_cast<Qo::MultiStreamStaticMesh*>(node->renderable.get()) : nullptr) {
            Qo::Aabb_float box;
            mesh->calculateAabb(box);
            // The box gives half its width, hence the doubling: a half extent of 0.3 makes a glyph
            // 0.6 wide. An empty box leaves the width at 0.
            if (!box.isEmpty())
                glyphWidths[n] = 2 * box.halfExtentX();
        }
    }
    scoreGlyphCount_ = scoreGlyphCount;
    glyphWidthCount = scoreGlyphCount;

    Qo::UploadRepository& uploads = *uploadRepository;
    scoreTextModel.addTo(uploads);
    for (Bigyo* bigyo : switchableTextures)
        bigyo->initialize_(uploads);
    tableModel.addTo(uploads);
    tableGuiModel.addTo(uploads);
    trophyModel.addTo(uploads);

    tableCamera.set(camera->perspective);
    // Without a known display size the ratio from the model's camera stays; this also avoids a
    // division by zero. A display of 1920 by 1080 gives about 1.78.
    if (displayManager.width > 0 && displayManager.height > 0)
        tableCamera.perspective.setAspectRatio(float(displayManager.width) / float(displayManager.height));
    // Keeps the near and far planes of the model's camera as the values to return to.
    defaultClipPlanes[0] = tableCamera.perspective.values.near;
    defaultClipPlanes[1] = tableCamera.perspective.values.far;
    cameraMode = 0;
    cameraInitialised = false;
    cameraBall = 0;
    orientation = controller.firstOrientation();
    nudgePhase = -1;

    hide(tableModel.findSpaceByName(text("toHide")));
    gravityNode = nullptr;

    lowNodes.removeAll();
    highNodes.removeAll();
    for (Qo::Fp::Space* node : tableModel.nodes) {
        // A node lands in at most one of the lists, and the case of the suffix counts.
        if (nameEndsWith(*node, "_LOW"))
            lowNodes.add(node);
        else if (nameEndsWith(*node, "_HIGH"))
            highNodes.add(node);
    }

    hudLayoutWord = uint32_t(userProfile.tableHudLayout());
    for (int i = 0; i < 4; ++i)
        hudValues[i] = hudTargets[i] = -1;
    levelState = 0;
    cameraStretchNode = tableModel.findSpaceByName(text("dummy_cameraStrech"));
    return true;
}

// Needs gui.dotMatrix and therefore runs after initialize(). The displays are numbered from 1, so
// index 0 is initialised as display 1.
void Table::upload() {
    for (int i = 0; i < displayCount; ++i)
        dotMatrixDisplays[i]->initialize(i + 1);
    dotMatrixMaterials[0] = surfaceMaterial(gui.dotMatrix, 0);
}

void Table::postInitialize(bool) {
    for (int i = 0; i < tablePictureCount; ++i)
        tablePictures[i]->upload();
    // Pictures and trophy nodes are paired by index and the shorter list sets the limit: 5
    // pictures and 3 nodes give 3.
    const int trophies =
        tablePictureCount < trophyNodes.getCount() ? tablePictureCount : trophyNodes.getCount();
    for (int i = 0; i < trophies; ++i) {
        if (!trophyTextures[i])
            trophyTextures[i] = Seams::current.gui->createTexture();
        // The reference to the node's present texture is taken before the picture replaces it. In
        // the other order shutdown() would have no original to put back.
        trophyTextures[i]->createRef(*trophyNodes[i], 0);
        tablePictures[i]->setPlane(*trophyNodes[i], 0);
    }
    // The count only grows, so that shutdown() also reaches textures from an earlier call that had
    // more trophies.
    if (trophies > trophyTextureCount)
        trophyTextureCount = trophies;

    for (int n = 1; n <= 3; ++n)
        counterPictures[n]->upload();
    if (gui.rectangleCounter) {
        // Slot 0 holds on to the rectangle's own texture while the counter pictures are in use;
        // shutdown() sets it again.
        counterPictures[0]->createRef(*gui.rectangleCounter, 0);
        hide(gui.rectangleCounter);
    }
    setDelayedPauseValue(-1, 1);

    PlayfieldDisplays displays{this, worldPosition(tableModel.findSpaceByName(text("playfieldTopLeft"))),
                               worldPosition(tableModel.findSpaceByName(text("playfieldBottomRight")))};
    // One pass over the table's materials both finds the playfield displays and writes the corner
    // points.
    forEachMaterial(tableModel, takePlayfieldDisplay, &displays);

    if (gui.playerPlane[0])
        for (int i = 0; i < 4; ++i)
            if (gui.playerPlane[i])
                gui.textures[i]->createRef(*gui.playerPlane[i], 0);
}

// Fills this table from the loaded models of its master. It has to run before the master's
// elements claim their shapes, because a claimed shape has already left its node and would be
// copied as null.
void Table::cloneFromMasterTable() {
    if (!masterTable)
        return;
    Table& master = *masterTable;
    master.tableModel.copyTo(tableModel, 7, true);
    master.trophyModel.copyTo(trophyModel, 7, true);
    master.scoreTextModel.copyTo(scoreTextModel, 7, true);
    const int count = tableModel.nodes.getCount() < master.tableModel.nodes.getCount()
                          ? tableModel.nodes.getCount()
                          : master.tableModel.nodes.getCount();
    // Nodes are paired by index, limited to the shorter list. The shapes themselves are shared and
    // stay in the master's ownedCollidables, so the master must live at least as long as this
    // table uses them.
    for (int i = 0; i < count; ++i)
        setCollidable(*tableModel.nodes[i], collidableOf(*master.tableModel.nodes[i]));
    for (Physics::BallSpline* source : master.ballSplines) {
        // Finds the guide's node by its position in the master: node 12 there becomes node 12
        // here. If there is no such position, the copy has no node.
        int index = -1;
        for (int i = 0; i < master.tableModel.nodes.getCount(); ++i)
            if (master.tableModel.nodes[i] == source->node)
                index = i;
        // Ball guides are copied, not shared, since each one points to a node of its own table.
        // This table's ballSplines owns the copy.
        auto* spline = new Physics::BallSpline;
        spline->node = index >= 0 && index < tableModel.nodes.getCount() ? tableModel.nodes[index] : nullptr;
        spline->segments.copyFrom(source->segments.getItems(), source->segmentCount);
        spline->segmentCount = source->segmentCount;
        spline->material = source->material;
        spline->name = source->name;
        physicsScene.add(*spline);
        ballSplines.add(spline);
    }
}

void Table::removeFrom() {
    for (DotMatrixDisplay* display : dotMatrixDisplays)
        display->removeFrom();
}

void Table::shutdown() {
    // Takes the texture out of the display materials, so that they no longer refer to it once the
    // table is gone.
    for (Qo::EffectMaterial* material : dotMatrixMaterials)
        if (material)
            material->setParameterValue(material->getParameterIndexByName(text("textureSampler")), nullptr);
    // The pitch is set on the shared sound object and would otherwise carry over to whatever plays
    // next.
    Seams::current.sound->setPinballPitch(1.0f);
    // The rectangle gets its own texture back before the loop below destroys the counter pictures.
    if (counterPictures[0]->isLoaded() && gui.rectangleCounter)
        counterPictures[0]->setPlane(*gui.rectangleCounter, 0);
    for (Seams::GuiTexture* t : counterPictures)
        t->destroy();
    for (int i = 0; i < trophyTextureCount; ++i) {
        if (!trophyTextures[i])
            continue;
        // The original goes back onto the node before the reference is destroyed. The index is
        // tested because trophyTextureCount may exceed the present number of nodes.
        if (i < trophyNodes.getCount())
            trophyTextures[i]->setPlane(*trophyNodes[i], 0);
        trophyTextures[i]->destroy();
    }
    // Only the contents are released here. The picture objects stay until the destructor deletes
    // them, so shutdown() has to come first.
    for (int i = 0; i < tablePictureCount; ++i)
        tablePictures[i]->destroy();
}
