// Configuration text is read into views without copying; parsing should stay linear in the
// text. The envelope of saved files costs one SHA-256 and one AES pass over the payload.

#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/DataBuffer.h"
#include "PlatformLib/Key128Bit.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Builds configuration text of a chosen length and times its parsing, then times a payload going
// through encryption and back. Each generated section has single values, a repeated key and a
// bracketed list, so one parse meets several shapes of input. Inputs and key are made once,
// outside the timed loops.
static std::string configText(int sections) {
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text += "section" + std::to_string(i) + ":Type = {\n";
        text += "\tname = \"entry number " + std::to_string(i) + "\"\n";
        text += "\tvalue = \"" + std::to_string(i * 7) + "\"\n";
        text += "\tItem = \"a\"\n\tItem = \"b\"\n\tItem = \"c\"\n";
        text += "\tlist = [\n\t\t\"x\"\n\t\t\"y\"\n\t]\n}\n";
    }
    return text;
}

static void BM_ConfigFileParse(benchmark::State& state) {
    std::string text = configText((int)state.range(0));
    for (auto _ : state) {
        // The reader is attached to the bytes of text, which must stay alive and unchanged while
        // reader and file are in use.
        PlatformLib::ReadBuffer reader = PlatformLib::ReadBuffer::Attach(text.data(), (int)text.size());
        PlatformLib::ConfigFile file;
        file.Parse(reader, PlatformLib::ConfigFormatDefault);
        benchmark::DoNotOptimize(file.GetNodeCount());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)text.size());
}
// With 100 times as many sections in the second run, a steady byte rate means linear parsing.
BENCHMARK(BM_ConfigFileParse)->Arg(10)->Arg(1000);

static void BM_EnvelopeRoundTrip(benchmark::State& state) {
    std::vector<char> payload((size_t)state.range(0), 'p');
    PlatformLib::Key128Bit key(Qo::PureString("000102030405060708090A0B0C0D0E0F"));
    for (auto _ : state) {
        PlatformLib::RCOReference<PlatformLib::DataBuffer> envelope =
            PlatformLib::DataBuffer::Encrypt(payload.data(), (int)payload.size(), key);
        benchmark::DoNotOptimize(PlatformLib::DataBuffer::Decrypt(envelope, key).Get());
    }
    // The payload is counted once per pass, though it is both encrypted and decrypted.
    state.SetBytesProcessed(state.iterations() * (int64_t)payload.size());
}
BENCHMARK(BM_EnvelopeRoundTrip)->Arg(64)->Arg(65536);
