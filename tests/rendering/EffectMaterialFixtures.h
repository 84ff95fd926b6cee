#pragma once

// Effect material fixtures: a hand-written GL ES effect (shared code valid in both stages, a
// block per function, a drawing pass and a restore pass) and a model around two materials of
// it: the shader-program and raw-data components, a material-library root (node 0) with a
// transformable "mover" (node 1) and a directional light "sun" (node 2).

#include "Qo/EffectMaterial.h"
#include "Qo/Model.h"
#include "Qo/TransformableKinds.h"

#include "support/ModelFixture.h"
#include "writers/EffectMaterialWriter.h"
#include "writers/ShaderProgramRecordWriter.h"

#include <string>
#include <vector>

namespace qotest {

// Draws pos (model space) through worldViewProjection, textured and tinted; blends.
inline const char* const quadEffect =
    "precision mediump float;\n"
    "uniform vec4 tint;\n"
    "uniform sampler2D baseMap;\n"
    "varying vec2 uv;\n"
    "// QOBEGIN mainVS\n"
    "attribute vec3 pos;\n"
    "attribute vec2 tex0;\n"
    "uniform mat4 worldViewProjection;\n"
    "void main() { uv = tex0; gl_Position = vec4(pos, 1.0) * worldViewProjection; }\n"
    "// QOEND\n"
    "// QOBEGIN mainFS\n"
    "void main() { gl_FragColor = texture2D(baseMap, uv) * tint; }\n"
    "// QOEND\n"
    "technique Quad {\n"
    "  pass P0 { VertexShader = compile vs_2_0 mainVS(); PixelShader = compile ps_2_0 "
    "mainFS();\n"
    "            BlendFunc = int2(SrcAlpha, OneMinusSrcAlpha); BlendEnable = true; "
    "DepthTestEnable = false; }\n"
    "  pass Restore { BlendEnable = false; DepthTestEnable = true; }\n"
    "}\n"
    "technique Surplus { pass S { BlendEnable = true; } }\n";

// Raw-data blobs of the fixture model.
enum : uint32_t { statesBlob = 0, sourceBlob = 1, otherStatesBlob = 2 };

inline EffectMaterialRecord quadMaterial(const std::string& name) {
    EffectMaterialRecord r;
    r.common.name = name;
    r.common.priority = 2;
    r.tag = 7;
    r.samplers = {{"baseMap", {{1, 3}}}};
    EffectTechniqueRecord t;
    t.name = "Quad";
    t.flags = 1; // the last pass restores
    t.passes = {{"P0", 0, 1, statesBlob}, {"Restore", 0, 1, otherStatesBlob}};
    r.techniques = {t};
    r.parameters = {floatsParameter("tint", 2, {1, 0.5f, 0.25f, 0.5f}),
                    {"baseMap", 8, {}},
                    floatsParameter("alpha", 1, {1}),
                    nodeParameter("moverAxis", 9, 1),
                    nodeParameter("sunColour", 10, 2),
                    scaledLightParameter("sunScaled", 2, 0)};
    r.effectSource = sourceBlob;
    return r;
}

inline ShaderRecordEntry programEntry(const std::string& code, const std::string& parameter) {
    ShaderRecordEntry e;
    e.code.assign(code.begin(), code.end());
    ShaderRecordParameter p;
    p.name = parameter;
    p.words = {1, 2, 3, 4, 5, 6};
    e.parameters = {p};
    return e;
}

inline ModelWriter quadModel(const std::vector<EffectMaterialRecord>& materials,
                             const std::string& source = quadEffect) {
    ModelWriter w;
    for (const EffectMaterialRecord& m : materials)
        w.materials.push_back(effectMaterialRecord(m));
    w.components.push_back(
        {shaderProgramsTypeId, writeShaderProgramRecord({programEntry("vertex bytes", "wvp"),
                                                         programEntry("fragment bytes", "tint")})});
    w.components.push_back(
        {rawCollectionTypeId,
         writeRawCollection({writeStatePairs({{4, 1}, {6, 0x03020303}}), Bytes(source.begin(), source.end()),
                             writeStatePairs({{4, 0}})})});
    std::vector<int32_t> library;
    for (size_t i = 0; i < materials.size(); ++i)
        library.push_back(int32_t(i));
    TransformableFields root;
    root.space.name = "root";
    TransformableFields mover;
    mover.space.name = "mover";
    mover.local[8] = 0; // Z axis (0, 1, 0)
    mover.local[9] = 1;
    mover.local[10] = 0;
    mover.local[12] = 3; // at (3, 4, 5)
    mover.local[13] = 4;
    mover.local[14] = 5;
    TransformableFields sun;
    sun.space.name = "sun";
    // Colours 0 to 2 (the second is used), then the intensity.
    const std::vector<float> light = {9, 9, 9, 9, 0.5f, 0.25f, 1, 9, 9, 9, 9, 9, 2};
    w.root = transformableNode(materialLibTypeId, root, writeMaterialLib(library),
                               {transformableNode(transformableTypeId, mover),
                                transformableNode(directionalLightTypeId, sun, writeFloats(light))});
    return w;
}

// The materials of a loaded fixture model, in library order.
inline std::vector<Qo::EffectMaterial*> materialsOf(const Qo::Fp::Model& model) {
    std::vector<Qo::EffectMaterial*> out;
    auto* lib = dynamic_cast<Qo::Fp::Transformable_MaterialLib*>(model.root);
    if (lib)
        for (const Qo::SharedPointer<Qo::Material>& m : lib->library.materials)
            out.push_back(dynamic_cast<Qo::EffectMaterial*>(m.get()));
    return out;
}

} // namespace qotest
