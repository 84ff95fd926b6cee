#include "corpus/Corpus.h"
#include "writers/SplineWriter.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The target reads a command byte (modulo 6: spline, 1l name, 1ln name, 4ln name,
// little-endian sphere and box, big-endian matrix), then the record.
struct Records {
    Bytes bytes;
    Records& op(int command) {
        bytes.push_back(uint8_t(command));
        return *this;
    }
    Records& raw(const Bytes& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    Records& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // one length byte, then the text
    Records& u8l(const std::string& s) {
        bytes.push_back(uint8_t(s.size()));
        return text(s);
    }
    Records& text(const std::string& s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    Records& floats(const std::vector<float>& values, bool bigEndian) {
        for (float f : values) {
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(bits >> (8 * (bigEndian ? 3 - i : i))));
        }
        return *this;
    }
};

void seeds(const std::string& directory) {
    const qotest::SplineSegment ramp = {0, 1, 2, 3, 0, 0, 1, 1, 5, 4, 3, 2};
    const qotest::SplineSegment loop = {3, 2, 1, 0, 1, 1, 0, 0, 2, 2, 2, 2};
    std::vector<Records> inputs(7);
    // a model's records: a spline, names in the three length forms (with both nulls)
    Records& model = inputs[0];
    model.op(0).raw(qotest::writeBezierSpline({ramp, loop}));
    model.op(1).u8l("hinge");
    model.op(2).raw({255});
    model.op(2).u8l("ramp");
    model.op(3).u32(12).text("flipper_left");
    model.op(3).u32(0xFFFFFFFFu);
    // bounds and a matrix
    Records& shapes = inputs[1];
    shapes.op(4).floats({1, 2, 3, 4.5f}, false).floats({-1, -2, -3, 1, 2, 3}, false);
    shapes.op(5).floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}, true);
    // splines: none, a count beyond the data, one cut inside its segment
    inputs[2].op(0).raw(qotest::writeBezierSpline({}));
    inputs[3].op(0).raw(qotest::writeBezierSpline({ramp}, 0x10000000));
    Bytes cut = qotest::writeBezierSpline({ramp});
    cut.resize(cut.size() - 6);
    inputs[4].op(0).raw(cut);
    // names whose length runs past the data
    inputs[5].op(3).u32(0x7FFFFFF0u).text("abc");
    inputs[6].op(1).raw({200}).text("short");
    int index = 0;
    for (const Records& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input.bytes);
}

qotest::CorpusGenerator generator("model_records", seeds);

} // namespace
