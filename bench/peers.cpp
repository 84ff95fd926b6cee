// The engine's hot paths side by side with the best libraries that compute the same thing,
// in one run on the same bytes: every compressed-stream mode against zlib's inflate and
// zstd, CRC-32 against zlib, SHA-256, MD5 and AES-128-CBC against OpenSSL's EVP. Each row
// first checks that both sides produce the same bytes, then reports both speeds and the
// ratio (project / peer; above 1 the project is faster).
//
// The payload is 16 MiB in 1 MiB entries, each a mix of text-like, random and zero stretches,
// as package entries are.
#include "PlatformLib/MD5.h"
#include "Qo/Aes.h"
#include "Qo/Hash.h"
#include "Qo/QozInputStream.h"
#include "writers/QozWriter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>
#include <zstd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using qotest::Bytes;

// Every entry is exactly this long. The output buffers, the length given to the decoders and the
// reported rates all rely on it, and as a multiple of 16 it leaves AES no partial block at the
// end.
constexpr size_t entrySize = 1 << 20;
constexpr int entryCount = 16;

// Built on the first call and shared from then on, so both sides of each comparison read the same
// bytes and the build stays out of the timed loops.
const std::vector<Bytes>& payload() {
    static const std::vector<Bytes> entries = [] {
        std::vector<Bytes> all;
        // Must divide entrySize: the piece count below is an integer division (1 MiB / 64 KiB =
        // 16), and a remainder would leave the entry short of entrySize.
        const size_t piece = 64 << 10;
        for (int e = 0; e < entryCount; ++e) {
            Bytes entry;
            for (size_t k = 0; k < entrySize / piece; ++k) {
                // The factor 64 keeps the seeds of different entries apart as long as an entry has
                // at most 64 pieces: entry 0 uses 1 to 16, entry 1 uses 65 to 80.
                uint32_t seed = uint32_t(e * 64 + int(k) + 1);
                // Of each four pieces the first two are repetitive, the third random and the
                // fourth zero, so an entry holds 512 KiB repetitive, 256 KiB random and 256 KiB
                // zero bytes.
                Bytes part = k % 4 == 2   ? qotest::randomBytes(piece, seed)
                             : k % 4 == 3 ? Bytes(piece, 0)
                                          : qotest::repetitiveBytes(piece, seed);
                entry.insert(entry.end(), part.begin(), part.end());
            }
            all.push_back(std::move(entry));
        }
        return all;
    }();
    return entries;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs project and peer in turn over the whole payload once per iteration and reports the
// speed of each (decimal MB/s of payload bytes) and their ratio.
void sideBySide(benchmark::State& state, const std::function<void()>& project,
                const std::function<void()>& peer) {
    double projectTime = 0;
    double peerTime = 0;
    for (auto _ : state) {
        // The two sides alternate within one iteration, so a change in machine speed during the
        // run falls on both rather than on one. t1 ends the first interval and starts the second.
        auto t0 = std::chrono::steady_clock::now();
        project();
        auto t1 = std::chrono::steady_clock::now();
        peer();
        auto t2 = std::chrono::steady_clock::now();
        projectTime += seconds(t1 - t0);
        peerTime += seconds(t2 - t1);
    }
    // Holds only if each callback covers the whole payload once per call. Ten iterations make
    // 167,772,160 bytes; at 0.1 s in total that is about 1678 MB/s.
    double bytes = double(state.iterations()) * double(entrySize) * entryCount;
    state.counters["project_MBps"] = bytes / projectTime / 1e6;
    state.counters["peer_MBps"] = bytes / peerTime / 1e6;
    // Both sides handle the same number of bytes, so the ratio of speeds is the inverse ratio of
    // times: 20 ms for the peer against 10 ms for the project gives 2.
    state.counters["ratio"] = peerTime / projectTime;
}

// ---- compressed stream against zlib and zstd ---------------------------------------------------

const std::vector<Bytes>& qozStreams(unsigned mode) {
    // Each mode is encoded once, although it is used against five peers and the benchmark library
    // may call the function several times per row. References into a std::map stay valid when
    // other modes are added later.
    static std::map<unsigned, std::vector<Bytes>> cache;
    auto found = cache.find(mode);
    if (found != cache.end())
        return found->second;
    std::vector<Bytes> streams;
    for (const Bytes& entry : payload()) {
        qotest::QozWriter writer(mode);
        writer.encode(entry);
        streams.push_back(writer.stream);
    }
    return cache[mode] = streams;
}

// Decodes one stream into out, which must already hold entrySize bytes; a short read returns
// false. The source ends with this call, so further use of qoz has to start with a new setStream,
// as the next call here does.
bool qozDecode(Qo::QozInputStream& qoz, const Bytes& stream, unsigned mode, Bytes& out) {
    Qo::MemoryInputStream source(stream.data(), int(stream.size()));
    qoz.setStream(source, int(entrySize), mode);
    return qoz.read(out.data(), int(entrySize)) == int(entrySize);
}

struct Peer {
    const char* name;
    bool zstd;
    int level;
};
// The second benchmark argument indexes this table, so a new row also needs its index in the
// ArgsProduct list of QozDecodeVsPeer.
const Peer peers[] = {{"zlib-1", false, 1},
                      {"zlib-6", false, 6},
                      {"zlib-9", false, 9},
                      {"zstd-1", true, 1},
                      {"zstd-3", true, 3}};

Bytes peerCompress(const Peer& peer, const Bytes& data) {
    if (peer.zstd) {
        // Sized for the worst case first, then cut to the number of bytes ZSTD_compress returns.
        Bytes out(ZSTD_compressBound(data.size()));
        out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), peer.level));
        return out;
    }
    // Raw deflate: the decode is measured without zlib's Adler-32 trailer check.
    z_stream z{};
    // Negative window bits select deflate data without header or trailer, here with a 32 KiB
    // window. PeerDecoder has to pass the same -15, or inflate would look for a zlib header.
    deflateInit2(&z, peer.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings made by deflateInit2, so it is asked for afterwards. With
    // that much room a single deflate call with Z_FINISH completes the stream.
    Bytes out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Holds one decompression context for a whole row, so that the timing covers decoding and not the
// allocation of contexts. The peer's zstd flag decides which of the two contexts is created, used
// and released.
class PeerDecoder {
public:
    explicit PeerDecoder(const Peer& peer) : m_peer(peer) {
        if (peer.zstd)
            m_zstd = ZSTD_createDCtx();
        else
            inflateInit2(&m_zlib, -15);
    }
    ~PeerDecoder() {
        if (m_peer.zstd)
            ZSTD_freeDCtx(m_zstd);
        else
            inflateEnd(&m_zlib);
    }
    // out must already have the exact decoded length: it is not resized, and any other decoded
    // size returns false.
    bool decode(const Bytes& packed, Bytes& out) {
        if (m_peer.zstd)
            return ZSTD_decompressDCtx(m_zstd, out.data(), out.size(), packed.data(), packed.size()) ==
                   out.size();
        // The previous entry left the state at the end of its stream. The reset keeps the
        // allocated memory and sets total_out back to 0, so the length check below counts this
        // entry alone.
        inflateReset(&m_zlib);
        m_zlib.next_in = const_cast<Bytef*>(packed.data());
        m_zlib.avail_in = uInt(packed.size());
        m_zlib.next_out = out.data();
        m_zlib.avail_out = uInt(out.size());
        return inflate(&m_zlib, Z_FINISH) == Z_STREAM_END && m_zlib.total_out == out.size();
    }

private:
    // A reference, so the Peer must outlive the decoder; the entries of the static peers table do.
    const Peer& m_peer;
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's default
    // allocator, and the input fields.
    z_stream m_zlib{};
    ZSTD_DCtx* m_zstd = nullptr;
};

void QozDecodeVsPeer(benchmark::State& state) {
    unsigned mode = unsigned(state.range(0));
    const Peer& peer = peers[state.range(1)];
    state.SetLabel("qoz mode " + std::to_string(mode) + " vs " + peer.name);
    const std::vector<Bytes>& streams = qozStreams(mode);
    std::vector<Bytes> packed;
    size_t qozBytes = 0;
    size_t peerBytes = 0;
    // The peer's streams are compressed here, before the timing, and both packed sizes are summed
    // for the counters at the end.
    for (int e = 0; e < entryCount; ++e) {
        packed.push_back(peerCompress(peer, payload()[size_t(e)]));
        qozBytes += streams[size_t(e)].size();
        peerBytes += packed.back().size();
    }
    Qo::QozInputStream qoz;
    PeerDecoder decoder(peer);
    Bytes out(entrySize);
    Bytes peerOut(entrySize);
    // Decodes everything once before the timing. Comparing out with the payload and peerOut with
    // out proves all three equal; the first mismatch ends the row without a time.
    for (int e = 0; e < entryCount; ++e) {
        if (!qozDecode(qoz, streams[size_t(e)], mode, out) || !decoder.decode(packed[size_t(e)], peerOut) ||
            out != payload()[size_t(e)] || peerOut != out) {
            state.SkipWithError("decoded bytes differ");
            return;
        }
    }
    sideBySide(
        state,
        [&] {
            // The results are ignored here because the same streams have just passed the check
            // above.
            for (const Bytes& s : streams)
                qozDecode(qoz, s, mode, out);
        },
        [&] {
            for (const Bytes& p : packed)
                decoder.decode(p, peerOut);
        });
    // Packed size as a fraction of the payload, lower being better: 4 MiB of streams for the 16
    // MiB payload gives 0.25.
    state.counters["project_packed"] = double(qozBytes) / double(entrySize * entryCount);
    state.counters["peer_packed"] = double(peerBytes) / double(entrySize * entryCount);
}
BENCHMARK(QozDecodeVsPeer)->ArgsProduct({{1, 2, 3, 4}, {0, 1, 2, 3, 4}})->Unit(benchmark::kMillisecond);

// ---- checksums and digests -----------------------------------------------------------------------

void Crc32VsZlib(benchmark::State& state) {
    for (const Bytes& entry : payload()) {
        // The unqualified crc32 is zlib's, whose starting value for a new checksum is 0.
        if (Qo::crc32(entry.data(), int(entry.size())) != crc32(0, entry.data(), uInt(entry.size()))) {
            state.SkipWithError("CRC-32 differs");
            return;
        }
    }
    // Gives the checksums a use, so the compiler can't drop the calls. Both sides XOR in equal
    // values, which cancel, so it is back at 0 after each iteration.
    uint32_t sink = 0;
    sideBySide(
        state,
        [&] {
            for (const Bytes& entry : payload())
                sink ^= Qo::crc32(entry.data(), int(entry.size()));
        },
        [&] {
            for (const Bytes& entry : payload())
                sink ^= uint32_t(crc32(0, entry.data(), uInt(entry.size())));
        });
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(Crc32VsZlib)->Unit(benchmark::kMillisecond);

// out must have room for the whole digest, 32 bytes for SHA-256 and 16 for MD5.
void evpDigest(const EVP_MD* md, const Bytes& data, unsigned char* out) {
    unsigned length = 0;
    EVP_Digest(data.data(), data.size(), out, &length, md, nullptr);
}

void Sha256VsOpenSsl(benchmark::State& state) {
    // getValue yields eight 32-bit words while EVP yields bytes, so each word is written out
    // highest byte first: 0x01020304 becomes 01 02 03 04, and byte 5 is words[1] >> 16. This is
    // timed too, but is tiny beside hashing 1 MiB.
    auto project = [](const Bytes& data, unsigned char digest[32]) {
        Qo::Sha256 sha;
        sha.add(data.data(), int(data.size()));
        uint32_t words[8];
        sha.getValue(words);
        for (int i = 0; i < 32; ++i)
            digest[i] = uint8_t(words[i / 4] >> (24 - 8 * (i % 4)));
    };
    for (const Bytes& entry : payload()) {
        unsigned char a[32];
        unsigned char b[32];
        project(entry, a);
        evpDigest(EVP_sha256(), entry, b);
        if (std::memcmp(a, b, 32) != 0) {
            state.SkipWithError("SHA-256 differs");
            return;
        }
    }
    unsigned char digest[32];
    sideBySide(
        state,
        [&] {
            for (const Bytes& entry : payload())
                project(entry, digest);
        },
        [&] {
            for (const Bytes& entry : payload())
                evpDigest(EVP_sha256(), entry, digest);
        });
    benchmark::DoNotOptimize(digest);
}
BENCHMARK(Sha256VsOpenSsl)->Unit(benchmark::kMillisecond);

void Md5VsOpenSsl(benchmark::State& state) {
    // One object serves all entries, in the check as in the timed loop, so the check also shows
    // that a digest doesn't depend on the entry hashed before it.
    PlatformLib::MD5 md5;
    for (const Bytes& entry : payload()) {
        unsigned char peer[16];
        md5.CalcDigest(reinterpret_cast<const char*>(entry.data()), int(entry.size()));
        evpDigest(EVP_md5(), entry, peer);
        if (std::memcmp(md5.GetDigest(), peer, 16) != 0) {
            state.SkipWithError("MD5 differs");
            return;
        }
    }
    unsigned char digest[16];
    sideBySide(
        state,
        [&] {
            for (const Bytes& entry : payload())
                md5.CalcDigest(reinterpret_cast<const char*>(entry.data()), int(entry.size()));
        },
        [&] {
            for (const Bytes& entry : payload())
                evpDigest(EVP_md5(), entry, digest);
        });
    benchmark::DoNotOptimize(digest);
}
BENCHMARK(Md5VsOpenSsl)->Unit(benchmark::kMillisecond);

// ---- AES-128-CBC ------------------------------------------------------------------------------------

const unsigned char aesKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                  0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

// The engine's convention: all-zero initialisation vector, whole blocks only, in place.
void evpCbc(bool encrypt, unsigned char* data, int length) {
    const unsigned char iv[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The context carries the chaining value, so a new one per call starts each entry as its own
    // chain. Its setup counts towards the peer's time.
    EVP_CipherInit_ex(ctx, EVP_aes_128_cbc(), nullptr, aesKey, iv, encrypt ? 1 : 0);
    // With padding on, decryption would hold back the last block until a final call. Without it,
    // and with whole blocks only, the update below delivers everything.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    int produced = 0;
    // Rounds down to whole blocks, 40 to 32 for example; a full entry stays at 1,048,576. Input
    // and output may be the same buffer because they start at the same address.
    EVP_CipherUpdate(ctx, data, &produced, data, length & ~15);
    EVP_CIPHER_CTX_free(ctx);
}

void AesCbcVsOpenSsl(benchmark::State& state) {
    bool encrypt = state.range(0) != 0;
    state.SetLabel(encrypt ? "encrypt" : "decrypt");
    // Each side works in place and so needs its own copy. For decryption the payload itself serves
    // as ciphertext: without padding, CBC decryption is defined for any whole blocks.
    std::vector<Bytes> mine = payload();
    std::vector<Bytes> theirs = payload();
    for (size_t e = 0; e < mine.size(); ++e) {
        if (encrypt)
            Qo::aes128CbcCrypt(mine[e].data(), int(mine[e].size()), aesKey);
        else
            Qo::aes128CbcDecrypt(mine[e].data(), int(mine[e].size()), aesKey);
        evpCbc(encrypt, theirs[e].data(), int(theirs[e].size()));
        if (mine[e] != theirs[e]) {
            state.SkipWithError("AES-128-CBC differs");
            return;
        }
    }
    // Each pass transforms the buffers again; the speed does not depend on their content.
    sideBySide(
        state,
        [&] {
            for (Bytes& entry : mine) {
                if (encrypt)
                    Qo::aes128CbcCrypt(entry.data(), int(entry.size()), aesKey);
                else
                    Qo::aes128CbcDecrypt(entry.data(), int(entry.size()), aesKey);
            }
        },
        [&] {
            for (Bytes& entry : theirs)
                evpCbc(encrypt, entry.data(), int(entry.size()));
        });
}
BENCHMARK(AesCbcVsOpenSsl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
