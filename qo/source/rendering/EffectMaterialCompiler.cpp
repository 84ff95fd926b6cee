/*
 * Turns effect source text into samplers, techniques and shared shader code for the GL ES target,
 * and caches each result by a hash of the source. The caching parse looks a source up under the
 * mutex and, on a miss, runs compile, which lets CppTree settle the target macros and then hands
 * the remaining text to the language parser. That parser consumes its text token by token through
 * parseSampler, parseTechnique and parsePass, which store render states as id/value pairs. The
 * parsing helpers share one cursor and one TextFileMessages, so whatever moves the cursor over a
 * newline must also count it. The first error ends the compile, and the failure is cached too.
 */
#include "Qo/EffectMaterialCompiler.h"

#include <cstring>

#include "Qo/CppTree.h"
#include "Qo/Hash.h"
#include "Qo/TypeRegistry.h"

namespace Qo {

EffectMaterialCompiler effectMaterialCompiler;

namespace {

// The start-up step is registered but empty; the exit step frees the cache.
struct RegisterEffectMaterialCompiler {
    // Runs during static initialisation, through the global declared with the struct. The compiler
    // object is defined earlier in the same file, so it is constructed before its address is
    // registered here.
    RegisterEffectMaterialCompiler() {
        addAtStart(wrapper_initialize<EffectMaterialCompiler>, &effectMaterialCompiler, 200);
        addAtExit(wrapper_shutdown<EffectMaterialCompiler>, &effectMaterialCompiler, 200);
    }
} registerEffectMaterialCompiler;

typedef EffectMaterial::Sampler Sampler;
typedef EffectMaterial::Technique Technique;
typedef EffectMaterial::Pass Pass;
typedef EffectMaterial::StatePair StatePair;

// ---- tokens -------------------------------------------------------------------------------

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void nextLine(TextFileMessages& messages) {
    // Adding as unsigned avoids signed overflow, which is undefined: a #line directive can set the
    // line to any 32-bit value, 2147483647 included.
    messages.line = int(unsigned(messages.line) + 1u);
}

// For stretches that are skipped with one advance rather than through skipWhite, which would have
// counted their newlines.
void countLines(const PureString& text, TextFileMessages& messages) {
    for (int i = 0; i < text.getLength(); ++i)
        if (text[i] == '\n')
            nextLine(messages);
}

void skipWhite(ConstString& text, TextFileMessages& messages) {
    while (!text.isEmpty() && isWhite(text[0])) {
        if (text[0] == '\n')
            nextLine(messages);
        text.advance(1);
    }
}

// The next run of bytes other than white space; false at the end of the text.
bool nextToken(ConstString& text, TextFileMessages& messages, ConstString& token) {
    skipWhite(text, messages);
    int n = 0;
    while (n < text.getLength() && !isWhite(text[n]))
        ++n;
    token = text.subString(0, n);
    text.advance(n);
    return n > 0;
}

bool is(const PureString& token, const char* word) {
    return token.compareIgnoreCase(word) == 0;
}

bool endsWith(const PureString& token, char c) {
    return token.getLength() > 0 && token[token.getLength() - 1] == c;
}

// The token must have at least n characters; callers check its ending first.
ConstString withoutLast(const PureString& token, int n) {
    return token.subString(0, token.getLength() - n);
}

int indexOf(const PureString& s, char c) {
    for (int i = 0; i < s.getLength(); ++i)
        if (s[i] == c)
            return i;
    return -1;
}

uint32_t floatBits(float value) {
    // Copying the bytes is the defined way to read a float's representation; 0.5f gives
    // 0x3F000000.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Returns false in every case, so a parser can report and leave in one statement.
bool fail(TextFileMessages& messages, const char* message) {
    messages.add(message);
    return false;
}

bool fail(TextFileMessages& messages, const char* templ, const PureString& value) {
    String message;
    message.format(templ, value);
    messages.add(message);
    return false;
}

// ---- state tables -------------------------------------------------------------------------

enum ValueKind { Value_Integer, Value_Float, Value_Named };

// One row of a name table. Names are matched without regard to case by findNamed, so the order of
// rows matters only if a name occurs twice.
struct NamedValue {
    const char* name;
    int value;
};

// Describes one state name: the id to store and how to read its value. The values and valueCount
// fields are used for Value_Named alone; the other kinds carry nullptr and 0.
struct StateDef {
    const char* name;
    int id; // 0 or less: not a state pair of its own
    ValueKind kind;
    const NamedValue* values;
    int valueCount;
};

// Takes the array by reference, so the length comes from its type at compile time and passing a
// mere pointer does not compile.
template <int N> constexpr int countOf(const NamedValue (&)[N]) {
    return N;
}

const NamedValue addressModes[] = {
    {"Wrap", 1},
    {"Mirror", 2},
    {"Clamp", 3},
    {"Border", 4},
    {"MirrorOnce", 5},
    {"BorderHalf", 6},
    {"MirrorOnceBorderHalf", 7},
    {"MirrorOnceBorder", 8},
};
const NamedValue filters[] = {{"None", 1}, {"Point", 2}, {"Linear", 3}, {"Anisotropic", 4}};

// Each id here is positive, which lets parseSampler store the pair directly without the special
// cases parsePass has.
const StateDef samplerStates[] = {
    {"AddressU", 1, Value_Named, addressModes, countOf(addressModes)},
    {"AddressV", 2, Value_Named, addressModes, countOf(addressModes)},
    {"AddressW", 3, Value_Named, addressModes, countOf(addressModes)},
    {"MagFilter", 4, Value_Named, filters, countOf(filters)},
    {"MinFilter", 5, Value_Named, filters, countOf(filters)},
    {"MipFilter", 6, Value_Named, filters, countOf(filters)},
    {"MipMapLodBias", 7, Value_Float, nullptr, 0},
    {"MaxMipLevel", 8, Value_Integer, nullptr, 0},
    {"MaxAnisotropy", 9, Value_Integer, nullptr, 0},
};

// Negative so that they can't collide with ids that are stored as they are. parsePass translates
// each of them into one or more real pairs, or holds it back until the pass ends.
enum { State_QoBlend = -1, State_QoAlphaRef = -2, State_QoAlphaFunc = -3 };

const NamedValue booleans[] = {{"false", 0}, {"true", 1}};
const NamedValue blendModes[] = {{"none", 0}, {"blend", 1},  {"add", 2}, {"sub", 3},
                                 {"mul", 4},  {"pblend", 5}, {"padd", 6}};
// Counts from 1, unlike compareFunctions, which counts from 0. parsePass subtracts 1 to bring the
// two together: "LessEqual" is 4 here and becomes 3, the index of "LEqual".
const NamedValue alphaCompares[] = {{"Never", 1},   {"Less", 2},     {"Equal", 3},        {"LessEqual", 4},
                                    {"Greater", 5}, {"NotEqual", 6}, {"GreaterEqual", 7}, {"Always", 8}};
const NamedValue cullFaces[] = {{"none", 0}, {"back", 1}, {"front", 2}};

// Several names share an id, for example "DepthMask" and "QoDepthWriteEnable" both give 3. Pairs
// are appended without a check for duplicates, so a pass that uses both names holds both pairs in
// source order. "QoCullFace" also writes id 1, where its "front" stores 2 besides the 0 and 1 of
// the booleans.
const StateDef passStates[] = {
    {"CullFaceEnable", 1, Value_Named, booleans, countOf(booleans)},
    {"DepthTestEnable", 2, Value_Named, booleans, countOf(booleans)},
    {"DepthMask", 3, Value_Named, booleans, countOf(booleans)},
    {"BlendEnable", 4, Value_Named, booleans, countOf(booleans)},
    {"AlphaTestEnable", 5, Value_Named, booleans, countOf(booleans)},
    {"QoCullFaceEnable", 1, Value_Named, booleans, countOf(booleans)},
    {"QoDepthWriteEnable", 3, Value_Named, booleans, countOf(booleans)},
    {"QoDepthTestEnable", 2, Value_Named, booleans, countOf(booleans)},
    {"QoBlend", State_QoBlend, Value_Named, blendModes, countOf(blendModes)},
    {"QoAlphaRef", State_QoAlphaRef, Value_Float, nullptr, 0},
    {"QoAlphaFunc", State_QoAlphaFunc, Value_Named, alphaCompares, countOf(alphaCompares)},
    {"QoCullFace", 1, Value_Named, cullFaces, countOf(cullFaces)},
};

// GL blend factors.
enum : uint32_t {
    Gl_Zero = 0,
    Gl_One = 1,
    Gl_SrcColor = 0x300,
    Gl_OneMinusSrcColor = 0x301,
    Gl_SrcAlpha = 0x302,
    Gl_OneMinusSrcAlpha = 0x303,
    Gl_DstAlpha = 0x304,
    Gl_OneMinusDstAlpha = 0x305,
    Gl_DstColor = 0x306,
    Gl_OneMinusDstColor = 0x307,
    Gl_SrcAlphaSaturate = 0x308,
};

// Each value must fit in 16 bits, since addBlendFunc packs two into one word; the largest is
// 0x8004.
const NamedValue blendFactors[] = {
    {"Zero", Gl_Zero},
    {"One", Gl_One},
    {"DstColor", Gl_DstColor},
    {"OneMinusDestColor", Gl_OneMinusDstColor},
    {"SrcAlpha", Gl_SrcAlpha},
    {"OneMinusSrcAlpha", Gl_OneMinusSrcAlpha},
    {"DstAlpha", Gl_DstAlpha},
    {"OneMinusDstAlpha", Gl_OneMinusDstAlpha},
    {"SrcAlphaSaturate", Gl_SrcAlphaSaturate},
    {"SrcColor", Gl_SrcColor},
    {"OneMinusSrcColor", Gl_OneMinusSrcColor},
    {"ConstantColor", 0x8001},
    {"OneMinusConstantColor", 0x8002},
    {"ConstantAlpha", 0x8003},
    {"OneMinusConstantAlpha", 0x8004},
};

// Offsets from GL_NEVER (0x200) in the order of the GL constants, so GL_LEQUAL, 0x203, is 3. All
// of them fit the three bits that alphaFunc reserves.
const NamedValue compareFunctions[] = {
    {"Never", 0},   {"Less", 1},     {"LEqual", 3}, {"Equal", 2},
    {"Greater", 4}, {"NotEqual", 5}, {"GEqual", 6}, {"Always", 7},
};

const NamedValue* findNamed(const NamedValue* values, int count, const PureString& name) {
    for (int i = 0; i < count; ++i)
        if (is(name, values[i].name))
            return &values[i];
    return nullptr;
}

int getGlCmpFuncIdx(ConstString name) {
    const NamedValue* found = findNamed(compareFunctions, countOf(compareFunctions), name);
    // A miss has to be negative because 0 is a valid index, "Never". The same holds in
    // getGlBlendFunc, where 0 is "Zero".
    return found ? found->value : -1;
}

int getGlBlendFunc(ConstString name) {
    const NamedValue* found = findNamed(blendFactors, countOf(blendFactors), name);
    return found ? found->value : -1;
}

void addPair(DynamicArray<StatePair>& states, uint32_t id, uint32_t value) {
    StatePair pair = {id, value};
    states.add(pair);
}

void addBlendFunc(DynamicArray<StatePair>& states, uint32_t source, uint32_t destination) {
    // The source factor goes in the upper 16 bits and the destination in the lower. SrcAlpha with
    // One gives 0x302 * 65536 + 1 = 0x03020001.
    addPair(states, EffectMaterial::PassState_BlendFunc, source * 65536u + destination);
}

// Bits 0-2: the compare index; above: the reference's float bits, low three bits dropped.
uint32_t alphaFunc(uint32_t compare, uint32_t referenceBits) {
    // The reference loses at most 7 units in the last place of its float bits. With compare 4 and
    // a reference of 0.5 the result is 0x3F000000 | 4 = 0x3F000004.
    return (referenceBits & ~7u) | (compare & 7u);
}

// Looks the name up in the given table, then reads the value token that follows the '='. The id
// and value are meaningful only when it returns true. It sets ended when the value carried its own
// ';' and otherwise leaves it alone, so the caller must start it as false and call expectSemicolon
// if it stays false.
bool handleStateValue(ConstString& text, TextFileMessages& messages, bool& ended, ConstString name,
                      const StateDef* table, int tableSize, int& id, int& value) {
    const StateDef* def = nullptr;
    for (int i = 0; i < tableSize && !def; ++i)
        if (is(name, table[i].name))
            def = &table[i];
    if (!def)
        return fail(messages, "unknown state '%n'", name);
    id = def->id;
    ConstString token;
    if (!nextToken(text, messages, token))
        return fail(messages, "<value> expected");
    // "Linear;" must lose its ';' before the lookup. In "Linear ;" the ';' is a token of its own
    // and is left for expectSemicolon.
    if (endsWith(token, ';')) {
        token = withoutLast(token, 1);
        ended = true;
    }
    switch (def->kind) {
    case Value_Integer:
        if (!token.isS32())
            return fail(messages, "<integer> expected");
        value = token.asS32();
        return true;
    case Value_Float:
        if (!token.isFloat())
            return fail(messages, "<float> expected");
        // Carries the bit pattern, not a rounded number: 1.5 becomes 0x3FC00000. Callers cast it
        // back to uint32_t, which restores the same bits, for negative floats too.
        value = int(floatBits(token.asFloat()));
        return true;
    case Value_Named: {
        const NamedValue* found = findNamed(def->values, def->valueCount, token);
        if (!found)
            return fail(messages, "unknown value '%n'", token);
        value = found->value;
        return true;
    }
    }
    // Not reached as long as each ValueKind has a case that returns; a new kind without one would
    // fail without a message.
    return false;
}

// keyword "(" first "," second ")": the elements are the exact bytes between.
bool parseGlArray(ConstString& text, const char* keyword, int n, ConstString* elements,
                  TextFileMessages& messages) {
    skipWhite(text, messages);
    // Compared byte for byte, unlike state names and values. No white space is needed after the
    // keyword, so "int2(One, Zero)" and "int2 (One, Zero)" both pass.
    if (!text.startsWith(keyword))
        return fail(messages, "'%n' expected", PureString(keyword));
    text.advance(int(std::strlen(keyword)));
    skipWhite(text, messages);
    if (text.isEmpty() || text[0] != '(')
        return fail(messages, "'(' expected");
    text.advance(1);
    for (int i = 0; i < n; ++i) {
        // White space before an element is dropped, but any before the ',' or ')' stays part of
        // the element, and the name lookups would then not match it.
        skipWhite(text, messages);
        const bool last = i == n - 1;
        const int end = indexOf(text, last ? ')' : ',');
        if (end < 0)
            return fail(messages, last ? "')' expected" : "',' expected");
        elements[i] = text.subString(0, end);
        // The advance below jumps over the element in one go, so its newlines are counted here to
        // keep later messages on the right line.
        countLines(elements[i], messages);
        text.advance(end + 1);
    }
    return true;
}

// Needed when the value did not carry its ';'. The ';' must be followed by white space or the end
// of the text, because the whole token is compared.
bool expectSemicolon(ConstString& text, TextFileMessages& messages) {
    ConstString token;
    if (!nextToken(text, messages, token) || token != ";")
        return fail(messages, "';' expected");
    return true;
}

// Reads from the pass name to the closing "}". Shader assignments go into the pass's name and
// profile fields; the other states are gathered in a local list that is handed over only when the
// entire pass has parsed. The name, "{" and "}" must each be a token of its own.
bool parsePass(EffectMaterialCompiler::ParseMode, ConstString& text, Pass& pass, TextFileMessages& messages) {
    ConstString token;
    if (!nextToken(text, messages, token))
        return fail(messages, "pass name expected");
    pass.name = token;
    if (!nextToken(text, messages, token) || token != "{")
        return fail(messages, "'{' expected");

    DynamicArray<StatePair> states;
    bool alphaSeen = false;
    // Defaults for a pass that sets only one of QoAlphaRef and QoAlphaFunc: the other half of the
    // packed word comes from here, compare Greater or reference 0.5.
    uint32_t alphaCompare = EffectMaterial::Compare_Greater;
    uint32_t alphaReference = floatBits(0.5f);
    for (;;) {
        if (!nextToken(text, messages, token))
            return fail(messages, "<state> expected");
        if (token == "}")
            break;
        const ConstString name = token;
        skipWhite(text, messages);
        // Tests one character rather than a token, so "DepthFunc =Less;" is accepted too.
        if (text.isEmpty() || text[0] != '=')
            return fail(messages, "'=' expected");
        text.advance(1);

        bool ended = false;
        if (is(name, "VertexShader") || is(name, "PixelShader")) {
            const bool vertex = is(name, "VertexShader");
            if (!nextToken(text, messages, token))
                return fail(messages, "'compile' or 'NULL' expected");
            IString function, profile;
            if (is(token, "compile")) {
                ConstString profileToken, functionToken;
                if (!nextToken(text, messages, profileToken))
                    return fail(messages, "<profile> expected");
                if (!nextToken(text, messages, functionToken))
                    return fail(messages, "<functionname> expected");
                // The ';' has to go before the "()" test, which looks at the end of the token:
                // "main();" becomes "main()" and then "main". For "compile glslv main();" the
                // profile is "glslv" and the function "main".
                if (endsWith(functionToken, ';')) {
                    functionToken = withoutLast(functionToken, 1);
                    ended = true;
                }
                if (functionToken.endsWith("()"))
                    functionToken = withoutLast(functionToken, 2);
                profile = profileToken;
                function = functionToken;
            } else if (is(token, "NULL") || is(token, "NULL;")) {
                // Length 5 means the ';' was attached, as in "NULL;". Function and profile stay
                // empty, and storing them below clears whatever an earlier assignment in this pass
                // had set.
                ended = token.getLength() == 5;
            } else {
                return fail(messages, "'compile' or 'NULL' expected");
            }
            if (vertex) {
                pass.vertexFunctionName = function;
                pass.vertexProfile = profile;
            } else {
                pass.fragmentFunctionName = function;
                pass.fragmentProfile = profile;
            }
        } else if (is(name, "BlendFunc")) {
            ConstString factors[2];
            // parseGlArray stops just after the ')', so ended stays false and the ';' is read by
            // expectSemicolon at the bottom of the loop.
            if (!parseGlArray(text, "int2", 2, factors, messages))
                return false;
            const int source = getGlBlendFunc(factors[0]);
            if (source < 0)
                return fail(messages, "invalid BlendFunc '%n'\n", factors[0]);
            const int destination = getGlBlendFunc(factors[1]);
            if (destination < 0)
                return fail(messages, "invalid BlendFunc '%n'\n", factors[1]);
            addBlendFunc(states, uint32_t(source), uint32_t(destination));
        } else if (is(name, "DepthFunc")) {
            if (!nextToken(text, messages, token))
                return fail(messages, "DepthFunc expected\n");
            if (endsWith(token, ';')) {
                token = withoutLast(token, 1);
                ended = true;
            }
            const int compare = getGlCmpFuncIdx(token);
            if (compare < 0)
                return fail(messages, "invalid DepthFunc '%n'\n", token);
            addPair(states, EffectMaterial::PassState_DepthFunc, uint32_t(compare));
        } else if (is(name, "AlphaFunc")) {
            ConstString elements[2];
            if (!parseGlArray(text, "float2", 2, elements, messages))
                return false;
            const int compare = getGlCmpFuncIdx(elements[0]);
            if (compare < 0) {
                String message;
                message.format("invalid %n '%n'\n", name, elements[0]);
                messages.add(message);
                return false;
            }
            if (!elements[1].isFloat())
                return fail(messages, "float expected instead of '%n'\n", elements[1]);
            // Added at once, independently of alphaSeen. If the pass also uses QoAlphaRef or
            // QoAlphaFunc, their combined pair follows as a second one at the end.
            addPair(states, EffectMaterial::PassState_AlphaFunc,
                    alphaFunc(uint32_t(compare), floatBits(elements[1].asFloat())));
        } else {
            int id = 0, value = 0;
            if (!handleStateValue(text, messages, ended, name, passStates,
                                  int(sizeof passStates / sizeof passStates[0]), id, value))
                return false;
            // Positive ids are stored as they are. The negative ones are names that have to be
            // translated first.
            if (id > 0) {
                addPair(states, uint32_t(id), uint32_t(value));
            } else if (id == State_QoBlend) {
                if (value == 0) {
                    addPair(states, EffectMaterial::PassState_Blend, 0);
                } else {
                    // One QoBlend gives two pairs: blending switched on, then its factors. "none"
                    // gives only the switch, set to 0. For example "mul" is 4, which multiplies by
                    // the destination colour: DstColor, Zero.
                    addPair(states, EffectMaterial::PassState_Blend, 1);
                    switch (value) {
                    case 1:
                        addBlendFunc(states, Gl_SrcAlpha, Gl_OneMinusSrcAlpha);
                        break;
                    case 2: // add
                    case 3: // sub: drawn as add
                        addBlendFunc(states, Gl_SrcAlpha, Gl_One);
                        break;
                    case 4:
                        addBlendFunc(states, Gl_DstColor, Gl_Zero);
                        break;
                    case 5:
                        addBlendFunc(states, Gl_One, Gl_OneMinusSrcAlpha);
                        break;
                    // Reached by 6, "padd", the one value of blendModes without a case of its own.
                    default:
                        addBlendFunc(states, Gl_One, Gl_One);
                        break;
                    }
                }
            } else if (id == State_QoAlphaRef) {
                alphaSeen = true;
                alphaReference = uint32_t(value);
            } else {
                alphaSeen = true;
                // From the 1-based numbering of alphaCompares to the 0-based compare index: "Less"
                // is 2 there and 1 here.
                alphaCompare = uint32_t(value - 1);
            }
        }
        if (!ended && !expectSemicolon(text, messages))
            return false;
    }
    // Reference and compare may come in either order or alone, yet share one word, so the pair can
    // be built only after the last state. It therefore stands behind the pass's other pairs,
    // wherever the two states were written.
    if (alphaSeen)
        addPair(states, EffectMaterial::PassState_AlphaFunc, alphaFunc(alphaCompare, alphaReference));
    pass.compiledStates = static_cast<DynamicArray<StatePair>&&>(states);
    return true;
}

// Accepts a bare "S;" or "S ;", or a name followed by "= sampler_state { ... }", with an optional
// register token in between as in "S: register(s0) =". A bare declaration still yields a sampler,
// with an empty state list. A ';' after the closing "}" is not consumed here; the main loop skips
// it as an ordinary token.
bool parseSampler(ConstString& text, DynamicArray<Sampler>& samplers, TextFileMessages& messages) {
    ConstString token;
    if (!nextToken(text, messages, token))
        return fail(messages, "sampler name expected");
    ConstString name = token;
    DynamicArray<StatePair> states;
    if (endsWith(name, ';')) {
        name = withoutLast(name, 1);
    } else {
        if (endsWith(name, ':'))
            name = withoutLast(name, 1);
        // The result may be ignored: at the end of the text the token becomes empty, matches
        // neither ";" nor "=", and ends in the error below.
        nextToken(text, messages, token);
        if (token != ";") {
            if (token.getLength() >= 8 && token.startsWith("register"))
                nextToken(text, messages, token);
            if (token != "=")
                return fail(messages, "'=' expected, got '%n'", token);
            if (!nextToken(text, messages, token) || token != "sampler_state")
                return fail(messages, "sampler_state expected");
            if (!nextToken(text, messages, token) || token != "{")
                return fail(messages, "'{' expected");
            for (;;) {
                if (!nextToken(text, messages, token))
                    return fail(messages, "<state> expected");
                if (token == "}")
                    break;
                const ConstString stateName = token;
                skipWhite(text, messages);
                if (text.isEmpty() || text[0] != '=')
                    return fail(messages, "'=' expected");
                text.advance(1);
                bool ended = false;
                if (is(stateName, "Texture")) {
                    // The texture name is read to get past it and to find its ';', but is not
                    // stored; textures add no state pair.
                    if (!nextToken(text, messages, token))
                        return fail(messages, "texture expected");
                    ended = endsWith(token, ';');
                } else {
                    int id = 0, value = 0;
                    if (!handleStateValue(text, messages, ended, stateName, samplerStates,
                                          int(sizeof samplerStates / sizeof samplerStates[0]), id, value))
                        return false;
                    addPair(states, uint32_t(id), uint32_t(value));
                }
                if (!ended && !expectSemicolon(text, messages))
                    return false;
            }
        }
    }
    // The first declaration of a name wins.
    const IString interned(name);
    for (const Sampler& earlier : samplers)
        if (earlier.name == interned)
            return true;
    Sampler& sampler = samplers.add();
    sampler.name = interned;
    sampler.states = static_cast<DynamicArray<StatePair>&&>(states);
    return true;
}

// Reads the name, an optional <...> annotation and one or more passes in braces. The technique is
// added to the list before it is parsed, so a failure leaves a partial entry behind; compile
// destroys the list in that case.
bool parseTechnique(EffectMaterialCompiler::ParseMode mode, ConstString& text,
                    DynamicArray<Technique>& techniques, TextFileMessages& messages) {
    // Taken before the add, so it is the position the new technique gets: 0 for the first.
    const int index = techniques.getCount();
    Technique& technique = techniques.add();
    ConstString token;
    if (!nextToken(text, messages, token))
        return fail(messages, "technique name expected");
    technique.name = token;
    skipWhite(text, messages);
    if (!text.isEmpty() && text[0] == '<') {
        const int end = indexOf(text, '>');
        if (end < 0)
            return fail(messages, "annotation parse error");
        // The annotation's content is discarded up to the first '>', but its newlines must still
        // be counted.
        countLines(text.subString(0, end), messages);
        text.advance(end + 1);
        skipWhite(text, messages);
    }
    if (text.isEmpty() || text[0] != '{')
        return fail(messages, "'{' expected");
    text.advance(1);
    for (;;) {
        skipWhite(text, messages);
        // Prefix tests rather than tokens, so "{pass" and "}" directly followed by other text are
        // understood at this level.
        if (text.startsWith("pass")) {
            text.advance(4);
            if (!parsePass(mode, text, technique.passes.add(), messages))
                return false;
        } else if (text.startsWith("}")) {
            text.advance(1);
            break;
        } else {
            return fail(messages, "pass or '}' expected");
        }
    }
    if (technique.passes.isEmpty())
        return fail(messages, "no passes found");
    technique.flags = 0;
    // Each variant slot starts out pointing at the technique itself.
    for (uint8_t& variant : technique.variants)
        variant = uint8_t(index);
    return true;
}

struct Macro {
    const char* name;
    bool defined;
};

// The GL ES target, decided in this order.
const Macro targetMacros[] = {
    {"QO_XBOX360", false}, {"QO_WIIU", false},        {"QO_D3D11", false},        {"QO_OPENGL_ES", true},
    {"QO_GLSL", true},     {"QO_CgQoMaterial", true}, {"QO_PS3", false},          {"QO_PSP2", false},
    {"QO_CTR", false},     {"QO_PS4", false},         {"QO_D3D11_FL10_0", false}, {"QO_D3D11_FL11_0", false},
    {"__XBOX_ONE", false},
};

} // namespace

// ---- the effect language ------------------------------------------------------------------

bool EffectMaterialCompiler::parse(ParseMode mode, ConstString text,
                                   DynamicArray<EffectMaterial::Sampler>& samplers,
                                   DynamicArray<EffectMaterial::Technique>& techniques,
                                   TextFileMessages& messages) {
    bool foundTechnique = false;
    for (;;) {
        skipWhite(text, messages);
        if (text.isEmpty())
            break;
        if (text.startsWith("#line ")) {
            text.advance(6);
            while (!text.isEmpty() && (text[0] == ' ' || text[0] == '\t'))
                text.advance(1);
            ConstString after;
            const int32_t number = text.chopS32(after);
            text = after;
            while (!text.isEmpty() && (text[0] == ' ' || text[0] == '\t'))
                text.advance(1);
            const int newline = indexOf(text, '\n');
            const int lineLength = newline >= 0 ? newline : text.getLength();
            PureString fileName = text.subString(0, lineLength);
            if (endsWith(fileName, '\r'))
                fileName = fileName.subString(0, fileName.getLength() - 1);
            if (fileName.getLength() > 0 && fileName[0] == '"')
                fileName = fileName.subString(1, fileName.getLength() - 1);
            if (endsWith(fileName, '"'))
                fileName = fileName.subString(0, fileName.getLength() - 1);
            messages.fileName = fileName;
            text.advance(newline >= 0 ? newline + 1 : lineLength);
            // The directive numbers the line after it. Its own newline was skipped without
            // counting, so the next line is reported as exactly this number.
            messages.line = number;
            continue;
        }
        ConstString token;
        nextToken(text, messages, token);
        if (is(token, "sampler") || is(token, "sampler2D") || is(token, "sampler3D") ||
            is(token, "samplerCUBE")) {
            if (!parseSampler(text, samplers, messages))
                return false;
        } else if (is(token, "technique")) {
            foundTechnique = true;
            if (!parseTechnique(mode, text, techniques, messages))
                return false;
        }
    }
    if (!foundTechnique)
        return fail(messages, "no techniques found");
    return true;
}

// ---- the cache ----------------------------------------------------------------------------

void EffectMaterialCompiler::compile(ParserNode& node, ConstString source, ConstString name) {
    TextFileMessages messages;
    messages.fileName = name;
    CppTree tree;
    bool ok = tree.parse(source, messages);
    // Stops at the first macro that cannot be resolved; every one must be settled before simplify
    // and get produce the text to parse.
    for (int i = 0; ok && i < int(sizeof targetMacros / sizeof targetMacros[0]); ++i) {
        const String macro(targetMacros[i].name);
        if (!tree.resolve_asDefUndef(macro, targetMacros[i].defined, false)) {
            // The tree keeps no line numbers: the message names the material only.
            messages.fileName = name;
            messages.line = 0;
            String message;
            message.format("'#elif' in a group of %n cannot be decided", macro);
            messages.add(message);
            ok = false;
        }
    }
    String text;
    if (ok) {
        tree.simplify();
        tree.get(text);
        messages.fileName = name;
        // Lines are now counted in the text the tree produced, starting at 1, until a #line
        // directive in it sets another number.
        messages.line = 1;
        ok = parse(ParseMode_GlEs, text, node.samplers, node.techniques, messages);
    }
    if (ok) {
        // The shared code is everything before the first technique (even one in a comment).
        int end = text.getLength();
        // "technique" has 9 letters, so a text of 8 or fewer cannot contain it. If the search
        // finds nothing, the whole text is kept as code.
        if (text.getLength() > 8) {
            const int found = text.firstIndexOf("technique");
            if (found >= 0)
                end = found;
        }
        node.code = text.subString(0, end);
    } else {
        node.failed = true;
        // Removes whatever was parsed before the error, so a failed node hands out empty lists.
        node.samplers.destroy();
        node.techniques.destroy();
    }
    node.messages = messages.text;
    ++m_compileCount;
}

// Looks the source up by content and compiles it on a miss. The name is not part of the key: the
// same source under another name gets the existing node, with the messages from its first compile.
// A cached failure returns false again without a new attempt.
bool EffectMaterialCompiler::parse(ConstString source, ConstString name, ConstString, ConstString& code,
                                   StaticArrayBase<EffectMaterial::Sampler>& samplers,
                                   StaticArrayBase<EffectMaterial::Technique>& techniques,
                                   ConstString* messages) {
    // The key depends only on the arguments, so it is worked out before the lock is taken.
    JenkinsHasher hasher;
    hasher.add(source.getText(), source.getLength());
    uint32_t a = hasher.a, b = hasher.b, c = hasher.c + (uint32_t(hasher.count) << 24);
    JenkinsHasher::mix(a, b, c);
    const uint32_t crc = crc32(source.getText(), source.getLength());

    // Held through the compile as well, so a second thread asking for the same source waits and
    // then finds the finished node instead of compiling it again.
    MutexLock lock(m_mutex);
    ParserNode* node = nullptr;
    for (ParserNode* candidate : m_cache) {
        // Two sources count as equal when three hash words and the CRC agree, 128 bits in all; the
        // text itself is not compared.
        if (candidate->hash[0] == a && candidate->hash[1] == b && candidate->hash[2] == c &&
            candidate->crc == crc) {
            node = candidate;
            break;
        }
    }
    if (!node) {
        node = new ParserNode;
        node->hash[0] = a;
        node->hash[1] = b;
        node->hash[2] = c;
        node->crc = crc;
        m_cache.add(node);
        compile(*node, source, name);
    }
    code = node->code.getPureString();
    // Only pointers and counts are handed out. The items still belong to the cached node, so the
    // caller must not free them or use them after destroy.
    samplers.items = node->samplers.items;
    samplers.count = node->samplers.count;
    techniques.items = node->techniques.items;
    techniques.count = node->techniques.count;
    if (messages)
        *messages = node->messages;
    return !node->failed;
}

void EffectMaterialCompiler::destroy() {
    MutexLock lock(m_mutex);
    // The cache array holds plain pointers, so the nodes must be deleted before the array is
    // emptied. m_compileCount is not reset and keeps counting across a destroy.
    for (ParserNode* node : m_cache)
        delete node;
    m_cache.destroy();
}

int EffectMaterialCompiler::getNodeCount() {
    MutexLock lock(m_mutex);
    return m_cache.getCount();
}

int EffectMaterialCompiler::getCompileCount() {
    MutexLock lock(m_mutex);
    return m_compileCount;
}

} // namespace Qo
