// Package files: opening an entry of a package the manager keeps open (a lookup and a
// seek, no open(2)), reading consecutive small entries, and a lookup in a large directory.

#include "Qo/FileSystem.h"
#include "Qo/Qop.h"
#include "support/TestSupport.h"
#include "writers/PackageWriter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

qotest::PackageWriter largePackage(int entries) {
    qotest::PackageWriter w(3);
    for (int i = 0; i < entries; ++i)
        w.add(std::string("data/entries/file_").append(std::to_string(i)).append(".cfg"), std::to_string(i));
    return w;
}

void OpenEntryOfCachedPackage(benchmark::State& state) {
    qotest::TempDir dir;
    qotest::PackageWriter w = largePackage(200);
    w.write(dir.file("pkg.qop"));
    Qo::qopManager.setSize(16);
    Qo::FileSystem_General fs;
    fs.setNMaxOpenedFiles(16);
    fs.setRootPath((dir.path() + "/").c_str());
    const std::string name = "pkg.qop|data/entries/file_100.cfg";
    for (auto _ : state) {
        Qo::InputStream* s = fs.eopen(name.c_str());
        char c[3];
        benchmark::DoNotOptimize(s->read(c, 3));
        fs.close(*s);
    }
    fs.closeCached();
    Qo::qopManager.destroy();
}
BENCHMARK(OpenEntryOfCachedPackage);

// Ten small entries one after the other, as a loader reads a package's configuration files:
// each lies in the window the one before left, so no entry needs a system call.
void ConsecutiveSmallEntries(benchmark::State& state) {
    qotest::TempDir dir;
    qotest::PackageWriter w = largePackage(10);
    w.write(dir.file("pkg.qop"));
    Qo::qopManager.setSize(16);
    Qo::FileSystem_General fs;
    fs.setNMaxOpenedFiles(16);
    fs.setRootPath((dir.path() + "/").c_str());
    std::string names[10];
    for (int i = 0; i < 10; ++i)
        names[i] = std::string("pkg.qop|data/entries/file_").append(std::to_string(i)).append(".cfg");
    for (auto _ : state) {
        for (const std::string& name : names) {
            Qo::InputStream* s = fs.eopen(name.c_str());
            char c[4];
            benchmark::DoNotOptimize(s->read(c, 4));
            fs.close(*s);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10);
    fs.closeCached();
    Qo::qopManager.destroy();
}
BENCHMARK(ConsecutiveSmallEntries);

void LookupInLargeDirectory(benchmark::State& state) {
    qotest::Bytes bytes = largePackage(2000).build();
    Qo::MemoryInputStream stream(bytes.data(), int(bytes.size()));
    Qo::QopHeader header;
    header.read(stream);
    const std::string last = "data/entries/file_1999.cfg";
    const std::string middle = "data/entries/file_1000.cfg";
    Qo::QopHeader::Entry entry;
    for (auto _ : state) {
        benchmark::DoNotOptimize(header.findEntry(last.c_str(), entry));
        benchmark::DoNotOptimize(header.findEntry(middle.c_str(), entry));
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(LookupInLargeDirectory);

} // namespace
