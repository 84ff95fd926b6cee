// Reads untrusted bytes as a table model (.qom) whose application-data blocks go to the
// table's collision-data loader (Table::load): meshes, spheres and ball guides. Every shape a
// node keeps must be one the table made and owns, every guide one the scene holds; the
// solid shapes then become static bodies, as at initialisation, and a ball on the first
// guide and a free one are stepped over them.

#include "App/TableInfo.h"
#include "Physics/Ball.h"
#include "Physics/Collidable.h"
#include "Physics/RigidBody.h"
#include "Qo/InputStream.h"
#include "Qo/TypeRegistry.h"
#include "Table/Table.h"

// The seeds' models are written with the test kinds of materials and meshes.
#include "support/MeshTestKinds.h"

#include <initializer_list>
#include <stddef.h>
#include <stdint.h>

namespace {

class FuzzTable : public Table {
public:
    using Table::Table;
    void restart() override {}
};

bool owns(const FuzzTable& table, const Physics::Collidable* shape) {
    for (const Physics::Collidable* owned : table.ownedCollidables)
        if (owned == shape)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    static bool registered = (Qo::TypeInfo::update(), true);
    (void)registered;
    TableInfo info;
    FuzzTable table(&info);
    table.tableModel.loader = &table;
    Qo::MemoryInputStream stream(data, int(size));
    stream.errorHandler = &Qo::nullInputStreamErrorHandler;
    if (!table.tableModel.loadWithHeader(Qo::PureString("table.qom"), stream, &table, nullptr))
        return 0;
    fuzzReached();
    for (Qo::Fp::Space* node : table.tableModel.nodes) {
        const Physics::Collidable* shape = Table::collidableOf(*node);
        if (shape && !owns(table, shape))
            __builtin_trap();
    }
    if (table.physicsScene.ballSplines.getCount() != table.ballSplines.getCount())
        __builtin_trap();

    for (Qo::Fp::Space* node : table.tableModel.nodes) {
        Physics::Collidable* shape = Table::collidableOf(*node);
        if (!shape || !shape->hasSolidMaterial())
            continue;
        auto* body = new Physics::RigidBody;
        body->node = node;
        body->setCollidable(*shape);
        body->setMatrixAccordingToTransformable_();
        table.physicsScene.add(*body);
        table.ownedStaticBodies.add(body);
    }
    Physics::Ball guided, free;
    guided.position = Qo::Point3_float(0, 0.05f, 0);
    free.position = Qo::Point3_float(0.1f, 0.05f, 0.1f);
    for (Physics::Ball* b : {&guided, &free}) {
        b->previousPosition = b->position;
        b->inverseMass = 12.5f;
        b->inverseInertia = 1 / (0.4f * b->radius * b->radius);
        b->velocity = Qo::Vector3_float(0.3f, -0.5f, 1);
        table.physicsScene.add(*b);
    }
    if (table.ballSplines.getCount() > 0)
        guided.setSpline(table.ballSplines[0]);
    for (int i = 0; i < 3; ++i) {
        table.physicsScene.preSfx();
        table.physicsScene.frame(1 / 60.0f, table.physicsSlice);
        table.physicsScene.postSfx();
    }
    return 0;
}
