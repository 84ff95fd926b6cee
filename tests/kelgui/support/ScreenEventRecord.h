/*
 * Turns broadcast screen events into text lines, or into a plain count, that a test can compare.
 * The record's constructor subscribes one handler slot per event class, and every slot delivers to
 * the same On, which finds the concrete class by its RTI record and appends the fields that class
 * carries. Lines therefore stand in order of arrival across the classes. The counter subscribes to
 * a single class and ignores the event's contents. Both bind handlers to their own address, so an
 * object has to stay where it was constructed while it listens.
 */
#pragma once

// A record of the game's screen events: one line per event, its class and its fields (screen,
// parameter, table UID and name), each line led by what `prefix` gives (empty by default).

#include "KEL_GUI/Events/ScreenEvents.h"
#include "KEL_GUI/Events/TableEvents.h"
#include "PlatformLib/Event.h"

#include <functional>
#include <string>
#include <vector>

namespace qotest {

// The length is passed explicitly, so the text need not end in a zero. A null pointer is replaced
// by "" because std::string must not be built from null.
inline std::string ScreenEventText(const Qo::PureString& s) {
    return std::string(s.getText() ? s.getText() : "", size_t(s.getLength()));
}

// A line per event: the class and its fields.
class ScreenEventRecord {
public:
    std::vector<std::string> lines;
    // Called anew when an event arrives, so it can stamp the line with the state of that moment;
    // an unset function adds nothing.
    std::function<std::string()> prefix;

    ScreenEventRecord() {
        // The number is the slot in m_Handlers: it must be unique and below the array's size, so a
        // new event class needs a larger array as well.
        Add<cVudavivOnEnterScreenEvent>(0);
        Add<cVudavivOnEnterScreenWithTableNameEvent>(1);
        Add<cVudavivOnEnterScreenWithParamEvent>(2);
        Add<cVudavivPopupScreenActivatedEvent>(3);
        Add<cVudavivPopupScreenActivatedWithParamsEvent>(4);
        Add<cKELMainMenuRootScreenOpened>(5);
        Add<cKELMainMenuRootScreenClosed>(6);
        Add<cScreenOrientationChangedEvent>(7);
        Add<cOpenDashboardMenuEvent>(8);
        Add<cVudavivStartOPMenuEvent>(9);
    }

private:
    // The name is a counted byte array, so its length comes from count and not from a terminator.
    static std::string TableName(const sTableNameUTF8& name) {
        return std::string(reinterpret_cast<const char*>(name.bytes), size_t(name.count));
    }
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handlers[10];

    template <class E> void Add(int index) {
        m_Handlers[index].Register(
            E::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<ScreenEventRecord, &ScreenEventRecord::On>(*this));
    }
    void On(cObjectPtr object) {
        // The class name comes first for any event. One without a branch below, such as
        // cKELMainMenuRootScreenOpened, gives a line of just prefix and name.
        std::string line = (prefix ? prefix() : std::string()) + ScreenEventText(object.rti->GetName());
        // RTI records are compared by address, so a branch matches that exact class and not one
        // derived from it. The match is what makes the static_cast of the untyped object pointer
        // valid.
        if (object.rti == &cVudavivOnEnterScreenWithTableNameEvent::s_ClassRTI) {
            auto* e = static_cast<cVudavivOnEnterScreenWithTableNameEvent*>(object.object);
            line += " " + ScreenEventText(e->m_ScreenName) + " uid " +
                    std::to_string(e->GetActiveTableUID()) + " table '" + TableName(e->m_TableName) + "'";
        } else if (object.rti == &cVudavivOnEnterScreenWithParamEvent::s_ClassRTI) {
            auto* e = static_cast<cVudavivOnEnterScreenWithParamEvent*>(object.object);
            line += " " + ScreenEventText(e->m_ScreenName) + " " + ScreenEventText(e->m_Param);
        } else if (object.rti == &cVudavivOnEnterScreenEvent::s_ClassRTI) {
            line +=
                " " + ScreenEventText(static_cast<cVudavivOnEnterScreenEvent*>(object.object)->m_ScreenName);
        } else if (object.rti == &cVudavivPopupScreenActivatedEvent::s_ClassRTI) {
            line += " " + ScreenEventText(
                              static_cast<cVudavivPopupScreenActivatedEvent*>(object.object)->m_ScreenName);
        } else if (object.rti == &cVudavivPopupScreenActivatedWithParamsEvent::s_ClassRTI) {
            auto* e = static_cast<cVudavivPopupScreenActivatedWithParamsEvent*>(object.object);
            line += " " + ScreenEventText(e->m_ScreenName) + " " + ScreenEventText(e->m_Params);
        } else if (object.rti == &cScreenOrientationChangedEvent::s_ClassRTI) {
            line += " " + std::to_string(
                              static_cast<cScreenOrientationChangedEvent*>(object.object)->m_Orientation);
        } else if (object.rti == &cVudavivStartOPMenuEvent::s_ClassRTI) {
            auto* e = static_cast<cVudavivStartOPMenuEvent*>(object.object);
            line += " uid " + std::to_string(e->GetTableUID()) + " table '" + TableName(e->m_TableName) + "'";
        }
        lines.push_back(line);
    }
};

// How often an event of class E was sent while the counter lived.
template <class E> class ScreenEventCount {
public:
    // Counting starts here, so the counter must exist before the action whose events are to be
    // counted.
    ScreenEventCount() {
        m_Handler.Register(
            E::s_ClassRTI.GetEvent(),
            Qo::Delegate<void(cObjectPtr)>::create<ScreenEventCount, &ScreenEventCount::On>(*this));
    }
    void On(cObjectPtr) { ++count; }
    int count = 0;
    PlatformLib::EventHandler<void(cObjectPtr)> m_Handler;
};

} // namespace qotest
