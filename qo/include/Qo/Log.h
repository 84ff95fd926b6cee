#pragma once

// The engine's logs: a tree of named logs under one unnamed root, each with a level
// threshold that its children inherit and up to any number of outputs. Text parsers
// collect their diagnostics in TextFileMessages.

#include "Qo/Array.h"
#include "Qo/Format.h"
#include "Qo/String.h"

namespace Qo {

typedef int LogLevel;
enum : int {
    LogLevel_DEBUG = 0,
    LogLevel_NOTICE = 1,
    LogLevel_INFO = 2,
    LogLevel_WARNING = 3,
    LogLevel_ERROR = 4,
    LogLevel_NONE = 5, // a threshold no message reaches
};

// "DEBUG", "NOTICE", "INFO", "WARNING", "ERROR", indexed by level.
extern const PureString logLevelEqualWidthStrings[5];

class Log;

struct LogMessage {
    const Log* log;
    LogLevel level;
    const char* text;
    int length;
};

// Receives the messages of the logs it is attached to, from whatever thread logs: an
// output must be safe to call from several threads at once.
class LogOutput {
public:
    LogLevel minimumLevel;

    explicit LogOutput(LogLevel minimum = LogLevel_DEBUG) : minimumLevel(minimum) {}
    virtual ~LogOutput() {}
    virtual void onMessage(const LogMessage& message) = 0;
};

// Logs are static objects constructed in any order; update() links them into the tree
// once static initialisation is over.
class Log {
public:
    Log* next = nullptr;
    Log* previous = nullptr;
    Log* parent = nullptr;
    Log* firstChild = nullptr;
    Log* lastChild = nullptr;
    PureString name; // not copied: static text
    LogLevel level;
    LogLevel effectiveLevel = -1; // -1 until resolved
    LogOutput* outputs[3] = {nullptr, nullptr, nullptr};
    DynamicArray<LogOutput*> furtherOutputs;

    // Only stores its arguments and joins the unresolved list; linking waits for update().
    Log(Log& parent, const PureString& name, LogLevel level);
    virtual ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Callers test this before building parameters so that a disabled message costs one
    // comparison.
    bool isEnabled(LogLevel messageLevel) const { return effectiveLevel <= messageLevel; }

    // Own level; the effective level becomes max(level, parent's), and descendants are
    // raised to at least their parent's effective level (never lowered).
    void setLevel(LogLevel level);

    void log_(LogLevel level, const PureString& templ, const FormatParameter& p1);
    void log_(LogLevel level, const PureString& templ, const FormatParameter& p1, const FormatParameter& p2);
    void logArray_(LogLevel level, const PureString& templ, int count, const FormatParameter* parameters);

    // Attaches an output in the first free slot (further outputs beyond three). Logs
    // resolved later inherit their parent's outputs.
    void addOutput(LogOutput& output);
    void removeOutput(LogOutput& output);

    // Links every unresolved log under its parent, in construction order, then resolves
    // the tree of the global root (or of the given root). Two children of one parent with
    // equal names are a programming error.
    static void update();
    static void update(Log& root);
    // Moves every log below the root back into the unresolved list, each log before its
    // children.
    static void unlink();
    static void unlink(Log& root);

    static Log* m_unresolvedList;

protected:
    struct RootTag {};
    explicit Log(RootTag);

private:
    bool m_linked = false; // in the parent's list of children (else in the unresolved list)

    void removeFromUnresolvedList();
    void pushUnresolved();
    void appendChild(Log& child);
    void removeChild(Log& child);
    void raiseDescendants();
    static void resolveChildren(Log& log);
    static void unlinkChildren(Log& log);
};

// The unnamed root of a log tree.
class LogRoot : public Log {
public:
    explicit LogRoot(LogLevel level = LogLevel_NOTICE);
};

extern LogRoot log;
extern Log log_qo;
extern Log log_qop;
extern Log log_scene;
extern Log log_bitmap;
extern Log log_bitmap_qo;
extern Log log_bitmap_dds;
extern Log log_bitmap_tga;
extern Log log_audio; // the mixer and its audio output

// Diagnostics of a text parser, one "file:line: message\n" line each.
class TextFileMessages {
public:
    String fileName;
    int line = 0; // 0 or less: no line given
    String text;  // the collected lines

    // "%n:%n: %n\n" with a line of 1 or more, else "%n: %n\n".
    void add(ConstString message);
    void destroy();
};

} // namespace Qo
