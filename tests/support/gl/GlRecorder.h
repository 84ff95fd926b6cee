#pragma once

// The recording GL fake: while a GlRecorder lives, every engine GL call goes to it. It
// keeps the calls with their arguments (and the bytes, strings and floats behind their
// pointers) and answers queries from a script: limits and other integers, booleans,
// uniform and attribute locations, compile and link status, the info log, extensions.
// Mapped buffers are blocks of the recorder. Object names come from one counter starting
// at 1.

#include "Qo/GlDispatch.h"

#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace qotest {

struct GlCall {
    std::string name;                 // "glEnable"
    std::vector<double> args;         // numbers; a pointer as its address (0 for null)
    std::vector<unsigned char> bytes; // glBufferData, glBufferSubData, glCompressedTexImage2D data
    std::vector<std::string> strings; // shader sources; names looked up or bound
    std::vector<float> floats;        // glUniform*fv values
    double result = 0;                // what a query or creation answered

    GlCall() {}
    GlCall(std::string n, std::initializer_list<double> a) : name(std::move(n)), args(a) {}
    // Name and numeric arguments only.
    bool operator==(const GlCall& other) const { return name == other.name && args == other.args; }
};

std::ostream& operator<<(std::ostream& out, const GlCall& call);

class GlRecorder {
public:
    // --- the script ---
    std::map<GLenum, std::vector<GLint>> integers; // glGetIntegerv, glGetRenderbufferParameteriv
    std::map<GLenum, GLboolean> booleans;          // glGetBooleanv; absent: GL_FALSE
    std::map<std::string, GLint> uniformLocations; // absent: -1
    std::map<std::string, GLint> attribLocations;  // absent: -1
    GLint compileStatus = GL_TRUE;
    GLint linkStatus = GL_TRUE;
    std::string infoLog;
    std::string extensions; // glGetString(GL_EXTENSIONS)
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;

    std::vector<GlCall> calls;
    GLuint nextName = 1;
    // Buffer names bound per target, per buffer the size glBufferData gave it and, once
    // mapped, a block of that size: what glMapBufferOES hands out (glUnmapBufferOES copies
    // it into its call's bytes).
    std::map<GLenum, GLuint> boundBuffers;
    std::map<GLuint, size_t> bufferSizes;
    std::map<GLuint, std::vector<unsigned char>> bufferBlocks;

    // Puts the recorder's table in Qo::gl; the destructor puts the previous one back (so
    // recorders nest).
    GlRecorder();
    ~GlRecorder();
    GlRecorder(const GlRecorder&) = delete;
    GlRecorder& operator=(const GlRecorder&) = delete;

    void clear() { calls.clear(); }
    std::vector<GlCall> named(const std::string& name) const;
    int count(const std::string& name) const;
    // The calls without the queries (glGet*), for comparing sequences of state changes.
    std::vector<GlCall> writes() const;

    Qo::GlDispatch table;

private:
    Qo::GlDispatch* m_previous;
    GlRecorder* m_previousRecorder;
};

} // namespace qotest
