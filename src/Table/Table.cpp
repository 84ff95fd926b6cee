#include "Table/Table.h"

int gameType = 0;

bool AppModel::loadableLoad(const Qo::PureString& name, Qo::InputStream& stream, Qo::LoadEvents* events) {
    return loadWithHeader(name, stream, loader, events);
}

Table::Table(TableInfo* info) : tableInfo(info) {}
Table::~Table() {}
void Table::addToLoadRepository(const Qo::PureString&, const Qo::PureString&) {}
ModelRepository& Table::addModelRepository(const Qo::PureString&) {
    return *(ModelRepository*)nullptr;
}
AnimationPlayer& Table::addAnimationPlayer(const Qo::PureString&) {
    return *(AnimationPlayer*)nullptr;
}
AnimationPlayer& Table::addBallAnimationPlayer(const Qo::PureString&, int) {
    return *(AnimationPlayer*)nullptr;
}
void Table::load(Qo::Fp::Space&, int, Qo::InputStream&) {}
bool Table::add(const Qo::PureString&, Physics::RigidBody&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::ProcessableRigidBody&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::ResponsiveRigidBody&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::Effector&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::Sensor&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::WireSensor&) {
    return false;
}
bool Table::add(const Qo::PureString&, Physics::PointMagnet&) {
    return false;
}
bool Table::add(const Qo::PureString&, Ball&) {
    return false;
}
bool Table::add(const Qo::PureString&, Light1&) {
    return false;
}
void Table::add(Bigyo&) {}
void Table::setGravity(const Qo::PureString&) {}
int Table::arcadeFxFlags() const {
    return 0;
}
bool Table::initialize() {
    return false;
}
void Table::upload() {}
void Table::postInitialize(bool) {}
void Table::cloneFromMasterTable() {}
void Table::removeFrom() {}
void Table::shutdown() {}
Physics::Collidable* Table::collidableOf(const Qo::Fp::Space& node) {
    return reinterpret_cast<Physics::Collidable*>(node.application[0]);
}
void Table::setCollidable(Qo::Fp::Space& node, Physics::Collidable* shape) {
    node.application[0] = reinterpret_cast<uintptr_t>(shape);
}
