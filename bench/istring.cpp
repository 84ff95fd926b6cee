#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Qo/IString.h"

namespace {

// 10,000 interns of 1,000 distinct names: the common case is finding an existing node.
void Intern10k(benchmark::State& state) {
    std::vector<std::string> names;
    for (int i = 0; i < 1000; ++i)
        names.push_back("material/parameter_" + std::to_string(i));
    std::vector<Qo::IString> held(10000);
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            held[size_t(i)] = Qo::PureString(names[size_t(i % 1000)].c_str());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(Intern10k);

} // namespace
