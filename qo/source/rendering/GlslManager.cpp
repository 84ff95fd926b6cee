/*
 * Compiles and links GLSL and shares the results, so that equal sources or equal shader pairs
 * yield the same GL object. Each create call adds a reference and each delete call drops one
 * without touching GL. Objects with no references stay available for reuse until cleanup destroys
 * them. A failed compile or link is logged, returns 0 and is not remembered, so the next request
 * tries again.
 */
#include "Qo/GlslManager.h"

#include "GlslStatus.h"
#include "Qo/Array.h"
#include "Qo/Fatal.h"
#include "Qo/Hash.h"

#include <cstring>

namespace Qo {

namespace {

// Kept per thread and replaced only by the next failure; a success leaves the old text in place.
thread_local char lastFailureLog[1024];

typedef void(GL_APIENTRY* InfoLogFunction)(GLuint, GLsizei, GLsizei*, GLchar*);
typedef void(GL_APIENTRY* ParameterFunction)(GLuint, GLenum, GLint*);

// Shaders and programs share this routine by passing in their own query functions.
bool succeeded(GLuint object, GLenum statusName, ParameterFunction parameter, InfoLogFunction infoLog,
               const char* what) {
    GLint status = GL_FALSE;
    parameter(object, statusName, &status);
    if (status)
        return true;
    GLint length = 0;
    parameter(object, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero and may be 0, so at least one character is
    // allocated.
    Array<char> text(length > 0 ? length : 1);
    GLsizei written = 0;
    infoLog(object, text.getCount(), &written, text.getItems());
    // written leaves out the terminator and must therefore be below the buffer size; any other
    // value is treated as an empty log.
    if (written < 0 || written >= text.getCount())
        written = 0;
    // A log of 2000 characters keeps 1023 here plus the terminator, while the engine log receives
    // all of it.
    const int kept = written < int(sizeof(lastFailureLog)) ? written : int(sizeof(lastFailureLog)) - 1;
    std::memcpy(lastFailureLog, text.getItems(), size_t(kept));
    lastFailureLog[kept] = '\0';
    log_qo.log_(LogLevel_ERROR, "%n failed: %n", PureString(what), PureString(text.getItems(), written));
    return false;
}

const char* const uniformBufferPrefix = "#define QO_NO_UNIFORM_BUFFERS\n";
constexpr int uniformBufferPrefixLength = 30;

// The key does not include the shader kind, which is why vertex and fragment shaders need separate
// tables. The source itself is not stored: a match in all four words counts as the same source.
unsigned createShader(DynamicArray<GlslManager::ShaderEntry>& table, GLenum kind, ConstString source) {
    const char* text = source.getText() ? source.getText() : "";
    const int length = source.getText() ? source.getLength() : 0;

    // 128 bits of key before any GL call: three Jenkins words and a CRC-32.
    JenkinsHasher hasher;
    hasher.add(text, length);
    uint32_t a = hasher.a, b = hasher.b, c = hasher.c + (uint32_t(hasher.count) << 24);
    JenkinsHasher::mix(a, b, c);
    const uint32_t crc = crc32(text, length);
    for (GlslManager::ShaderEntry& e : table)
        if (e.hash[0] == a && e.hash[1] == b && e.hash[2] == c && e.crc == crc) {
            // The count may be 0 here, in which case a released shader is revived before cleanup
            // reaches it.
            ++e.references;
            return e.shader;
        }

    const GLuint shader = gl->CreateShader(kind);
    const GLchar* strings[2] = {uniformBufferPrefix, text};
    // Explicit lengths mean the source needs no terminating zero. The prefix length must match its
    // text: 29 characters and the newline.
    const GLint lengths[2] = {uniformBufferPrefixLength, length};
    gl->ShaderSource(shader, 2, strings, lengths);
    gl->CompileShader(shader);
    if (!shaderCompiled(shader)) {
        gl->DeleteShader(shader);
        return 0;
    }
    table.add(GlslManager::ShaderEntry{{a, b, c}, crc, shader, 1});
    return shader;
}

// Looks an object up by its GL name, held in whichever member field points to. An unknown name is
// fatal, unlike a failed compile.
template <class Entry>
Entry& entryOf(DynamicArray<Entry>& table, unsigned Entry::*field, int name, const char* what) {
    for (Entry& e : table)
        if (e.*field == unsigned(name))
            return e;
    fatal(what);
}

template <class Entry> void removeUnreferenced(DynamicArray<Entry>& table, void (*destroy)(const Entry&)) {
    // The index stays put after a removal because the entry moved into the hole is still
    // unchecked. Counts 0, 2, 0 lose the first entry, then the moved one, and leave 2. Table order
    // is not preserved.
    for (int i = 0; i < table.getCount();) {
        if (table[i].references == 0) {
            destroy(table[i]);
            table[i] = table.getLast(); // the last entry fills the hole
            table.remove();
        } else {
            ++i;
        }
    }
}

} // namespace

bool shaderCompiled(GLuint shader) {
    return succeeded(shader, GL_COMPILE_STATUS, gl->GetShaderiv, gl->GetShaderInfoLog, "Shader compile");
}

const char* lastGlslFailureLog() {
    return lastFailureLog;
}

bool programLinked(GLuint program) {
    return succeeded(program, GL_LINK_STATUS, gl->GetProgramiv, gl->GetProgramInfoLog, "Program link");
}

unsigned GlslManager::createVertexShader(ConstString source) {
    return createShader(vertexShaders, GL_VERTEX_SHADER, source);
}

unsigned GlslManager::createFragmentShader(ConstString source) {
    return createShader(fragmentShaders, GL_FRAGMENT_SHADER, source);
}

// The program takes no reference on its shaders' entries. They stay attached, so GL puts off their
// real deletion, and the reuse of their names, while the program exists.
unsigned GlslManager::createProgram(int vertexShader, int fragmentShader) {
    for (ProgramEntry& e : programs)
        if (e.vertexShader == unsigned(vertexShader) && e.fragmentShader == unsigned(fragmentShader)) {
            ++e.references;
            return e.program;
        }
    const GLuint program = gl->CreateProgram();
    gl->AttachShader(program, GLuint(vertexShader));
    gl->AttachShader(program, GLuint(fragmentShader));
    gl->LinkProgram(program);
    if (!programLinked(program)) {
        gl->DeleteProgram(program);
        return 0;
    }
    programs.add(ProgramEntry{unsigned(vertexShader), unsigned(fragmentShader), program, 1});
    return program;
}

void GlslManager::deleteVertexShader(int shader) {
    --entryOf(vertexShaders, &ShaderEntry::shader, shader, "GlslManager: release of an unknown vertex shader")
          .references;
}

void GlslManager::deleteFragmentShader(int shader) {
    --entryOf(fragmentShaders, &ShaderEntry::shader, shader,
              "GlslManager: release of an unknown fragment shader")
          .references;
}

void GlslManager::deleteProgram(int program) {
    --entryOf(programs, &ProgramEntry::program, program, "GlslManager: release of an unknown program")
          .references;
}

void GlslManager::cleanup() {
    auto deleteShader = [](const ShaderEntry& e) { gl->DeleteShader(e.shader); };
    // Entry is named explicitly because template deduction would not convert the lambda to a
    // function pointer.
    removeUnreferenced<ShaderEntry>(vertexShaders, deleteShader);
    removeUnreferenced<ShaderEntry>(fragmentShaders, deleteShader);
    removeUnreferenced<ProgramEntry>(programs, [](const ProgramEntry& e) { gl->DeleteProgram(e.program); });
}

} // namespace Qo
