/*
 * Builds two logic scripts with the text writer and stores them as seeds, one with ordinary values
 * and one with extreme or mismatched ones. In each, the types are listed first, then the objects,
 * then the properties that join them by name.
 */
#include "corpus/Corpus.h"

#include "writers/LogicTextWriter.h"

#include <string>
#include <vector>

namespace {

// Logic scripts holding the physics descriptors: the demo table's kind (a table descriptor
// with four material slots, one sounding), every value at an edge, and a slice below the
// shortest accepted one.
void seeds(const std::string& directory) {
    using qotest::LogicTextWriter;
    std::vector<std::string> scripts;

    LogicTextWriter table;
    table.Types({"TablePyhicsDescriptor", "MaterialPhysicsDescriptor", "SampleBase"}).Name("Table");
    // The number is a position in the Types list above: 0 makes a table descriptor, 1 a material
    // and 2 a sample, so reordering the types changes what each object is.
    table.Object("t", 0, "table_physics")
        .Object("plastic", 1, "mat_plastic")
        .Object("rubber", 1, "mat_rubber");
    table.Object("glass", 1, "mat_glass").Object("ding", 2, "bumper_sound");
    // Quoted values are text, while bare words such as plastic name another object of the script.
    table.Property("t", "gravity", LogicTextWriter::Quote("gravity"))
        .Property("t", "Plastic", "plastic")
        .Property("t", "Rubber", "rubber")
        .Property("t", "Glass", "glass")
        .Property("t", "PhysicsSlice", "0.0012")
        .Property("t", "NSnappingIterations", "3")
        .Property("t", "NBluntIterations", "3")
        .Property("t", "NSeparationIterations", "3");
    table.Property("plastic", "RestitutionCoefficient", "0.3")
        .Property("plastic", "StaticFriction", "0.12")
        .Property("plastic", "KineticFriction", "0.1")
        .Property("rubber", "RestitutionCoefficient", "0.7");
    // One sample serves both as contact and as rolling sound, and equal minimum and maximum
    // velocities leave a range of zero width, which a reader must not divide by.
    table.Property("glass", "ContactSound_A", "ding")
        .Property("glass", "RollingSfx", "ding")
        .Property("glass", "SfxMinVelocity", "0.1")
        .Property("glass", "SfxMaxVelocity", "0.1")
        .Property("glass", "RollingSfxDecayCounter", "1e30");
    table.Property("ding", "sample", LogicTextWriter::Quote("bumper"));
    scripts.push_back(table.Text());

    LogicTextWriter edges;
    edges.Types({"TablePyhicsDescriptor", "MaterialPhysicsDescriptor"}).Name("Table");
    edges.Object("t", 0, "t").Object("m", 1, "m");
    // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give a harmless-looking 3. The
    // Plastic slot names the table itself, an object of the wrong type.
    edges.Property("t", "PhysicsSlice", "1e-9")
        .Property("t", "NSnappingIterations", "4294967299")
        .Property("t", "NBluntIterations", "-5")
        .Property("t", "SpecMat5", "m")
        .Property("t", "Plastic", "t");
    // Neither value is a usable coefficient: nan fails every ordered comparison, so a plain range
    // check can let it through, and -1 is below zero.
    edges.Property("m", "RestitutionCoefficient", "nan").Property("m", "KineticFriction", "-1");
    scripts.push_back(edges.Text());

    int index = 0;
    for (const std::string& script : scripts)
        qotest::writeSeed(directory, "seed" + std::to_string(index++),
                          std::vector<uint8_t>(script.begin(), script.end()));
}

qotest::CorpusGenerator generator("physics_descriptors", &seeds);

} // namespace
