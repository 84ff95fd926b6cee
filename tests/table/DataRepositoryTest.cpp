/*
 * Tests a repository that hands out animations and model pools by path and queues what has to be
 * loaded. A test builds its own DataRepository and LoadRepository, so pending starts empty and its
 * indices show the order of the requests. Model pools are filled from bytes in memory through
 * loadModel instead of running the queue, then drained with getAnUnused to see when copies appear.
 */
#include "Table/DataRepository.h"

#include "TableFixtures.h"
#include "demo/DemoTable.h"

#include "Qo/EffectElement.h"

#include <set>

namespace {

using namespace tabletest;

class DataRepositoryTest : public qotest::ModelFixture {};

TEST_F(DataRepositoryTest, APathAddedTwiceGivesOneEntryQueuedOnce) {
    DataRepository data;
    Qo::LoadRepository loads;
    Qo::Fp::Animation& a = data.addAnimation(loads, Qo::PureString("t/kick.qoa"));
    Qo::Fp::Animation& b = data.addAnimation(loads, Qo::PureString("t/kick.qoa"));
    Qo::Fp::Animation& other = data.addAnimation(loads, Qo::PureString("t/kick.qoa2"));
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &other);
    EXPECT_EQ(a.name, Qo::PureString("t/kick.qoa"));
    // Three requests but two different paths: the repeated kick.qoa finds the first entry and is
    // not queued again, so pending holds a and other.
    ASSERT_EQ(loads.pending.getCount(), 2);
    EXPECT_EQ(loads.pending[0], &a);

    ModelRepository& m = data.addModelRepository(loads, Qo::PureString("t/ball.qom"));
    EXPECT_EQ(&data.addModelRepository(loads, Qo::PureString("t/ball.qom")), &m);
    EXPECT_EQ(data.getModelRepository(Qo::PureString("t/ball.qom")), &m);
    // The key is the whole path with its extension, so the shorter name finds nothing.
    EXPECT_EQ(data.getModelRepository(Qo::PureString("t/ball")), nullptr);
    ASSERT_EQ(loads.pending.getCount(), 3);
    EXPECT_EQ(loads.pending[2], m.models[0]);
    EXPECT_FALSE(m.models[0]->inUse);
}

TEST_F(DataRepositoryTest, UnusedModelsAreTheLoadedOneThenCopies) {
    DataRepository data;
    Qo::LoadRepository loads;
    ModelRepository& pool = data.addModelRepository(loads, Qo::PureString("ball.qom"));
    ASSERT_TRUE(qotest::loadModel(*pool.models[0], modelBytes({"ball", "shadow"})));
    RModel* first = pool.getAnUnused();
    RModel* second = pool.getAnUnused();
    RModel* third = pool.getAnUnused();
    // The first call hands out the loaded model itself. It is then in use, so the next two calls
    // have to append a copy each and the pool grows from 1 to 3.
    EXPECT_EQ(first, pool.models[0]);
    ASSERT_EQ(pool.models.getCount(), 3);
    EXPECT_EQ(second, pool.models[1]);
    EXPECT_EQ(third, pool.models[2]);
    for (RModel* model : {first, second, third}) {
        EXPECT_TRUE(model->inUse);
        ASSERT_EQ(model->nodes.getCount(), 3);
        EXPECT_NE(model->findSpaceByName(Qo::PureString("shadow")), nullptr);
    }
    EXPECT_NE(second->root, first->root);
}

TEST_F(DataRepositoryTest, EveryBallModelRunsItsOwnParticleEmitters) {
    // A ball's frame advances its model's emitters: shared ones would run once per ball, and
    // on two threads at once in split screen.
    DataRepository data;
    Qo::LoadRepository loads;
    ModelRepository& pool = data.addModelRepository(loads, Qo::PureString("ball.qom"));
    ASSERT_TRUE(qotest::loadModel(*pool.models[0], qotest::DemoTable::ballModel()));
    std::set<const void*> emitters;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        RModel* model = pool.getAnUnused();
        for (Qo::Fp::Space* node : model->nodes)
            if (auto* element = dynamic_cast<Qo::Fp::EffectElement_ParticleEmitter*>(node)) {
                ASSERT_NE(element->emitter(), nullptr);
                emitters.insert(element->emitter());
                ++count;
            }
    }
    EXPECT_EQ(count, 6);
    // The set drops repeated addresses: 3 models with 2 emitters each give 6 different ones, and a
    // shared emitter would make the set smaller than count.
    EXPECT_EQ(int(emitters.size()), count);
}

TEST_F(DataRepositoryTest, EntriesStayPutWhileMoreAreAdded) {
    DataRepository data;
    Qo::LoadRepository loads;
    for (int i = 0; i < 64; ++i)
        data.addAnimation(loads, Qo::PureString(std::to_string(i).c_str()));
    // The reference is held across 100 further additions; storage that moved its entries while
    // growing would leave it dangling.
    Qo::Fp::Animation& sixtyFifth = data.addAnimation(loads, Qo::PureString("64"));
    for (int i = 65; i < 165; ++i)
        data.addAnimation(loads, Qo::PureString(std::to_string(i).c_str()));
    EXPECT_EQ(&data.addAnimation(loads, Qo::PureString("64")), &sixtyFifth);
    EXPECT_EQ(sixtyFifth.name, Qo::PureString("64"));
    EXPECT_EQ(loads.pending.getCount(), 165);
}

} // namespace
