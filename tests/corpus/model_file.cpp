/*
 * Builds whole model files in memory and writes them as numbered seeds, from a bare model to one
 * crowded with emitters. Each block fills a ModelWriter with materials, components and a node
 * tree, and build() turns it into bytes that are collected in one list; the loop at the end writes
 * that list out. Records refer to each other by position, so the order of materials, components'
 * entries and nodes matters within a block. The transformable fields set up for the node kinds are
 * shared by several later blocks.
 */
#include "corpus/Corpus.h"
#include "support/ParticleFixtures.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/ModelWriter.h"
#include "writers/ShaderProgramRecordWriter.h"
#include "writers/UndrawnRecordsWriter.h"

#include <string>
#include <vector>

namespace {

using qotest::Bytes;
using qotest::ModelWriter;
using qotest::testNode;

void seeds(const std::string& directory) {
    // Position in this list becomes the seed's number, so a model added anywhere but at the end
    // renames the seeds after it.
    std::vector<Bytes> inputs;
    // a small tree with blocks, materials with an empty slot, blobs and a test component
    ModelWriter full;
    full.extension = true;
    full.extensionBlocks[0] = {1, 2, 3};
    // The empty record in the middle keeps its place, so "b" is material 2 and not 1.
    full.materials = {qotest::testMaterialRecord("a", 1), {}, qotest::testMaterialRecord("b", 513)};
    // The second blob of the collection has no bytes, which covers a zero length beside the
    // ordinary two-byte one.
    full.components = {{qotest::rawCollectionTypeId, qotest::writeRawCollection({{9, 9}, {}})},
                       qotest::testComponentRecord(7)};
    full.root = testNode("root", {testNode("A", {testNode("A1")}), testNode("B")});
    // Set only after the root is assigned, because that assignment replaces the whole node;
    // children[0] is "A", the child that has a child of its own.
    full.root.children[0].applicationData = {5, 5, 5, 5};
    full.root.applicationData = {6};
    inputs.push_back(full.build());
    // a material library node naming the materials
    ModelWriter library;
    library.materials = {qotest::testMaterialRecord("m")};
    library.root.typeId = qotest::testLibraryNodeTypeId;
    // The body is put together by hand: a 2, then two entries that both hold 0, the position of
    // the only material.
    qotest::putU32(library.root.body, 2);
    qotest::putS32(library.root.body, 0);
    qotest::putS32(library.root.body, 0);
    inputs.push_back(library.build());
    // the plainest model, and one whose block length runs past the data
    inputs.push_back(ModelWriter().build());
    ModelWriter longBlock;
    // Only the stated length changes. The node is given no application data, so a reader that
    // trusts the 1000 would leave the end of the file.
    longBlock.root.applicationLengthOverride = 1000;
    inputs.push_back(longBlock.build());
    // every transformable kind, a look-at constraint and the lights
    ModelWriter kinds;
    kinds.materials = {qotest::testMaterialRecord("m")};
    // These fields are used again by the mesh, effect and emitter models further down, so a change
    // here alters those seeds as well.
    qotest::TransformableFields fields;
    // Elements 12 to 14 of the matrix are the translation, so this moves a node by 2 along x.
    fields.local[12] = 2;
    // A copy, so that the constraint stays on the one node that gets it and does not spread to the
    // others built from the plain fields.
    qotest::TransformableFields looking = fields;
    looking.constraints = {qotest::lookAtRecord(1, 2)};
    const qotest::SplineSegment segment = {0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    kinds.root = qotest::transformableNode(
        qotest::transformableTypeId, fields, {},
        {qotest::transformableNode(qotest::transformableTypeId, looking),
         qotest::transformableNode(qotest::sphereTypeId, fields, qotest::writeFloats({1})),
         qotest::transformableNode(qotest::materialLibTypeId, fields, qotest::writeMaterialLib({0})),
         qotest::transformableNode(qotest::corneredUnitCubeTypeId, fields),
         qotest::transformableNode(qotest::maxBoxTypeId, fields, qotest::writeFloats({1, 2, 3})),
         qotest::transformableNode(qotest::maxCapsuleTypeId, fields, qotest::writeFloats({1, 2})),
         qotest::transformableNode(qotest::maxRectangleTypeId, fields, qotest::writeFloats({1, 2})),
         qotest::transformableNode(qotest::lineStripsTypeId, fields,
                                   qotest::writeLineStrips({{{{1, 2, 3}, {4, 5, 6}}, true, {}}})),
         qotest::transformableNode(qotest::splinesTypeId, fields,
                                   qotest::writeSplineList({qotest::bezierSplineRecord({segment}), {}})),
         qotest::transformableNode(qotest::directionalLightTypeId, fields,
                                   qotest::writeFloats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})),
         qotest::transformableNode(qotest::ambientLightTypeId, fields, qotest::writeFloats({1})),
         qotest::transformableNode(qotest::constantFieldTypeId, fields, qotest::writeFloats({0, -9.81f, 0})),
         qotest::transformableNode(qotest::quadraticFieldTypeId, fields, qotest::writeFloats({2})),
         qotest::transformableNode(qotest::exponentialFieldTypeId, fields, qotest::writeFloats({3, 0.5f}))});
    inputs.push_back(kinds.build());
    // a mesh collection with an empty entry, placements sharing and cloning meshes, and both
    // camera kinds
    ModelWriter meshes;
    meshes.materials = {qotest::testMaterialRecord("m"), qotest::testMaterialRecord("n", 2)};
    // The middle entry is empty but still counts: the placements below use meshes 0 and 2, and
    // dropping it would leave index 2 without a mesh.
    meshes.components = {qotest::meshCollectionRecord(
        {qotest::testMeshRecord({0, 0, 0, 1}, {{0, {{0, 0, 0, 1, 0, 0, 0, 1, 0}}}, {1, {}}}),
         {},
         qotest::testMeshRecord({1, 2, 3, 4}, {})})};
    // Scales by 2 and moves by (1, 1, 1); only "p" gets this matrix, while "r" places the same
    // mesh 0 without it.
    const float placed[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 1, 1, 1};
    meshes.root = qotest::transformable(
        "root", nullptr,
        {qotest::meshPlacement("p", 0, placed), qotest::meshPlacement("q", 2), qotest::meshPlacement("r", 0),
         qotest::transformableNode(qotest::orthoCameraTypeId, fields,
                                   qotest::writeFloats({-1, 1, -1, 1, 1, 10})),
         qotest::transformableNode(qotest::perspectiveCameraTypeId, fields,
                                   qotest::writeFloats({1, 1, 1, 100}))});
    inputs.push_back(meshes.build());
    // multi-stream meshes: a static one exported big-endian with culling nodes and two
    // streams, a skinned one on a skeleton whose joints are nodes
    ModelWriter skinned;
    skinned.materials = {qotest::testMaterialRecord("m")};
    qotest::SurfaceRecord rigid;
    rigid.platform = 1;
    qotest::SurfaceStream square;
    // 20 bytes per vertex: three floats (12), two half floats (4) and four single bytes (4). The
    // attribute offsets 0, 12 and 16 are the starts of these groups, so the layout, the stride and
    // the loop below must change together.
    square.stride = 20;
    square.attributes = {qotest::shortAttribute(0, 0), qotest::explicitAttribute(12, 6, 0xB08045),
                         qotest::shortAttribute(16, 5)};
    for (int v = 0; v < 4; ++v) {
        // The two bits of v choose the corner: 0 to 3 give (0,0), (1,0), (0,1) and (1,1), a unit
        // square in the plane z = 0.
        const float corner[3] = {float(v & 1), float(v >> 1), 0};
        for (float c : corner)
            qotest::putF32(square.data, c);
        // 0x3C00 is 1.0 as a half float.
        qotest::putHalf(square.data, 0x3C00);
        qotest::putHalf(square.data, 0);
        square.data.insert(square.data.end(), {255, 0, 0, 255});
    }
    // The vector takes copies of the stream, so its data has to be complete by this point. Both
    // streams hold the same vertices.
    rigid.streams = {square, square};
    // Two triangles that share the edge between corners 1 and 2.
    rigid.indices = {0, 1, 2, 2, 1, 3};
    // The first node covers all six indices; the other two cover three each, from 0 and from 3,
    // which is one triangle apiece. These ranges have to follow the index list above.
    rigid.cullingNodes = {
        {{0.5f, 0.5f, 0, 1}, 0, 6, 2}, {{0.5f, 0.5f, 0, 1}, 0, 3, 0}, {{0.5f, 0.5f, 0, 1}, 3, 3, 0}};
    qotest::SurfaceRecord skin;
    qotest::SurfaceStream weighted;
    // 36 bytes per vertex: seven floats (28) and then eight single bytes. The floats split at 12
    // into a position and four values that add up to 1, and the bytes split at 32 into two groups
    // of four.
    weighted.stride = 36;
    weighted.attributes = {qotest::shortAttribute(0, 0), qotest::shortAttribute(12, 7),
                           qotest::shortAttribute(28, 8), qotest::shortAttribute(32, 9)};
    for (int v = 0; v < 3; ++v) {
        for (float c : {float(v), 1.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f})
            qotest::putF32(weighted.data, c);
        weighted.data.insert(weighted.data.end(), {0, 1, 0, 0, 0, 0, 1, 0});
    }
    skin.streams = {weighted};
    skin.indices = {0, 1, 2};
    qotest::SkeletonJoint bone;
    // Moves the second joint by 1 along y, so that the two joints do not coincide.
    bone.local[13] = 1;
    skinned.components = {qotest::skeletonCollectionRecord({{qotest::SkeletonJoint(), bone}}),
                          qotest::meshCollectionRecord({qotest::staticMeshRecord({0.5f, 0.5f, 0, 1}, {rigid}),
                                                        qotest::skinnedMeshRecord(1, {0, 0, 0, 1}, {skin})})};
    // The last number of each joint node is the joint it stands for, 0 and 1, in the order of the
    // skeleton record. "j1" lies under "j0", and the placements take mesh 0, the static one, and
    // mesh 1, the skinned one.
    skinned.root =
        qotest::transformable("root", nullptr,
                              {qotest::jointNode("j0", 0, 0, {qotest::jointNode("j1", 0, 1)}),
                               qotest::meshPlacement("rigid", 0), qotest::meshPlacement("skin", 1)});
    inputs.push_back(skinned.build());
    // effect materials: program and state blocks, an effect source, node and light parameters
    ModelWriter effects;
    qotest::EffectMaterialRecord effect;
    effect.common.name = "fx";
    qotest::EffectTechniqueRecord technique;
    technique.name = "T";
    technique.flags = 1;
    technique.passes = {{"P", 0, 1, 0}, {"R", 0, 1, 0}};
    // The second technique is left at its defaults, with neither a name nor passes set here.
    effect.techniques = {technique, {}};
    effect.parameters = {qotest::floatsParameter("alpha", 1, {1}),
                         qotest::floatsParameter("c", 2, {1, 2, 3, 4}),
                         qotest::textureParameter("t", "t.qot"), qotest::nodeParameter("n", 9, 1),
                         qotest::scaledLightParameter("l", 2, 1)};
    // The position of the source text in the raw collection below, where entry 0 holds the state
    // pairs; reordering that collection means changing this number.
    effect.effectSource = 1;
    // The same record twice, so two materials refer to the same programs, state block and source.
    effects.materials = {qotest::effectMaterialRecord(effect), qotest::effectMaterialRecord(effect)};
    qotest::ShaderRecordEntry program;
    // Two arbitrary bytes stand in for program code, and both entries of the program record are
    // this same one.
    program.code = {'v', 's'};
    // The name after QOBEGIN is the function that the technique compiles, and T and P repeat the
    // names in the record above. The record's second pass, "R", has no counterpart in this text.
    const std::string source =
        "// QOBEGIN v\nvoid main() {}\n// QOEND\n"
        "technique T { pass P { VertexShader = compile vs_2_0 v(); BlendEnable = true; } }\n";
    effects.components = {
        {qotest::shaderProgramsTypeId, qotest::writeShaderProgramRecord({program, program})},
        {qotest::rawCollectionTypeId, qotest::writeRawCollection({qotest::writeStatePairs({{4, 1}}),
                                                                  Bytes(source.begin(), source.end())})}};
    effects.root = qotest::transformableNode(
        qotest::materialLibTypeId, fields, qotest::writeMaterialLib({0, 1}),
        {qotest::transformableNode(qotest::directionalLightTypeId, fields,
                                   qotest::writeFloats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}))});
    inputs.push_back(effects.build());
    // the kinds that load but are not drawn: a shader material with every fixed shader, the
    // modelling tool's effect material with annotation lines and every parameter type, and
    // a general mesh with morph and skin modifiers
    ModelWriter undrawn;
    qotest::FixedShaderData simple, solid, textured;
    solid.typeId = qotest::solidShaderTypeId;
    textured.typeId = qotest::textureShaderTypeId;
    textured.mode = 3;
    textured.texture = "t.qot";
    qotest::EffectMaterialData toolEffect;
    toolEffect.common.name = "fx";
    // The quoted names "tex", "tint" and "alpha" are parameters of the list below, so renaming one
    // there breaks its annotation. One line ends in CR LF and the other in LF alone, which covers
    // both line ends.
    toolEffect.source = "//QOPASS: texture \"tex\" blendFunction_add\r\n//QOPASS: color \"tint\" colorAlpha "
                        "\"alpha\" depthTest_disabled\n";
    toolEffect.techniques = {{"t", 1, {}}};
    toolEffect.parameters = {
        qotest::effectWords("w", 0, {1}),           qotest::effectFloat("alpha", 0.5f),
        qotest::effectFloat4("tint", {1, 0, 0, 1}), qotest::EffectParameterData{"m", 5, {}},
        qotest::EffectParameterData{"b", 7, {1}},   qotest::effectTexture("tex", "t.qot"),
        qotest::effectWords("n", 9, {0}),           qotest::effectWords("p", 13, {1, 2}),
        qotest::effectWords("q", 14, {1, 2, 3})};
    qotest::MaterialCommon shaderCommon;
    shaderCommon.name = "s";
    undrawn.materials = {
        qotest::shaderMaterialRecord(shaderCommon, true, false, {simple, {}, solid, textured}),
        qotest::maxDxEffectRecord(toolEffect)};
    qotest::GeneralSurfaceData general;
    // Picks the second material, the tool's effect material; the shader material is loaded without
    // a surface that uses it.
    general.material = 1;
    general.indexed = true;
    general.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    general.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Sizes follow from the three vertices: six values make two per vertex and nine make three per
    // vertex, while the set between them is empty.
    general.texCoordSets = {{0, {0, 0, 1, 0, 0, 1}}, {7, {}}, {2, {0, 0, 0, 1, 0, 0, 0, 1, 0}}};
    general.colours = {{1, 1, 1, 1}};
    general.triangles = {{0, 1, 2}};
    // The morph holds one vector per vertex in each of its two lists, so both need three entries.
    // In the skin, four weight and joint pairs serve three vertices, split at 1 and 3: pair 0
    // belongs to the first vertex, pairs 1 and 2 halve the second between joints 0 and 1, and pair
    // 3 belongs to the third. The weights of each vertex add up to 1.
    general.modifiers = {
        qotest::morphRecord({{0.5f, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}}}),
        {},
        qotest::skinRecord(0, {{1, 0}, {0.5f, 0}, {0.5f, 1}, {1, 1}}, 3, {1, 3})};
    qotest::SkeletonJoint moved;
    moved.local[12] = 1;
    undrawn.components = {qotest::skeletonCollectionRecord({{qotest::SkeletonJoint(), moved}}),
                          qotest::meshCollectionRecord({qotest::generalMeshRecord({0, 0, 0, 1}, {general})})};
    undrawn.root = qotest::transformable("root", nullptr, {qotest::meshPlacement("general", 0)});
    inputs.push_back(undrawn.build());
    // effect elements: an emitter warmed up under a force field, and a 3-D sprite
    ModelWriter effectNodes;
    effectNodes.materials = {qotest::testMaterialRecord("m")};
    qotest::EmitterRecord emitter;
    // Half a second in steps of an eighth makes four warm-up steps.
    emitter.prewarmTime = 0.5f;
    emitter.prewarmStep = 0.125f;
    // Equal start and end values keep these three channels constant.
    emitter.channels[0] = qotest::linearChannel(20, 20);
    emitter.channels[1] = qotest::linearChannel(2, 2);
    emitter.channels[2] = qotest::linearChannel(2, 2);
    // Nodes are counted with the root as 0, so 1 is the constant field, which must stay the first
    // child below.
    emitter.forceFields = {1};
    effectNodes.root = qotest::transformable(
        "root", nullptr,
        {qotest::transformableNode(qotest::constantFieldTypeId, fields, qotest::writeFloats({0, -1, 0})),
         qotest::transformableNode(qotest::emitterNodeTypeId, fields, qotest::writeEmitter(emitter)),
         qotest::transformableNode(qotest::spriteNodeTypeId, fields, qotest::writeSprite(0, 1, 2))});
    inputs.push_back(effectNodes.build());
    // A thousand emitters of the largest capacity: their records alone must not claim memory.
    inputs.push_back(qotest::crowdedEmitterModel(1000, 16384));
    int index = 0;
    for (const Bytes& input : inputs)
        qotest::writeSeed(directory, "seed" + std::to_string(index++), input);
}

qotest::CorpusGenerator generator("model_file", seeds);

} // namespace
