// The table's saved state: node poses, the physics world, the animation players in stamp
// order, lamps, switchable textures, dot-matrix movies, the requested music, the
// picture-in-picture camera and the competition record.

#include "App/ShellSeams.h"
#include "Qo/Skeleton.h"
#include "Table/Table.h"
#include "Table/TableLog.h"
#include "Table/TableStateRecord.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"

// No section marker is written here, so loadState must read the parts in this same order, on a
// table with the same nodes, lamps and textures. New data belongs after the last part, behind a
// version check in loadState, because older saves simply end earlier.
void Table::saveState(Qo::OutputStream& out) {
    for (Qo::Fp::Space* node : tableModel.nodes) {
        if (!node->localMatrix) {
            // A node without a matrix still gets a record, with the identity as its pose, to keep
            // the reader in step. For a plain node of this kind loadState drops the pose and uses
            // just the visible flag.
            TableState::writeNodePose(out, Qo::Matrix_float::identity, node->visible);
            continue;
        }
        // With constraints still pending the matrix would be out of date, so it is calculated
        // before it is written.
        if (node->dirtyFlags & Qo::Fp::Space::dirtyConstraints) {
            node->dirtyFlags &= ~Qo::Fp::Space::dirtyConstraints;
            node->calculateMatrix();
        }
        TableState::writeNodePose(out, *node->localMatrix, node->visible);
    }

    physicsScene.saveState(out);

    // Players by ascending stamp, so that a load re-stamps them in the same order.
    const int playerCount = animationPlayers.getCount();
    Qo::DynamicArray<int32_t> order;
    for (int i = 0; i < playerCount; ++i)
        order.add(i);
    // An exchange sort of the indices. Players with a negative stamp gather at the front and are
    // skipped on writing: stamps 5, -1, 2 give the order 1, 2, 0, so the count is 2 and players 2
    // and 0 follow.
    for (int i = 0; i < playerCount; ++i)
        for (int j = i + 1; j < playerCount; ++j)
            if (animationPlayers[order[j]].player.timeStamp < animationPlayers[order[i]].player.timeStamp) {
                const int32_t swap = order[i];
                order[i] = order[j];
                order[j] = swap;
            }
    uint32_t stamped = 0;
    for (int i = 0; i < playerCount; ++i)
        if (animationPlayers[i].player.timeStamp >= 0)
            ++stamped;
    TableState::writeBe32(out, stamped);
    for (int i = 0; i < playerCount; ++i) {
        const AnimationPlayer& player = animationPlayers[order[i]].player;
        if (player.timeStamp < 0)
            continue;
        TableState::writeBe32(out, uint32_t(order[i]));
        player.saveState(out);
    }

    for (Processable* lamp : lamps)
        lamp->saveState(out);
    for (Bigyo* bigyo : switchableTextures)
        bigyo->saveState(out);
    dotMatrixDevice.saveState(out);

    // An empty name stands for no request; loadState then leaves requestedMusic as it finds it.
    if (requestedMusic == -1)
        TableState::writeShortName(out, Qo::PureString());
    else
        TableState::writeShortName(out, Seams::current.sound->waveName(requestedMusic));

    const uint8_t pipFlag = pipOn ? 1 : 0;
    out.writeSafe(&pipFlag, 1);
    TableState::writeShortName(out, pipCamera ? Qo::PureString(pipCamera->name) : Qo::PureString());

    // Without a handler eight zero bytes are written, the number that loadState skips when it has
    // none.
    if (competitionHandler)
        competitionHandler->save(out);
    else
        TableState::writeBe64(out, 0);
}

// Parts take effect as they are read, so a false return leaves the earlier ones applied. A save
// from before the picture-in-picture or competition data ends early and still counts as loaded.
bool Table::loadState(Qo::InputStream& in, int version) {
    resetEffects();

    for (Qo::Fp::Space* node : tableModel.nodes) {
        Qo::Matrix_float local;
        bool visible = false;
        TableState::readNodePose(in, local, visible);
        if (in.hasFailed())
            return false;
        // A joint's pose goes to its skeleton under the number 4 * jointIndex, so joint 3 sets 12.
        // Other nodes take the matrix directly and are marked dirty.
        if (auto* joint = dynamic_cast<Qo::Fp::Joint*>(node)) {
            if (joint->skeleton)
                joint->skeleton->animatableSet(4 * joint->jointIndex, local);
        } else if (node->localMatrix) {
            *node->localMatrix = local;
            node->setDirty_(Qo::Fp::Space::dirtyTransform);
        }
        if (node->visible != visible) {
            node->visible = visible;
            node->setDirty_(Qo::Fp::Space::dirtyVisibility);
        }
    }

    if (!physicsScene.loadState(in) || in.hasFailed())
        return false;

    const uint32_t count = in.fread_be_u32();
    const int playerCount = animationPlayers.getCount();
    // Checked before the players are reset, so a bad count leaves them as they were.
    if (in.hasFailed() || count > uint32_t(playerCount)) {
        log_table.log_(Qo::LogLevel_ERROR, "Table state: %n animation players saved, the table has %n",
                       int(count), playerCount);
        return false;
    }
    // Players absent from the save stay in their reset state; those in it load afterwards in file
    // order.
    for (int i = 0; i < playerCount; ++i)
        animationPlayers[i].player.reset();
    AnimationPlayer::resetTimeStamps();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = in.fread_be_u32();
        if (in.hasFailed() || index >= uint32_t(playerCount)) {
            log_table.log_(Qo::LogLevel_ERROR, "Table state: no animation player %n", int(index));
            return false;
        }
        animationPlayers[int(index)].player.loadState(in);
        if (in.hasFailed())
            return false;
    }

    for (Processable* lamp : lamps)
        lamp->loadState(in);
    for (Bigyo* bigyo : switchableTextures)
        bigyo->loadState(in);
    dotMatrixDevice.loadState(in);

    char name[TableState::maxNameLength + 1];
    int length = TableState::readShortName(in, name);
    if (in.hasFailed())
        return false;
    if (length > 0)
        requestedMusic = Seams::current.sound->findWave(Qo::PureString(name, length));

    if (!GLConstants::savedWith(version, GLConstants::tableStatePictureInPicture))
        return true;
    const uint8_t pipFlag = in.fread_u8();
    length = TableState::readShortName(in, name);
    if (in.hasFailed())
        return false;
    pipOn = pipFlag ? 1 : 0;
    // A camera name that setPipCamera refuses switches the picture off; an empty name leaves the
    // flag as read.
    if (length > 0 && !setPipCamera(Qo::PureString(name, length)))
        pipOn = 0;

    if (!GLConstants::savedWith(version, GLConstants::tableStateCompetition))
        return true;
    if (competitionHandler)
        competitionHandler->load(in);
    else
        in.fskip(8);
    return !in.hasFailed();
}
