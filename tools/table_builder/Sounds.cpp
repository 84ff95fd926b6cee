#include "table_builder/Sounds.h"

#include "writers/OggWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace tablebuilder {

namespace {

constexpr double pi = 3.14159265358979323846;

// A small generator of the recipe's own: the same seed, the same noise.
struct Noise {
    uint32_t state;
    float next() {
        state = state * 1664525u + 1013904223u;
        return float(double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
    }
};

double wave(const std::string& shape, double phase) {
    const double f = phase - std::floor(phase);
    if (shape == "square")
        return f < 0.5 ? 1 : -1;
    if (shape == "saw")
        return 2 * f - 1;
    if (shape == "triangle")
        return f < 0.5 ? 4 * f - 1 : 3 - 4 * f;
    return std::sin(2 * pi * f);
}

// A one-pole low-pass at the cutoff (0: none).
void lowPass(std::vector<float>& s, double cutoff, int rate) {
    if (cutoff <= 0)
        return;
    const double a = 1 - std::exp(-2 * pi * cutoff / rate);
    double y = 0;
    for (float& v : s) {
        y += a * (double(v) - y);
        v = float(y);
    }
}

// The note's frequency: "A4" is 440 Hz, "C#5", "Eb3"; "-" is a rest (0).
bool noteFrequency(const std::string& n, double& hz) {
    if (n == "-") {
        hz = 0;
        return true;
    }
    static const int steps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (n.size() < 2 || n[0] < 'A' || n[0] > 'G')
        return false;
    int semitone = steps[n[0] - 'A'];
    size_t i = 1;
    if (n[i] == '#')
        ++semitone, ++i;
    else if (n[i] == 'b')
        --semitone, ++i;
    if (i + 1 != n.size() || n[i] < '0' || n[i] > '8')
        return false;
    const int octave = n[i] - '0';
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

} // namespace

std::vector<float> synthesise(const Params& p, int& rate) {
    const std::string type = p.choice("type", {"noise", "tone", "notes"});
    rate = int(p.integer("rate", 22050, 8000, 48000));
    const double volume = p.number("volume", 0.8, 0, 1);
    const double cutoff = p.number("lowpass", 0, 0, 20000);
    const Noise seedBase{uint32_t(p.integer("seed", 1, 0, 0x7FFFFFFF))};
    std::vector<float> out;
    if (type == "noise" || type == "tone") {
        const double length = p.number("length", 0.3, 0.01, 30);
        const double attack = p.number("attack", 0.002, 0, 5);
        const double decay = p.number("decay", length / 4, 0.001, 30);
        const double frequency = type == "tone" ? p.number("frequency", 440, 20, 20000) : 0;
        const double sweepTo = type == "tone" ? p.number("sweep", frequency, 20, 20000) : 0;
        const std::string shape =
            type == "tone" ? p.choice("wave", {"sine", "square", "saw", "triangle"}, "sine") : "";
        const size_t n = size_t(length * rate);
        Noise noise = seedBase;
        double phase = 0;
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            const double envelope = (attack > 0 ? std::min(1.0, t / attack) : 1.0) * std::exp(-t / decay);
            double v;
            if (type == "noise") {
                v = noise.next();
            } else {
                const double f = frequency + (sweepTo - frequency) * (t / length);
                phase += f / rate;
                v = wave(shape, phase);
            }
            out.push_back(float(v * envelope));
        }
    } else {
        const double tempo = p.number("tempo", 120, 20, 400);
        const std::string shape = p.choice("wave", {"sine", "square", "saw", "triangle"}, "triangle");
        const double decay = p.number("decay", 0.25, 0.01, 10);
        const std::vector<std::string> notes = p.texts("notes");
        if (notes.empty())
            p.fail("notes",
                   "is missing (a list of \"NOTE BEATS\", such as \"C4 1\" or \"- 0.5\" for a rest)");
        const int repeat = int(p.integer("repeat", 1, 1, 64));
        for (int r = 0; r < repeat; ++r)
            for (const std::string& entry : notes) {
                const size_t space = entry.find(' ');
                double hz = 0, beats = 0;
                char* end = nullptr;
                if (space != std::string::npos)
                    beats = std::strtod(entry.c_str() + space + 1, &end);
                if (space == std::string::npos || !noteFrequency(entry.substr(0, space), hz) ||
                    end != entry.c_str() + entry.size() || !(beats > 0) || beats > 64)
                    p.fail("notes", "entries read \"NOTE BEATS\" (\"C4 1\", \"F#3 0.5\", \"- 2\"), not \"" +
                                        entry + "\"");
                const size_t n = size_t(beats * 60.0 / tempo * rate);
                double phase = 0;
                for (size_t i = 0; i < n; ++i) {
                    const double t = double(i) / rate;
                    phase += hz / rate;
                    const double release = std::min(1.0, double(n - i) / (0.005 * rate));
                    out.push_back(hz == 0 ? 0.0f
                                          : float(wave(shape, phase) * std::exp(-t / decay) *
                                                  std::min(1.0, t / 0.003) * release));
                }
            }
    }
    lowPass(out, cutoff, rate);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    const float gain = peak > 0 ? float(volume) / peak : 0.0f;
    for (float& v : out)
        v *= gain;
    p.finish();
    return out;
}

std::pair<std::string, std::vector<uint8_t>> makeSound(const SoundSpec& s, const std::string& folder) {
    if (!s.file.empty()) {
        std::ifstream in(fs::path(folder) / s.file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string ext = fs::path(s.file).extension().string();
        for (char& c : ext)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        const bool wav = ext == ".wav";
        const bool ok = wav ? bytes.size() > 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
                                  std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE")
                            : bytes.size() > 4 && std::equal(bytes.begin(), bytes.begin() + 4, "OggS");
        if (!ok)
            fail(s.where, s.file + " is not a " + (wav ? "WAV" : "Ogg") + " file");
        return {"sfx/" + s.name + (wav ? ".wav" : ".ogg"), bytes};
    }
    int rate = 22050;
    const std::vector<float> samples = synthesise(*s.recipe, rate);
    if (samples.empty())
        fail(s.where, "the recipe makes no sound");
    uint32_t serial = 2166136261u;
    for (char c : s.name)
        serial = (serial ^ uint8_t(c)) * 16777619u;
    std::vector<uint8_t> ogg = qotest::encodeOgg(1, rate, samples, 0.3f, int(serial & 0x7FFFFFFF));
    if (ogg.empty())
        fail(s.where, "the Ogg Vorbis encoder refuses the sound");
    return {"sfx/" + s.name + ".ogg", ogg};
}

} // namespace tablebuilder
