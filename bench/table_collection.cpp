// The table collection's grid search: a searched Create over 64 tables (144 grid sizes, each
// with a full placement), without and with packs kept in one row; and the matrix rebuilt over
// 64 tables and 64 icons on the collection's test rig (layout, icons, pack frames, selection).

#include "KEL_GUI/Components/CollectionLayoutCreator.h"
#include "KEL_GUI/Components/TableCollectionComponent.h"

#include "gui/support/TouchFixtures.h"
#include "kelgui/support/CollectionRig.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void SearchedCreate(benchmark::State& state) {
    std::vector<cCollectionLayoutCreator::sTableInfo> tables(64);
    for (size_t i = 0; i < tables.size(); ++i) {
        tables[i].contextId = int(i);
        // every fourth table starts a pack of three when packs are asked for
        tables[i].packId = state.range(0) != 0 && i % 4 != 3 ? uint8_t(i / 4) : uint8_t(255);
    }
    cCollectionLayoutCreator creator;
    creator.m_UseDynamicMatrix = true;
    for (auto _ : state) {
        creator.Create(tables.data(), int(tables.size()), 0, 10.0f, 6.0f);
        benchmark::DoNotOptimize(creator.m_Columns);
    }
}
BENCHMARK(SearchedCreate)->Arg(0)->Arg(1);

class MatrixRig : public qotest::CollectionRig {
public:
    void TestBody() override {}

    void Run(benchmark::State& state) {
        SetUp();
        creator.m_UseDynamicMatrix = true;
        for (int id = 1; id <= 64; ++id)
            table(id, id % 4 == 0, id % 4 == 0 ? 255 : id / 4);
        makeMatrix(64);
        for (auto _ : state) {
            matrix->CreateMatrix();
            benchmark::DoNotOptimize(matrix->m_CellCount);
        }
        if (matrix->m_CellCount != 64)
            state.SkipWithError("the matrix does not hold 64 cells");
        TearDown();
    }
};

void CreateMatrix(benchmark::State& state) {
    MatrixRig rig;
    rig.Run(state);
}
BENCHMARK(CreateMatrix);

} // namespace
