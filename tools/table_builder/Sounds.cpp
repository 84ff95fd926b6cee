/*
 * Makes the bytes of one package sound: a source file is checked by its first bytes and passed on,
 * a recipe is rendered to float samples and encoded. A recipe's settings go through voice() to the
 * generator its type names, and mix() calls voice() again for each of its voices, so mixes can
 * nest; the Context carries sample rate and tempo down. Levels inside a generator may pass 1,
 * because normalise() sets the peak afterwards.
 */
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
        // The upper 24 bits become a value from -1 up to just under 1; the low 8 are dropped,
        // since the low bits of such a generator repeat after short periods.
        return float(double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
    }
};

// Phase counts cycles, not radians: 2.25 reads the wave at 0.25, where the sine is 1 and the
// triangle 0. A shape not named here gives a sine.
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
    // The share of the gap to the input that each sample closes: 1000 Hz at rate 22050 gives about
    // 0.25. The exponential keeps it below 1 however high the cutoff is.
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
    // Exactly one character may remain, the octave digit 0 to 8; the length is tested first, so
    // "C#" fails before n[i] is looked at.
    if (i + 1 != n.size() || n[i] < '0' || n[i] > '8')
        return false;
    const int octave = n[i] - '0';
    // Semitones from A4, which is 9 above C4: "C4" gives -9 and about 261.6 Hz. "Cb4" has semitone
    // -1 and so lands on B3 without special care.
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

} // namespace

namespace {

// One-pole high-pass at the cutoff (0: none): what the low-pass takes away.
void highPass(std::vector<float>& s, double cutoff, int rate) {
    if (cutoff <= 0)
        return;
    // The same running average as in lowPass(), but y is subtracted from the sample, so slow
    // changes and a constant offset fade out.
    const double a = 1 - std::exp(-2 * pi * cutoff / rate);
    double y = 0;
    for (float& v : s) {
        y += a * (double(v) - y);
        v = float(double(v) - y);
    }
}

// The loudest sample becomes `peak` (a silent sound stays silent).
void normalise(std::vector<float>& s, double peak) {
    float top = 0;
    for (float v : s)
        top = std::max(top, std::fabs(v));
    const float gain = top > 0 ? float(peak) / top : 0.0f;
    for (float& v : s)
        v *= gain;
}

// A level that rises and falls `rate` times a second by `depth` (0: steady).
double tremolo(double rate, double depth, double t) {
    // Starts at full level and is lowest half a period later: depth 0.5 swings between 1 and 0.5,
    // depth 1 reaches silence.
    return rate > 0 ? 1 - depth * 0.5 * (1 - std::cos(2 * pi * rate * t)) : 1.0;
}

// "C4", "C4+E4+G4" (a chord) or "-" (a rest, no frequencies).
bool chordFrequencies(const std::string& text, std::vector<double>& hz) {
    hz.clear();
    // A rest succeeds with an empty list, which notes() plays as silence for its beats; false
    // means bad text.
    if (text == "-")
        return true;
    size_t from = 0;
    while (true) {
        const size_t plus = text.find('+', from);
        double one = 0;
        const std::string note =
            text.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
        // An empty part, as in "C4+", fails in noteFrequency() because it is too short; a rest
        // inside a chord is refused here.
        if (note == "-" || !noteFrequency(note, one))
            return false;
        hz.push_back(one);
        if (plus == std::string::npos)
            return true;
        from = plus + 1;
    }
}

// The drum kit of a "drums" voice: each hit a short synthesised sound.
void addDrum(std::vector<float>& out, size_t at, char kind, double level, int rate, Noise& noise) {
    const double seconds = kind == 'k' ? 0.35 : kind == 's' ? 0.25 : kind == 'o' ? 0.3 : 0.06;
    const size_t n = size_t(seconds * rate);
    // The buffer grows so that a hit near the end of the pattern rings out in full.
    if (out.size() < at + n)
        out.resize(at + n, 0.0f);
    double phase = 0, low = 0;
    const double a = 1 - std::exp(-2 * pi * 6000.0 / rate);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        if (kind == 'k') {
            // A falling sine with a click on top: the thump of a bass drum.
            const double f = 45 + 95 * std::exp(-t / 0.03);
            // The phase is summed step by step because the pitch falls from 140 towards 45 Hz; f *
            // t would give the wrong pitch while f changes.
            phase += f / rate;
            v = std::sin(2 * pi * phase) * std::exp(-t / 0.12) + 0.3 * noise.next() * std::exp(-t / 0.002);
        } else if (kind == 's') {
            // A tuned body under a burst of noise.
            phase += 185.0 / rate;
            v = 0.45 * std::sin(2 * pi * phase) * std::exp(-t / 0.05) +
                0.7 * noise.next() * std::exp(-t / 0.07);
        } else {
            // Hats: only the hiss above some 6 kHz, closed short, open longer.
            const double x = noise.next();
            low += a * (x - low);
            v = 0.5 * (x - low) * std::exp(-t / (kind == 'o' ? 0.09 : 0.015));
        }
        const double release = std::min(1.0, double(n - i) / (0.005 * rate));
        out[at + i] += float(v * level * release);
    }
}

// What a voice inherits from the sound around it. mix() changes its own copy, so a nested mix's
// tempo reaches its own voices and not its neighbours.
struct Context {
    int rate = 22050;
    double tempo = 120;
};

std::vector<float> voice(const Params& p, const Context& c);

std::vector<float> noiseOrTone(const Params& p, const std::string& type, const Context& c) {
    const double length = p.number("length", 0.3, 0.01, 60);
    const double attack = p.number("attack", 0.002, 0, 5);
    // The time in which the level falls to 1/e; the default leaves about 2 % (e to the -4) at the
    // end of the sound.
    const double decay = p.number("decay", length / 4, 0.001, 1000);
    const double frequency = type == "tone" ? p.number("frequency", 440, 20, 20000) : 0;
    const double sweepTo = type == "tone" ? p.number("sweep", frequency, 20, 20000) : 0;
    const std::string shape =
        type == "tone" ? p.choice("wave", {"sine", "square", "saw", "triangle"}, "sine") : "";
    const double vibrato = type == "tone" ? p.number("vibrato", 0, 0, 50) : 0;
    const double trem = p.number("tremolo", 0, 0, 100);
    // A short fade at the end, so that a cut-off sound does not click (0: none, for a loop).
    const double fade = p.number("release", 0.005, 0, 5);
    const double depth = p.number("depth", 0.5, 0, 1);
    Noise noise{uint32_t(p.integer("seed", 1, 0, 0x7FFFFFFF))};
    const size_t n = size_t(length * c.rate);
    std::vector<float> out;
    out.reserve(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / c.rate;
        const double release = fade > 0 ? std::min(1.0, double(n - i) / (fade * c.rate)) : 1.0;
        const double envelope = (attack > 0 ? std::min(1.0, t / attack) : 1.0) * std::exp(-t / decay) *
                                tremolo(trem, depth, t) * release;
        double v;
        if (type == "noise") {
            v = noise.next();
        } else {
            const double f = frequency + (sweepTo - frequency) * (t / length);
            // The glide is linear in Hz: from 440 to 880 it is at 660 halfway. Vibrato moves that
            // by up to 1 % either way; summing the phase keeps the wave from jumping.
            phase += f * (1 + 0.01 * std::sin(2 * pi * vibrato * t)) / c.rate;
            v = wave(shape, phase);
        }
        out.push_back(float(v * envelope));
    }
    return out;
}

// Plays the list entry after entry into one buffer. Each entry fills just its own beats, so a
// note's decay is cut there and does not ring into the next.
std::vector<float> notes(const Params& p, const Context& c) {
    const std::string shape = p.choice("wave", {"sine", "square", "saw", "triangle"}, "triangle");
    const double decay = p.number("decay", 0.25, 0.01, 10);
    const double attack = p.number("attack", 0.003, 0.001, 2);
    const double gate = p.number("gate", 1, 0.05, 1);
    // In cents, 1200 to the octave: 50 makes the second oscillator's frequency about 1.029 times
    // the first.
    const double detune = p.number("detune", 0, 0, 50);
    const double vibrato = p.number("vibrato", 0, 0, 20);
    const std::vector<std::string> list = p.texts("notes");
    if (list.empty())
        p.fail("notes", "is missing (a list of \"NOTE BEATS\", such as \"C4 1\" or \"- 0.5\" for a rest)");
    const int repeat = int(p.integer("repeat", 1, 1, 64));
    // A detuned second oscillator per note thickens it, as two reeds a little apart.
    const double spread = std::pow(2.0, detune / 1200.0);
    std::vector<float> out;
    for (int r = 0; r < repeat; ++r)
        for (const std::string& entry : list) {
            const size_t space = entry.find(' ');
            std::vector<double> hz;
            double beats = 0;
            char* end = nullptr;
            if (space != std::string::npos)
                beats = std::strtod(entry.c_str() + space + 1, &end);
            // strtod leaves end at the first character it cannot read, which must be the end of
            // the entry, so "C4 1x" is refused. !(beats > 0) also catches NaN.
            if (space == std::string::npos || !chordFrequencies(entry.substr(0, space), hz) ||
                end != entry.c_str() + entry.size() || !(beats > 0) || beats > 64)
                p.fail(
                    "notes",
                    "entries read \"NOTE BEATS\" (\"C4 1\", \"F#3 0.5\", \"C3+E3+G3 2\", \"- 2\"), not \"" +
                        entry + "\"");
            const size_t n = size_t(beats * 60.0 / c.tempo * c.rate);
            // The gate shortens the sounding part but not the entry, so the rhythm stays: one beat
            // at tempo 120 and rate 22050 is 11025 samples, of which gate 0.5 sounds 5512.
            const size_t sounding = std::max<size_t>(1, size_t(double(n) * gate));
            std::vector<double> phases(hz.size() * 2, 0.0);
            for (size_t i = 0; i < n; ++i) {
                const double t = double(i) / c.rate;
                double v = 0;
                if (i < sounding)
                    for (size_t k = 0; k < hz.size(); ++k) {
                        const double wobble = 1 + 0.004 * std::sin(2 * pi * vibrato * t);
                        phases[2 * k] += hz[k] * wobble / c.rate;
                        v += wave(shape, phases[2 * k]);
                        if (detune > 0) {
                            phases[2 * k + 1] += hz[k] * spread * wobble / c.rate;
                            v = v + wave(shape, phases[2 * k + 1]);
                        }
                    }
                // Reckoned in double because i passes sounding, where an unsigned difference would
                // wrap to a huge number; the negative result is clamped to 0 below.
                const double release = std::min(1.0, (double(sounding) - double(i)) / (0.005 * c.rate));
                const double env = std::exp(-t / decay) * std::min(1.0, t / attack) * std::max(0.0, release);
                // Only the second oscillator is averaged out; a chord's notes add up and may pass
                // 1 until normalise().
                out.push_back(float(v * env / (detune > 0 ? 2 : 1)));
            }
        }
    return out;
}

std::vector<float> drums(const Params& p, const Context& c) {
    const int steps = int(p.integer("steps", 4, 1, 8));
    const int repeat = int(p.integer("repeat", 1, 1, 64));
    // One generator serves all the hits, so successive snares differ, and the order of the hits
    // decides what each one draws.
    Noise noise{uint32_t(p.integer("seed", 1, 0, 0x7FFFFFFF))};
    static const std::pair<const char*, char> kit[] = {
        {"kick", 'k'}, {"snare", 's'}, {"hat", 'h'}, {"open", 'o'}};
    size_t longest = 0;
    std::vector<std::pair<std::string, char>> lines;
    for (const auto& [key, kind] : kit)
        if (p.has(key)) {
            const std::string line = p.text(key);
            if (line.empty() || line.find_first_not_of("xo.") != std::string::npos)
                p.fail(key, "is a pattern of steps: x a hit, o a soft one, . a rest (\"x...x...\")");
            lines.push_back({line, kind});
            longest = std::max(longest, line.size());
        }
    if (lines.empty())
        p.fail("kick", "or snare, hat or open is needed: a drum voice plays at least one pattern");
    const double step = 60.0 / c.tempo / steps;
    const size_t total = size_t(double(longest * size_t(repeat)) * step * c.rate);
    std::vector<float> out(total, 0.0f);
    for (int r = 0; r < repeat; ++r)
        for (size_t s = 0; s < longest; ++s)
            for (const auto& [line, kind] : lines) {
                // A shorter pattern starts over until the longest is through: "x." against 8 steps
                // plays four times. s restarts with each repeat, and the patterns with it.
                const char hit = line[s % line.size()];
                if (hit != '.')
                    addDrum(out, size_t((double(size_t(r) * longest + s)) * step * c.rate), kind,
                            hit == 'x' ? 1.0 : 0.45, c.rate, noise);
            }
    return out;
}

// A mix: voices (each a noise, tone, notes, drums or mix of its own) placed at their start,
// levelled by their gain and panned; a loop's tail wraps onto its start.
std::vector<float> mix(const Params& p, const Context& outer, bool& stereo) {
    Context c = outer;
    c.tempo = p.number("tempo", outer.tempo, 20, 400);
    stereo = p.flag("stereo", false);
    const bool loop = p.flag("loop", false);
    double length = 0;
    // When both are given, beats decide and length is not read: 16 beats at tempo 120 are 8
    // seconds. With neither, the buffer starts empty and grows with its voices.
    if (p.has("beats"))
        length = p.number("beats", 0, 0.25, 1024) * 60.0 / c.tempo;
    else if (p.has("length"))
        length = p.number("length", 0, 0.01, 120);
    else if (loop)
        p.fail("loop", "needs the loop's length (beats or length)");
    const Params voices = p.sub("voices");
    if (voices.keys().empty())
        p.fail("voices", "is missing (a struct of voices, such as bass = { type = notes ... })");
    std::vector<float> out(size_t(length * c.rate) * (stereo ? 2 : 1), 0.0f);
    for (const std::string& name : voices.keys()) {
        const Params v = voices.sub(name);
        const double gain = v.number("gain", 1, 0, 4);
        const double pan = stereo ? v.number("pan", 0, -1, 1) : 0;
        const size_t start = size_t(v.number("start", 0, 0, 120) * c.rate);
        std::vector<float> s = voice(v, c);
        v.finish();
        // The voice's peak becomes its gain, so gains compare alike whatever the voice's type,
        // filters or number of chord notes.
        normalise(s, gain);
        // Equal power (left² + right² = 2): a voice in the middle is as loud as one at a side,
        // and one at a side is silent on the other.
        const float left = float(std::sqrt(1 - pan)), right = float(std::sqrt(1 + pan));
        const size_t width = stereo ? 2 : 1;
        const size_t need = (start + s.size()) * width;
        // A loop keeps its length; otherwise a given length is only a minimum, and a voice that
        // runs longer extends it.
        if (!loop && out.size() < need)
            out.resize(need, 0.0f);
        for (size_t i = 0; i < s.size(); ++i) {
            size_t at = (start + i) * width;
            // In a stereo loop of 22050 frames, frame 22060 has index 44120 and lands at 20, which
            // is frame 10. The size is even in stereo, so left stays left.
            if (loop)
                at %= out.size();
            if (stereo) {
                out[at] += s[i] * left;
                out[at + 1] += s[i] * right;
            } else {
                out[at] += s[i];
            }
        }
    }
    return out;
}

std::vector<float> voice(const Params& p, const Context& c) {
    const std::string type = p.choice("type", {"noise", "tone", "notes", "drums", "mix"});
    std::vector<float> out;
    if (type == "noise" || type == "tone")
        out = noiseOrTone(p, type, c);
    else if (type == "notes")
        out = notes(p, c);
    else if (type == "drums")
        out = drums(p, c);
    else {
        bool stereo = false;
        out = mix(p, c, stereo);
        if (stereo)
            p.fail("stereo", "is for the whole sound only: a voice is mono");
    }
    // Both filters together leave a band. They run before the caller's normalise(), which makes up
    // for the level they take.
    lowPass(out, p.number("lowpass", 0, 0, 20000), c.rate);
    highPass(out, p.number("highpass", 0, 0, 20000), c.rate);
    return out;
}

} // namespace

std::vector<float> synthesise(const Params& p, int& rate, int& channels) {
    rate = int(p.integer("rate", 22050, 8000, 48000));
    Context c;
    c.rate = rate;
    const std::string type = p.choice("type", {"noise", "tone", "notes", "drums", "mix"});
    if (type == "notes" || type == "drums")
        c.tempo = p.number("tempo", 120, 20, 400);
    const double volume = p.number("volume", 0.8, 0, 1);
    std::vector<float> out;
    bool stereo = false;
    // A mix is called directly, not through voice(), which refuses stereo.
    if (type == "mix") {
        out = mix(p, c, stereo);
        lowPass(out, p.number("lowpass", 0, 0, 20000), rate);
        highPass(out, p.number("highpass", 0, 0, 20000), rate);
    } else {
        out = voice(p, c);
    }
    channels = stereo ? 2 : 1;
    normalise(out, volume);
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
        // The sizes are tested before bytes are compared. An extension other than .wav is taken as
        // Ogg and must begin with OggS; a file that could not be opened has no bytes and fails
        // here.
        const bool ok = wav ? bytes.size() > 12 && std::equal(bytes.begin(), bytes.begin() + 4, "RIFF") &&
                                  std::equal(bytes.begin() + 8, bytes.begin() + 12, "WAVE")
                            : bytes.size() > 4 && std::equal(bytes.begin(), bytes.begin() + 4, "OggS");
        if (!ok)
            fail(s.where, s.file + " is not a " + (wav ? "WAV" : "Ogg") + " file");
        return {"sfx/" + s.name + (wav ? ".wav" : ".ogg"), bytes};
    }
    int rate = 22050, channels = 1;
    const std::vector<float> samples = synthesise(*s.recipe, rate, channels);
    if (samples.empty())
        fail(s.where, "the recipe makes no sound");
    // An FNV-1a hash of the name gives the encoder's serial, so it is the same on each build; the
    // mask below keeps it non-negative as an int.
    uint32_t serial = 2166136261u;
    for (char c : s.name)
        serial = (serial ^ uint8_t(c)) * 16777619u;
    std::vector<uint8_t> ogg = qotest::encodeOgg(channels, rate, samples, 0.3f, int(serial & 0x7FFFFFFF));
    if (ogg.empty())
        fail(s.where, "the Ogg Vorbis encoder refuses the sound");
    return {"sfx/" + s.name + ".ogg", ogg};
}

} // namespace tablebuilder
