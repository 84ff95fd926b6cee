/*
 * Keeps a tree of named logs and hands formatted messages to their outputs. Constructing a log
 * only enters it in a static list, because its parent may be a static object that is not
 * constructed yet. A later update links the listed logs under their parents, then walks down from
 * the root handing on outputs and raising levels to at least the parent's. Unlinking or destroying
 * a log puts its descendants back in the list, from which another update can link them again. A
 * separate small class gathers messages about text files into one string.
 */
#include "Qo/Log.h"

#include "IntrusiveList.h"
#include "Qo/Fatal.h"
#include "Qo/OutputStream.h"

namespace Qo {

const PureString logLevelEqualWidthStrings[5] = {
    PureString("DEBUG", 5),   PureString("NOTICE", 6), PureString("INFO", 4),
    PureString("WARNING", 7), PureString("ERROR", 5),
};

// Initialized before any constructor runs, so static logs in any file can enter themselves.
Log* Log::m_unresolvedList = nullptr;

// Only the parent's address is taken here; its members must not be read before update.
Log::Log(Log& parentLog, const PureString& logName, LogLevel logLevel)
    : parent(&parentLog), name(logName), level(logLevel) {
    pushUnresolved();
}

Log::Log(RootTag) : level(LogLevel_NOTICE), effectiveLevel(LogLevel_NOTICE) {}

LogRoot::LogRoot(LogLevel rootLevel) : Log(RootTag()) {
    level = rootLevel;
    effectiveLevel = rootLevel;
}

Log::~Log() {
    // Static logs in different files die in any order: children that outlive their parent
    // wait unlinked, so that their own destruction never reaches it.
    unlinkChildren(*this);
    // The same next and previous members serve the parent's child list and the unresolved list;
    // m_linked tells which one the log is in. The root has no parent and is in neither.
    if (m_linked)
        parent->removeChild(*this);
    else if (parent)
        removeFromUnresolvedList();
}

void Log::pushUnresolved() {
    Private::pushFront(m_unresolvedList, *this);
    m_linked = false;
}

void Log::removeFromUnresolvedList() {
    Private::unlinkNode(m_unresolvedList, *this);
}

// Names must differ only among siblings: log_qo and log_bitmap_qo are both called "qo" but have
// different parents.
void Log::appendChild(Log& child) {
    for (Log* sibling = firstChild; sibling; sibling = sibling->next) {
        if (sibling->name == child.name)
            fatal("Log: two logs with one name under one parent");
    }
    Private::pushBack(firstChild, lastChild, child);
    child.m_linked = true;
}

void Log::removeChild(Log& child) {
    Private::unlinkNode(firstChild, lastChild, child);
    child.m_linked = false;
}

// With a parent at effective level 3, setting 1 stores 1 as the level but leaves 3 in effect.
// Descendants are only raised: a child in effect at 3 stays there when this log goes down to 1.
void Log::setLevel(LogLevel newLevel) {
    level = newLevel;
    effectiveLevel = parent && parent->effectiveLevel > newLevel ? parent->effectiveLevel : newLevel;
    raiseDescendants();
}

void Log::raiseDescendants() {
    for (Log* child = firstChild; child; child = child->next) {
        if (child->effectiveLevel < effectiveLevel)
            child->effectiveLevel = effectiveLevel;
        child->raiseDescendants();
    }
}

void Log::log_(LogLevel messageLevel, const PureString& templ, const FormatParameter& p1) {
    logArray_(messageLevel, templ, 1, &p1);
}

void Log::log_(LogLevel messageLevel, const PureString& templ, const FormatParameter& p1,
               const FormatParameter& p2) {
    const FormatParameter p[] = {p1, p2};
    logArray_(messageLevel, templ, 2, p);
}

// The log's own level is not tested here, only the minimum of each output; load_ shows the pattern
// of asking isEnabled first.
void Log::logArray_(LogLevel messageLevel, const PureString& templ, int count,
                    const FormatParameter* parameters) {
    if (!outputs[0])
        return; // nobody listens: not even formatted
    CompoundArrayOutputStream out;
    print(out, templ, count, parameters);
    const int length = out.array.getCount();
    char* heap = nullptr;
    const char* text = out.array.embedded.items;
    // Once text has spilled into the dynamic part it lies in separate pieces, and outputs expect
    // one contiguous run of characters.
    if (out.array.dynamic.count > 0) {
        heap = new char[size_t(length)];
        out.array.copyTo(heap);
        text = heap;
    }
    // The text points into buffers that end with this call, so an output that keeps a message must
    // copy the characters.
    const LogMessage message = {this, messageLevel, text, length};
    bool slotsFull = true;
    for (LogOutput* output : outputs) {
        if (!output) {
            slotsFull = false;
            break;
        }
        if (output->minimumLevel <= messageLevel)
            output->onMessage(message);
    }
    // The further outputs are in use only while all three slots are taken, so an empty slot makes
    // looking at them needless.
    if (slotsFull) {
        for (LogOutput* output : furtherOutputs) {
            if (output->minimumLevel <= messageLevel)
                output->onMessage(message);
        }
    }
    delete[] heap;
}

// Affects this log alone: descendants copied their outputs when update linked them and do not see
// later additions.
void Log::addOutput(LogOutput& output) {
    for (LogOutput*& slot : outputs) {
        if (!slot) {
            slot = &output;
            return;
        }
    }
    furtherOutputs.add(&output);
}

void Log::removeOutput(LogOutput& output) {
    for (int i = 0; i < furtherOutputs.getCount(); ++i) {
        if (furtherOutputs[i] == &output) {
            furtherOutputs.removeAt(i);
            return;
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (outputs[i] != &output)
            continue;
        // keep the slots packed: a null slot ends the list
        for (int j = i; j < 2; ++j)
            outputs[j] = outputs[j + 1];
        outputs[2] = nullptr;
        // Moving one output up keeps the slots full while further ones exist. With A, B, C in the
        // slots and D beyond them, removing B leaves A, C, D.
        if (furtherOutputs.getCount() > 0) {
            outputs[2] = furtherOutputs[0];
            furtherOutputs.removeAt(0);
        }
        return;
    }
}

void Log::update() {
    update(log);
}

void Log::update(Log& root) {
    // The list holds the newest first: link from its tail to keep construction order.
    Log* tail = Private::lastNode(m_unresolvedList);
    m_unresolvedList = nullptr;
    for (Log* l = tail; l;) {
        // Fetched first because appendChild overwrites both links.
        Log* earlier = l->previous;
        l->next = l->previous = nullptr;
        // Marks the log as newly linked for resolveChildren, which gives only such logs their
        // starting level and their parent's outputs.
        l->effectiveLevel = -1;
        l->parent->appendChild(*l);
        l = earlier;
    }
    resolveChildren(root);
}

// A log is settled before its children are visited, so outputs and levels travel down several new
// generations in one walk. The outputs are replaced, not merged: a log linked again after unlink
// loses those added to it directly.
void Log::resolveChildren(Log& l) {
    for (Log* child = l.firstChild; child; child = child->next) {
        if (child->effectiveLevel == -1) {
            child->effectiveLevel = child->level;
            for (int i = 0; i < 3; ++i)
                child->outputs[i] = l.outputs[i];
            child->furtherOutputs = l.furtherOutputs;
        }
        if (child->effectiveLevel < l.effectiveLevel)
            child->effectiveLevel = l.effectiveLevel;
        resolveChildren(*child);
    }
}

void Log::unlink() {
    unlink(log);
}

void Log::unlink(Log& root) {
    unlinkChildren(root);
}

// Siblings are pushed in their existing order, and update reads the list from its tail, so linking
// again restores that order. The next sibling has to be fetched before pushUnresolved reuses the
// link.
void Log::unlinkChildren(Log& l) {
    Log* child = l.firstChild;
    l.firstChild = l.lastChild = nullptr;
    while (child) {
        Log* following = child->next;
        child->pushUnresolved(); // a parent goes in before its children
        unlinkChildren(*child);
        child = following;
    }
}

// ---- the engine's logs --------------------------------------------------------------------

LogRoot log(LogLevel_NOTICE);
Log log_qo(log, PureString("qo", 2), LogLevel_NOTICE);
Log log_qop(log, PureString("qop", 3), LogLevel_NOTICE);
Log log_scene(log_qo, PureString("scene", 5), LogLevel_NOTICE);
Log log_bitmap(log_qo, PureString("bitmap", 6), LogLevel_NOTICE);
Log log_bitmap_qo(log_bitmap, PureString("qo", 2), LogLevel_NOTICE);
Log log_bitmap_dds(log_bitmap, PureString("dds", 3), LogLevel_NOTICE);
Log log_bitmap_tga(log_bitmap, PureString("tga", 3), LogLevel_NOTICE);
// Defined here with the others so that it is destroyed before its parent.
Log log_audio(log_qo, PureString("audio", 5), LogLevel_NOTICE);

// ---- TextFileMessages ---------------------------------------------------------------------

void TextFileMessages::add(ConstString message) {
    String lineText;
    if (line >= 1)
        lineText.format("%n:%n: %n\n", fileName, line, message);
    else
        lineText.format("%n: %n\n", fileName, message);
    text += lineText;
}

// Resetting line to 0 also keeps a stale line number out of messages added afterwards.
void TextFileMessages::destroy() {
    fileName.clear();
    text.clear();
    line = 0;
}

} // namespace Qo
