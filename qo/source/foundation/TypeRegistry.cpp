/*
 * Keeps run-time type descriptions in trees, and also holds the start-up and exit tables, a
 * byte-order test and the force-link flags. A type with a base waits on an unresolved list until
 * update links it under that base and numbers the trees depth first. Lookups descend through
 * linked types only, so they depend on update having run. unlink moves derived types back to the
 * unresolved list in an order from which the next update restores the same trees.
 */
#include "Qo/TypeRegistry.h"

#include "IntrusiveList.h"
#include "Qo/Fatal.h"
#include "Qo/InputStream.h"

namespace Qo {

TypeInfo* TypeInfo::m_rootList = nullptr;
// Both heads are constant-initialised, so a TypeInfo constructed during the static initialisation
// of another file finds valid lists.
TypeInfo* TypeInfo::m_unresolvedList = nullptr;

TypeInfo::TypeInfo(int id, const char* typeName) : name(typeName), typeId(id) {
    Private::pushBack(m_rootList, *this);
}

TypeInfo::TypeInfo(int id, const char* typeName, TypeInfo& baseType)
    : base(&baseType), name(typeName), typeId(id) {
    // Only the address of the base is kept here. Its list is left alone until update, because a
    // base in another file may not be constructed yet.
    pushUnresolved();
}

TypeInfo::~TypeInfo() {
    if (!base)
        removeFromList(m_rootList);
    else if (m_linked)
        base->removeDerived(*this);
    else
        removeFromList(m_unresolvedList);
}

void TypeInfo::pushUnresolved() {
    Private::pushFront(m_unresolvedList, *this);
    m_linked = false;
}

void TypeInfo::removeFromList(TypeInfo*& head) {
    Private::unlinkNode(head, *this);
}

void TypeInfo::removeDerived(TypeInfo& derived) {
    Private::unlinkNode(firstDerived, lastDerived, derived);
    derived.m_linked = false;
}

const TypeInfo* TypeInfo::find(unsigned id) const {
    if (unsigned(typeId) == id)
        return this;
    for (const TypeInfo* d = firstDerived; d; d = d->next) {
        if (const TypeInfo* found = d->find(id))
            return found;
    }
    return nullptr;
}

const TypeInfo* TypeInfo::findReplaced(unsigned id) const {
    const TypeInfo* type = find(id);
    // A chain longer than the number of types it could visit runs in a circle.
    for (int steps = 0; type && type->replacementId != 0; ++steps) {
        // The index range is the number of types below this one. With three types it is 2, so
        // three replacements are followed (steps 0 to 2) and a fourth returns null. The limit
        // needs the indices set by update.
        if (steps > lastIndex - firstIndex)
            return nullptr;
        // Each lookup restarts from this type, so a replacement outside its subtree yields null.
        type = find(unsigned(type->replacementId));
    }
    return type;
}

void TypeInfo::update() {
    // The list holds the newest first: link from its tail to keep construction order.
    TypeInfo* tail = Private::lastNode(m_unresolvedList);
    m_unresolvedList = nullptr;
    for (TypeInfo* t = tail; t;) {
        // Read before pushBack, which puts the same node on another list.
        TypeInfo* earlier = t->previous;
        Private::pushBack(t->base->firstDerived, t->base->lastDerived, *t);
        t->m_linked = true;
        t = earlier;
    }
    // Numbering restarts at zero on every update, so indices saved earlier may no longer match.
    int counter = 0;
    for (TypeInfo* root = m_rootList; root; root = root->next)
        counter = number(*root, counter);
}

// Gives a type and its descendants one contiguous range. A root with children A and C, where A has
// child B, gets 0-3, A 1-2, B 2-2 and C 3-3, so descent can be tested by comparing indices.
int TypeInfo::number(TypeInfo& type, int counter) {
    type.firstIndex = counter++;
    for (TypeInfo* d = type.firstDerived; d; d = d->next)
        counter = number(*d, counter);
    type.lastIndex = counter - 1;
    return counter;
}

void TypeInfo::unlink() {
    for (TypeInfo* root = m_rootList; root; root = root->next)
        unlinkDerived(*root);
}

void TypeInfo::unlinkDerived(TypeInfo& type) {
    TypeInfo* d = type.firstDerived;
    // Detached before the loop because pushUnresolved relinks the children; for the same reason
    // the next sibling is saved first.
    type.firstDerived = type.lastDerived = nullptr;
    while (d) {
        TypeInfo* following = d->next;
        d->pushUnresolved(); // a type goes in before its own derived types
        unlinkDerived(*d);
        d = following;
    }
}

unsigned readTypeId(InputStream& stream) {
    return stream.fread_u32();
}

void reportUnknownType(InputStream& stream) {
    stream.reportCorrupt();
}

// ---- start-up and exit tables -------------------------------------------------------------

namespace {

const int tableCapacity = 128;

struct Table {
    StartExitEntry entries[tableCapacity];
    int count;
};
// Zero-initialised before any dynamic initialisation, so registrations from any file work.
Table startTable;
Table exitTable;

void append(Table& table, void (*function)(void*), void* argument, int priority, const char* full) {
    if (table.count >= tableCapacity)
        fatal(full);
    // Entries stay in registration order; the priority is stored but not used for sorting here.
    table.entries[table.count++] = StartExitEntry{priority, function, argument};
}

} // namespace

void addAtStart(void (*function)(void*), void* argument, int priority) {
    append(startTable, function, argument, priority, "addAtStart: more than 128 start-up entries");
}

void addAtExit(void (*function)(void*), void* argument, int priority) {
    append(exitTable, function, argument, priority, "addAtExit: more than 128 exit entries");
}

int getStartTableCount() {
    return startTable.count;
}
const StartExitEntry* getStartTable() {
    return startTable.entries;
}
int getExitTableCount() {
    return exitTable.count;
}
const StartExitEntry* getExitTable() {
    return exitTable.entries;
}

// ---- platforms ----------------------------------------------------------------------------

bool isLittleEndian(QoPlatform platform) {
    if (platform < 1 || platform > 10)
        return false;
    // Bit platform - 1 of the mask holds the answer: 3 to 8 and 10 give true, while 1, 2 and 9
    // give false. The range check above keeps the shift count valid.
    return (0x2FCu >> (platform - 1)) & 1u;
}

// ---- force-link flags ---------------------------------------------------------------------

namespace ForceLink {
unsigned char bitmapLoader_qo = 1, bitmapLoader_dds = 1, bitmapLoader_tga = 1;
unsigned char bezierSpline_float = 1, linearSpline_float = 1;
unsigned char effectMaterial = 1, staticMesh = 1, skeletalMesh = 1;
namespace Fp {
unsigned char light = 1, generalMesh = 1, transformable_mesh = 1, transformable_sphere = 1,
              transformable_materialLib = 1, transformable_corneredUnitCube = 1, transformable_maxBox = 1,
              transformable_maxCapsule = 1, transformable_maxRectangle = 1, transformable_lineStrips3 = 1,
              transformable_spline3 = 1, camera = 1, forceField = 1, joint = 1, sprite3D = 1,
              particleSystem = 1, solidShader = 1, textureShader = 1;
unsigned char all = light & generalMesh & transformable_mesh & transformable_sphere &
                    transformable_materialLib & transformable_corneredUnitCube & transformable_maxBox &
                    transformable_maxCapsule & transformable_maxRectangle & transformable_lineStrips3 &
                    transformable_spline3 & camera & forceField & joint & sprite3D & particleSystem &
                    solidShader & textureShader;
} // namespace Fp
unsigned char allGeneral =
    bitmapLoader_qo & bitmapLoader_dds & bitmapLoader_tga & bezierSpline_float & linearSpline_float;
// Built from allGeneral and Fp::all, which must stay defined above it so that they are initialised
// first.
unsigned char all = allGeneral & effectMaterial & Fp::all & staticMesh & skeletalMesh & bezierSpline_float;
} // namespace ForceLink

} // namespace Qo
