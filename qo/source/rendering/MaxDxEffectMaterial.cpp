/*
 * Loads, compares, clones and animates effect materials whose drawing operations all end in fatal
 * on this platform. Loading reads the effect source, techniques and typed parameters, then scans
 * the source for pass annotations that refer to parameters by name. Texture and node parameters
 * start as indices and become references in two later steps, resolveBitmapReferences and
 * resolveReferences, each of which marks what it has handled. Animation and the passes address
 * parameters by their position in the array, so that order must not change after loading.
 */
#include "Qo/MaxDxEffectMaterial.h"

#include <cstring>

#include "Qo/BitmapManager.h"
#include "Qo/Fatal.h"
#include "Qo/FileSystem.h"
#include "Qo/InputStream.h"
#include "Qo/Math.h"
#include "Qo/ModelMeta.h"
#include "Qo/Space.h"

namespace Qo {

namespace {

bool sameBytes(const DynamicArray<char>& a, const DynamicArray<char>& b) {
    // Lengths are compared first, and the empty case skips memcmp, which must not be given null
    // pointers even for zero bytes.
    return a.getCount() == b.getCount() &&
           (a.getCount() == 0 || std::memcmp(a.getItems(), b.getItems(), size_t(a.getCount())) == 0);
}

// One length byte, then the bytes.
bool readShortBytes(InputStream& stream, DynamicArray<char>& out) {
    const int length = stream.fread_u8();
    out.resize(length);
    if (length > 0)
        stream.fread(out.getItems(), length);
    return !stream.hasFailed();
}

// Tabs are not skipped, so they become part of a token. The line feed is left out because it ends
// an annotation.
bool isSpace(char c) {
    return c == ' ' || c == '\r';
}

} // namespace

Material* MaxDxEffectMaterial_creator::create(InputStream& stream, ModelMeta& meta) const {
    return new MaxDxEffectMaterial(stream, meta);
}

MaxDxEffectMaterial::MaxDxEffectMaterial(InputStream& stream, ModelMeta& meta) : Base(stream, meta) {
    // A stream that failed by itself is not reported a second time; this covers content that was
    // read in full but makes no sense, such as a bad annotation.
    if (!stream.hasFailed() && !load(stream, meta) && !stream.hasFailed())
        stream.reportCorrupt();
}

MaxDxEffectMaterial::~MaxDxEffectMaterial() {}

bool MaxDxEffectMaterial::load(InputStream& stream, ModelMeta& meta) {
    const int32_t length = stream.fread_s32();
    if (stream.hasFailed())
        return false;
    // A negative length means no source at all, while 0 means a source that is present but empty;
    // hasSource keeps the two apart.
    if (length >= 0) {
        if (!stream.holdsItems(uint32_t(length), 1))
            return false;
        hasSource = true;
        source.resize(length);
        if (length > 0)
            stream.fread(source.getItems(), length);
    }
    const uint32_t nTechniques = stream.fread_u32();
    // a technique holds at least its length byte, word and sixteen bytes
    if (stream.hasFailed() || !stream.holdsItems(nTechniques, 21))
        return false;
    techniques.resize(int(nTechniques));
    for (Technique& t : techniques) {
        if (!readShortBytes(stream, t.name))
            return false;
        t.word = stream.fread_u32();
        stream.fread(t.bytes, 16);
    }
    techniqueWord = stream.fread_u32();
    const uint32_t nParameters = stream.fread_u32();
    // The smallest parameter is 2 bytes: the length byte of an empty name and the type byte.
    if (stream.hasFailed() || !stream.holdsItems(nParameters, 2))
        return false;
    parameters.resize(int(nParameters));
    for (Parameter& p : parameters) {
        if (!readShortBytes(stream, p.name))
            return false;
        p.type = stream.fread_u8();
        // The type byte decides how many bytes follow, so a wrong case here would shift the
        // reading of all later parameters. Types under default, such as 3 or 5, have no value in
        // the stream.
        switch (p.type) {
        case 0:
            p.words[0] = stream.fread_u32();
            break;
        case 9:
        case 10:
        case 11:
            p.nodeIndex = stream.fread_s32();
            break;
        case 1:
            p.floats[0] = stream.fread_float();
            break;
        case 2:
            for (int i = 0; i < 4; ++i)
                p.floats[i] = stream.fread_float();
            break;
        case 7:
            p.flag = stream.fread_u8() != 0;
            break;
        case 8: {
            DynamicArray<char> file;
            if (!readShortBytes(stream, file))
                return false;
            // An empty file name leaves textureIndex at its initial value. Otherwise the model's
            // own path is tried first and the search path second; the slot number is turned into a
            // texture later, in resolveBitmapReferences.
            if (file.getCount() > 0) {
                const PureString bare(file.getItems(), file.getCount());
                const String path = meta.fullPath(bare);
                p.textureIndex = fileSystem && fileSystem->exists(path)
                                     ? bitmapRepository.addTexture(path, false)
                                     : bitmapRepository.addTexture_searchPath(bare, false);
            }
            break;
        }
        case 12:
            return false; // never in a file
        case 13:
        case 14:
            // Type 13 reads 13 - 11 = 2 words and type 14 reads 3.
            for (int i = 0; i < p.type - 11; ++i)
                p.words[i] = stream.fread_u32();
            break;
        default:
            break;
        }
        if (stream.hasFailed())
            return false;
    }
    // Comes last because the annotations look up parameter names and types.
    return readPassAnnotations();
}

// Compares exact bytes and returns the first match when names repeat, or -1 when there is none.
int MaxDxEffectMaterial::parameterIndex(const char* text, int length) const {
    for (int i = 0; i < parameters.getCount(); ++i) {
        const DynamicArray<char>& n = parameters[i].name;
        if (n.getCount() == length && (length == 0 || std::memcmp(n.getItems(), text, size_t(length)) == 0))
            return i;
    }
    return -1;
}

// Adds one pass per marker, in text order. For example, //QOPASS: blendFunction_add texture "skin"
// followed by a line feed gives a pass with blendMode 2 and textureParameter set to the index of
// the parameter skin. An unknown word or a missing quote fails the load; a source without markers
// gives no passes and succeeds.
bool MaxDxEffectMaterial::readPassAnnotations() {
    static constexpr char marker[] = "//QOPASS: ";
    static constexpr int markerLength = 10;
    const char* text = source.getItems();
    const int end = source.getCount();
    auto startsWith = [&](int at, const char* word) {
        const int n = int(std::strlen(word));
        return at + n <= end && std::memcmp(text + at, word, size_t(n)) == 0;
    };
    int at = 0;
    while (at + markerLength <= end) {
        // The scan moves one byte at a time, so a marker is found anywhere in the text and not
        // just at the start of a line.
        if (!startsWith(at, marker)) {
            ++at;
            continue;
        }
        at += markerLength;
        // The reference stays valid while the line is parsed, because passes grows only at the
        // next marker.
        PassAnnotation& pass = passes.add();
        bool anyToken = false;
        for (;;) {
            while (at < end && isSpace(text[at]))
                ++at;
            if (at >= end)
                return false; // the text ends before the line feed
            if (text[at] == '\n') {
                // A marker with nothing after it on its line is an error, not an empty pass.
                if (!anyToken)
                    return false;
                ++at;
                break;
            }
            int tokenEnd = at;
            while (tokenEnd < end && !isSpace(text[tokenEnd]) && text[tokenEnd] != '\n')
                ++tokenEnd;
            const PureString token(text + at, tokenEnd - at);
            at = tokenEnd;
            anyToken = true;
            if (token == "blendFunction_blend") {
                pass.blendMode = 1;
                continue;
            }
            if (token == "blendFunction_add") {
                pass.blendMode = 2;
                continue;
            }
            if (token == "depthTest_disabled") {
                pass.depthTest = 0;
                continue;
            }
            const bool colour = token == "color", colourAlpha = token == "colorAlpha",
                       texture = token == "texture";
            if (!colour && !colourAlpha && !texture)
                return false;
            // Skips spaces but not a line feed, so the quoted name must be on the same line as its
            // keyword.
            while (at < end && isSpace(text[at]))
                ++at;
            if (at >= end || text[at] != '"')
                return false; // no opening quote
            const int nameStart = ++at;
            // The name may contain spaces; a line feed before the closing quote is an error.
            while (at < end && text[at] != '"' && text[at] != '\n')
                ++at;
            if (at >= end || text[at] != '"')
                return false;
            const int found = parameterIndex(text + nameStart, at - nameStart);
            ++at;
            // The keywords differ in strictness. color must name an existing parameter. colorAlpha
            // may name a missing one, stored as -1, but one that exists must be of type 1, a
            // single float. texture accepts a missing name too and stores -1.
            if (colour) {
                if (found < 0)
                    return false;
                pass.colourParameter = found;
            } else if (colourAlpha) {
                if (found >= 0 && parameters[found].type != 1)
                    return false;
                pass.colourAlphaParameter = found;
            } else {
                pass.textureParameter = found;
            }
        }
    }
    return true;
}

// ---- material operations ----

Material* MaxDxEffectMaterial::clone() const {
    auto* copy = new MaxDxEffectMaterial;
    // copyTo_ brings over the Material fields, and the rest is copied here member by member, so a
    // new member has to be added to this list. Parameters keep their resolved marks, so a clone of
    // a resolved material is not resolved again.
    copyTo_(*copy);
    copy->source = source;
    copy->hasSource = hasSource;
    copy->techniques = techniques;
    copy->techniqueWord = techniqueWord;
    copy->parameters = parameters; // each resolved texture gains a reference
    copy->passes = passes;
    return copy;
}

// This and the drawing operations below exist to complete the Material interface; reaching one
// ends in fatal.
void MaxDxEffectMaterial::upload(GraphicsContext&, bool) {
    fatal("MaxDxEffectMaterial::upload: not available on this platform");
}
void MaxDxEffectMaterial::removeFrom(GraphicsContext&) {
    fatal("MaxDxEffectMaterial::removeFrom: not available on this platform");
}
uint32_t MaxDxEffectMaterial::sceneRenderPriority() const {
    fatal("MaxDxEffectMaterial::sceneRenderPriority: not available on this platform");
}
int MaxDxEffectMaterial::nPasses(GraphicsContext&) const {
    fatal("MaxDxEffectMaterial::nPasses: not available on this platform");
}
int MaxDxEffectMaterial::begin(GraphicsContext&, int) const {
    fatal("MaxDxEffectMaterial::begin: not available on this platform");
}
PassParameters_* MaxDxEffectMaterial::beginPass(GraphicsContext&, int) const {
    fatal("MaxDxEffectMaterial::beginPass: not available on this platform");
}
void MaxDxEffectMaterial::setPass(Graphics&, PassParameters_*, const float*, unsigned) const {
    fatal("MaxDxEffectMaterial::setPass: not available on this platform");
}

void MaxDxEffectMaterial::addTo(ModelMeta& meta) {
    Animatable::addTo(meta);
    Material::addTo(meta);
    for (const Parameter& p : parameters) {
        if (p.type != 8)
            continue;
        // Works before and after resolution: a resolved parameter gives the slot of its texture,
        // an unresolved one the slot stored at load. -1 means no texture was named.
        if (p.textureResolved) {
            if (p.texture && p.texture->repositoryIndex >= 0)
                meta.addTexture(p.texture->repositoryIndex);
        } else if (p.textureIndex != -1) {
            meta.addTexture(p.textureIndex);
        }
    }
}

void MaxDxEffectMaterial::resolveReferences(ModelMeta& meta) {
    for (Parameter& p : parameters) {
        if (p.type < 9 || p.type > 11 || p.nodeResolved)
            continue;
        // Marked before the checks, so each parameter is tried once and a bad index is reported
        // only once. The model's spaces must be loaded by then, since nodeIndex counts into them.
        p.nodeResolved = true;
        // -1 stands for no node and is not an error; other indices outside the list are reported.
        if (p.nodeIndex == -1)
            continue;
        if (p.nodeIndex < 0 || p.nodeIndex >= meta.spaces.getCount()) {
            meta.reportBadReference();
            continue;
        }
        p.node = meta.spaces[p.nodeIndex];
    }
}

void MaxDxEffectMaterial::resolveBitmapReferences() {
    for (Parameter& p : parameters) {
        if (p.type != 8 || p.textureResolved)
            continue;
        // Set even when the index is out of range, so a parameter without a usable texture is not
        // tried again.
        p.textureResolved = true;
        if (p.textureIndex >= 0 && p.textureIndex < bitmapRepository.nTextures())
            p.texture = bitmapRepository.texture(p.textureIndex);
    }
}

// Only the fields that the type uses are compared, since the others carry no meaning for it. Types
// without a case are equal once name and type agree.
bool MaxDxEffectMaterial::Parameter::operator==(const Parameter& o) const {
    if (!sameBytes(name, o.name) || type != o.type)
        return false;
    switch (type) {
    case 0:
        return words[0] == o.words[0];
    case 1:
        return floats[0] == o.floats[0];
    case 2:
        for (int i = 0; i < 4; ++i)
            if (floats[i] != o.floats[i])
                return false;
        return true;
    case 5:
        for (int i = 0; i < 16; ++i)
            if (floats[i] != o.floats[i])
                return false;
        return true;
    case 7:
        return flag == o.flag;
    case 8:
        // Resolved parameters compare by texture and unresolved ones by slot; a mixed pair is
        // unequal even if both mean the same texture. Nodes follow the same rule below.
        return textureResolved == o.textureResolved &&
               (textureResolved ? texture.get() == o.texture.get() : textureIndex == o.textureIndex);
    case 9:
    case 10:
    case 11:
        return nodeResolved == o.nodeResolved && (nodeResolved ? node == o.node : nodeIndex == o.nodeIndex);
    case 12:
        return wide == o.wide && words[0] == o.words[0];
    case 13:
        return words[0] == o.words[0] && words[1] == o.words[1];
    case 14:
        return words[0] == o.words[0] && words[1] == o.words[1] && words[2] == o.words[2];
    default:
        return true;
    }
}

// The passes need no comparison of their own, as they follow from the source and from the
// parameter names and types, which are compared.
bool MaxDxEffectMaterial::equals_(const Material& other) const {
    const auto* o = dynamic_cast<const MaxDxEffectMaterial*>(&other);
    if (!o || !equals__(other) || !sameBytes(source, o->source) || techniqueWord != o->techniqueWord ||
        parameters.getCount() != o->parameters.getCount())
        return false;
    for (int i = 0; i < parameters.getCount(); ++i)
        if (!(parameters[i] == o->parameters[i]))
            return false;
    return true;
}

// The index is a position in parameters; one that is out of range, or a parameter of another type,
// is ignored without a report.
void MaxDxEffectMaterial::animatableSet(int index, float value) {
    if (index >= 0 && index < parameters.getCount() && parameters[index].type == 1)
        parameters[index].floats[0] = value;
}

void MaxDxEffectMaterial::animatableSet(int index, const Point3_float& value) {
    if (index < 0 || index >= parameters.getCount())
        return;
    Parameter& p = parameters[index];
    // Types 2 and 5 hold 4 and 16 floats. Only the first three are replaced, so the fourth value
    // of a type 2 parameter keeps what was loaded.
    if (p.type != 2 && p.type != 5)
        return;
    p.floats[0] = value.x;
    p.floats[1] = value.y;
    p.floats[2] = value.z;
}

} // namespace Qo

QO_REGISTER_TYPE_DERIVED(0x5010, Qo::Material, Qo::MaxDxEffectMaterial, Qo::MaxDxEffectMaterial_creator)
