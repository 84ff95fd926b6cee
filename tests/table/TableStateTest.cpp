/*
 * Saves and loads the state of whole tables and compares the records byte for byte. A played table
 * is set up from a generated model, run for some frames and saved; the record then goes into a
 * second table built from the same model, which must save the same bytes and go on in step with
 * the first. Other tests build records with the tests' own writer, to check older versions,
 * missing names and damaged data. Bytes do the comparing throughout, so a state that is not in the
 * record shows only when later frames drift apart.
 */
#include "Qo/Skeleton.h"
#include "Table/Lights.h"

#include "FrameTableFixture.h"
#include "support/RecordingOutputStream.h"
#include "writers/AnimationWriter.h"
#include "writers/TableStateWriter.h"

#include <memory>
#include <string>

namespace {

using namespace frametest;
using Bytes = std::vector<uint8_t>;

std::string bytesText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A table of the fixture with what a game registers: one ball, two animation players on
// "toy_arm" (clips "swing" and "back"), two lamps.
struct PlayedTable {
    TableInfo info;
    TestTable table{&info};
    Physics::Ball ball;
    std::unique_ptr<Qo::Fp::Animation> animation = std::make_unique<Qo::Fp::Animation>();
    Light1 lamps[2];

    explicit PlayedTable(const qotest::Bytes& model) {
        table.tableModel.loader = &table;
        Qo::MemoryInputStream stream(model.data(), int(model.size()));
        EXPECT_TRUE(table.tableModel.loadWithHeader(Qo::PureString("table.qom"), stream, &table, nullptr));
        table.defaultClipPlanes[0] = 0.1f;
        table.defaultClipPlanes[1] = 10;
        ball.inverseMass = 1;
        ball.position = ball.previousPosition = Qo::Point3_float(0, 0.1f, 0);
        EXPECT_TRUE(table.physicsScene.add(ball));

        qotest::AnimationWriter w;
        w.length = 2;
        w.speed = 1;
        w.clips = {{"swing", 0, 1}, {"back", 1, 2}};
        // Each key is a time, a translation and a rotation quaternion. x goes from 0 at time 0 to
        // 1 at time 2 without turning, so the two clips cover one half of the move each.
        w.nodes.push_back({0x200000, "toy_arm", 0,
                           qotest::floatKeysRecord(qotest::channel::translationRotation,
                                                   {{0, 0, 0, 0, 0, 0, 0, 1}, {2, 1, 0, 0, 0, 0, 0, 1}})});
        const qotest::Bytes bytes = w.build();
        Qo::MemoryInputStream animationStream(bytes.data(), int(bytes.size()));
        EXPECT_TRUE(animation->loadableLoad(Qo::PureString("toy.qoa"), animationStream, nullptr));
        // Both players share the one animation; their order here gives the indices 0 and 1 that
        // the saved records refer to.
        for (int i = 0; i < 2; ++i)
            table.animationPlayers.emplace(*animation, -1).player.initialize(table.tableModel);
        for (Light1& lamp : lamps) {
            lamp.riseRate = 4;
            lamp.fallRate = 2;
            table.lamps.add(&lamp);
        }
        table.setFixedCameraMode(Qo::PureString("camera"), true);
    }
    // The table's list holds pointers to the lamps, and the lamps, declared after the table, are
    // destroyed before it. Emptying the list first keeps it from pointing at dead lamps.
    ~PlayedTable() { table.lamps.removeAll(); }

    AnimationPlayer& player(int i) { return table.animationPlayers[i].player; }
    Bytes save() {
        qotest::RecordingOutputStream out;
        table.saveState(out);
        const std::string text = out.text();
        return Bytes(text.begin(), text.end());
    }
    // The version is passed beside the bytes, so a record built for an older version must be
    // loaded with that same number.
    bool load(const Bytes& record, int version = 38) {
        Qo::MemoryInputStream in(record.data(), int(record.size()));
        return table.loadState(in, version);
    }
    // Runs whole frames at a fixed step of 1/60, so two tables given the same number of frames get
    // the same time steps. What process reports in ran is handed on to postProcess.
    void frames(int n) {
        bool ran = false, stopped = false;
        for (int i = 0; i < n; ++i) {
            table.preProcess(1.0f / 60);
            table.process(1.0f / 60, false, ran, stopped);
            table.postProcess(ran, 1.0f / 60);
        }
    }
};

class TableState : public FrameTable {
protected:
    qotest::Bytes model = writer().build();

    // What the writer of the tests makes of a table's own pieces.
    qotest::TableStateWriter piecesOf(Table& t) {
        qotest::TableStateWriter w;
        for (Qo::Fp::Space* n : t.tableModel.nodes) {
            qotest::TableStateWriter::Pose pose;
            for (int i = 0; i < 16; ++i)
                pose.m[i] = n->localMatrix->m[i];
            pose.visible = n->visible;
            w.poses.push_back(pose);
        }
        qotest::RecordingOutputStream physics, movies;
        t.physicsScene.saveState(physics);
        t.dotMatrixDevice.saveState(movies);
        const std::string p = physics.text(), m = movies.text();
        w.physics.assign(p.begin(), p.end());
        w.movies.assign(m.begin(), m.end());
        return w;
    }
};

TEST_F(TableState, FreshTableRecordMatchesTheWriter) {
    PlayedTable played(model);
    const Bytes record = played.save();
    qotest::TableStateWriter w = piecesOf(played.table);
    for (const Light1& lamp : played.lamps) {
        const Bytes l = qotest::TableStateWriter::lampRecord(lamp.brightness);
        w.lamps.insert(w.lamps.end(), l.begin(), l.end());
    }
    EXPECT_EQ(record, w.build(38));
    // The root: identity and visible, three 1.0 cells.
    EXPECT_EQ(bytesText(Bytes(record.begin(), record.begin() + 14)),
              std::string("\x11\x11\x00\x00\x80\x3f\x00\x00\x80\x3f\x00\x00\x80\x3f", 14));
    // No player started: a count of 0; the default music: one zero byte; then no PiP and
    // the competition's 8 bytes.
    const size_t tail = 4 + 2 * 4 + w.movies.size() + 1 + 1 + 1 + 8;
    // The tail is counted back from the end: 4 bytes of player count, 4 per lamp, the movies, the
    // music, the PiP flag, an empty camera name and 8 competition bytes. Its first 4 bytes are
    // therefore the player count.
    EXPECT_EQ(bytesText(Bytes(record.end() - long(tail), record.begin() + long(record.size() - tail + 4))),
              std::string(4, '\0'));
    EXPECT_EQ(bytesText(Bytes(record.end() - 11, record.end())), std::string(11, '\0'));
}

TEST_F(TableState, PlayersAreSavedInStampOrderAndLoadedInIt) {
    PlayedTable played(model);
    // Player 1 starts first and gets the lower stamp, so stamp order is the reverse of index order
    // here. A save that went by index would lose which player started first.
    played.player(1).playClip(0);
    played.player(0).playClip(1);
    ASSERT_LT(played.player(1).timeStamp, played.player(0).timeStamp);
    const Bytes record = played.save();

    PlayedTable fresh(model);
    ASSERT_TRUE(fresh.load(record));
    EXPECT_TRUE(fresh.player(0).playing);
    EXPECT_TRUE(fresh.player(1).playing);
    EXPECT_LT(fresh.player(1).timeStamp, fresh.player(0).timeStamp);
    EXPECT_EQ(fresh.save(), record);
}

TEST_F(TableState, MidPlayRoundTripKeepsBytesAndReplaysBitForBit) {
    PlayedTable played(model);
    played.ball.velocity = Qo::Vector3_float(0.3f, 0, -0.8f);
    played.player(0).playClip(0);
    played.lamps[1].onValue = 1;
    played.table.changeMusic(1);
    played.table.physicsScene.random = Qo::FastRandom();
    ASSERT_TRUE(played.table.setPipCamera(Qo::PureString("cam_pip")));
    played.table.competitionHandler->lastBeaten = 4321;
    // Five frames put the save in the middle of the clip and of the ball's movement, where state
    // missing from the record would matter.
    played.frames(5);
    const Bytes record = played.save();

    PlayedTable fresh(model);
    ASSERT_TRUE(fresh.load(record));
    EXPECT_EQ(fresh.table.requestedMusic, 1);
    EXPECT_EQ(fresh.table.pipOn, 1);
    EXPECT_EQ(fresh.table.pipCamera, fresh.table.tableModel.findSpaceByName(Qo::PureString("cam_pip")));
    EXPECT_EQ(fresh.table.competitionHandler->lastBeaten, 4321);
    EXPECT_EQ(fresh.save(), record);
    // Equal bytes right after loading do not prove that everything was saved, so both tables run
    // on and are compared every 10 frames. ASSERT stops at the first round that differs.
    for (int i = 0; i < 4; ++i) {
        played.frames(10);
        fresh.frames(10);
        ASSERT_EQ(fresh.save(), played.save()) << i;
    }
    // Makes sure the ball has really moved, so that the rounds above did not just compare tables
    // at rest.
    EXPECT_NE(played.ball.position, Qo::Point3_float(0, 0.1f, 0));
}

TEST_F(TableState, OlderVersionsEndBeforeTheirMissingFields) {
    PlayedTable source(model);
    qotest::TableStateWriter w = piecesOf(source.table);
    for (int i = 0; i < 2; ++i) {
        const Bytes l = qotest::TableStateWriter::lampRecord(0.5f);
        w.lamps.insert(w.lamps.end(), l.begin(), l.end());
    }
    w.pipOn = 1;
    w.pipCamera = "cam_pip";
    w.competition = 99;

    PlayedTable v2(model);
    // A version 2 record ends before the PiP fields, so PiP stays off although the writer was
    // given a camera. The lamp check shows that the fields before the gate are still read.
    ASSERT_TRUE(v2.load(w.build(2), 2));
    EXPECT_EQ(v2.table.pipOn, 0);
    EXPECT_EQ(v2.lamps[1].brightness, 0.5f);
    PlayedTable v4(model);
    v4.table.competitionHandler->lastBeaten = 55;
    ASSERT_TRUE(v4.load(w.build(4), 4));
    EXPECT_EQ(v4.table.pipOn, 1);
    EXPECT_EQ(v4.table.competitionHandler->lastBeaten, 55) << "left as it was";
    PlayedTable v38(model);
    ASSERT_TRUE(v38.load(w.build(38)));
    EXPECT_EQ(v38.table.competitionHandler->lastBeaten, 99);
    // A camera name the model lacks leaves PiP off.
    w.pipCamera = "no_camera";
    PlayedTable unknown(model);
    ASSERT_TRUE(unknown.load(w.build(38)));
    EXPECT_EQ(unknown.table.pipOn, 0);
}

TEST_F(TableState, MusicNamesPosesAndJoints) {
    PlayedTable source(model);
    qotest::TableStateWriter w = piecesOf(source.table);
    // Two lamps of 4 zero bytes each, which is brightness 0.
    w.lamps.resize(8);
    int jointIndex = -1, hiddenIndex = -1;
    for (size_t i = 0; i < source.table.tableModel.nodes.getCount(); ++i) {
        const Qo::Fp::Space* n = source.table.tableModel.nodes[int(i)];
        if (n->name == "joint_1")
            jointIndex = int(i);
        if (n->name == "cam_centre")
            hiddenIndex = int(i);
    }
    ASSERT_GE(jointIndex, 0);
    w.poses[size_t(jointIndex)].m[12] = 1;
    w.poses[size_t(jointIndex)].m[13] = 2;
    w.poses[size_t(jointIndex)].m[14] = 3;
    w.poses[size_t(hiddenIndex)].visible = false;
    w.poses[size_t(hiddenIndex)].m[1] = 1e-9f; // written as absent, read as 0
    w.poses[size_t(hiddenIndex)].m[3] = 5;     // the fourth column is not saved

    struct Case {
        std::string music;
        int expected;
    } cases[] = {{"", 1}, {"music_a", 0}, {"no_such_music", -1}};
    for (const Case& c : cases) {
        PlayedTable loaded(model);
        // Music 1 is requested first, so the results 0 and -1 can only come from the name in the
        // record. A name the table does not know gives -1, yet the load succeeds.
        loaded.table.changeMusic(1);
        w.music = c.music;
        ASSERT_TRUE(loaded.load(w.build(38)));
        EXPECT_EQ(loaded.table.requestedMusic, c.expected) << c.music;
        const Qo::Fp::Space& joint = *loaded.table.tableModel.nodes[jointIndex];
        const auto& skeletonJoint = static_cast<const Qo::Fp::Joint&>(joint);
        // A joint's local matrix is kept in its skeleton, so the loaded pose has to arrive there;
        // the cells 12 to 14 of the record are its translation.
        const Qo::Matrix_float& m = skeletonJoint.skeleton->localMatrices[skeletonJoint.jointIndex].matrix;
        EXPECT_EQ(m.getTranslation(), Qo::Point3_float(1, 2, 3));
        const Qo::Fp::Space& hidden = *loaded.table.tableModel.nodes[hiddenIndex];
        EXPECT_FALSE(hidden.visible);
        EXPECT_EQ(hidden.localMatrix->m[1], 0);
        EXPECT_EQ(hidden.localMatrix->m[3], 0);
        EXPECT_EQ(hidden.localMatrix->m[15], 1);
    }
}

TEST_F(TableState, DamagedRecordsAreRefused) {
    PlayedTable played(model);
    played.player(1).playClip(0);
    played.table.changeMusic(1);
    ASSERT_TRUE(played.table.setPipCamera(Qo::PureString("cam_pip")));
    played.frames(2);
    const Bytes record = played.save();
    PlayedTable target(model);
    // Tries the record cut at each length from 0 to one byte short. One target takes all these and
    // then the whole record, so a refused load must not stop a later good one. Player, music and
    // PiP are set above so that cuts also fall inside those fields.
    for (size_t n = 0; n < record.size(); ++n)
        EXPECT_FALSE(target.load(Bytes(record.begin(), record.begin() + long(n)))) << n;
    EXPECT_TRUE(target.load(record));

    qotest::TableStateWriter w = piecesOf(played.table);
    w.lamps.resize(8);
    // The table has players 0 and 1 only, so index 5 must be refused. The same record with index 1
    // then loads, which shows that the index alone was the reason.
    w.players = {{5, qotest::TableStateWriter::playerRecord(true, -1, 0, 1, 0, 1, 0, 0, 0.5f)}};
    EXPECT_FALSE(target.load(w.build(38))); // index outside the players
    w.players[0].index = 1;
    EXPECT_TRUE(target.load(w.build(38)));
    w.overrideCount = true;
    w.countOverride = 3; // more than the table has
    EXPECT_FALSE(target.load(w.build(38)));
}

} // namespace
