#pragma once

// Event emitters turn a plain logic signal (a bumper's hit, a mode's start) into a display
// event on a message channel. They may refuse to disturb a channel that already shows
// something (the event is then forwarded: effects and end reports without display) or clear
// the channel first. EventEmiterNG raises up to four events at once; EventEmiterInterface
// lends a second object the slots of an existing emitter. ScoreingForwarder goes the other
// way: fed a display signal, it awards its points and raises an event on that signal's
// channel with the points as text.
//
// A missing channel, key or emitter makes a slot do nothing.

#include "ZIvozo/MOK/DotMatrix/DMInterface.h"

namespace Qo {
namespace Fp {
class Space;
}
} // namespace Qo

class EventEmiter : public GLTarget {
    GL_DECLARE_TARGET(EventEmiter)
public:
    // The data text to restore at reset.
    void Initialize() override { initialData = m_data; }
    void Reset() override { m_data = initialData; }

    // Forwards when the channel is busy as flagged, clears first with topEvent, else raises.
    void Emit();

    void SlotHandleremit(const long long&) { Emit(); }
    void OnemitWithData(const GLUcs2& text) {
        m_data = text;
        Emit();
    }
    void OnsetData(const GLUcs2& text) { m_data = text; }
    void SlotHandlerclearDMI(const long long&);

    void Setkey(Event* const& v) { m_key = v; }
    Event* const* Getkey() const { return &m_key; }
    void SettopEvent(const bool& v) { m_topEvent = v; }
    const bool& GettopEvent() const { return m_topEvent; }
    void Setonly_if_no_other_message(const bool& v) { m_onlyIfNoMessage = v; }
    const bool& Getonly_if_no_other_message() const { return m_onlyIfNoMessage; }
    void Setonly_if_no_other_anim(const bool& v) { m_onlyIfNoAnim = v; }
    const bool& Getonly_if_no_other_anim() const { return m_onlyIfNoAnim; }
    void Setdata(const GLUcs2& v) { m_data = v; }
    const GLUcs2& Getdata() const { return m_data; }
    void SetDMI(DMInterface* const& v) { m_DMI = v; }
    DMInterface* const* GetDMI() const { return &m_DMI; }

    GLUcs2 initialData;

private:
    Event* m_key = nullptr;
    bool m_topEvent = false;
    bool m_onlyIfNoMessage = false;
    bool m_onlyIfNoAnim = false;
    GLUcs2 m_data;
    DMInterface* m_DMI = nullptr;
};

GL_DECLARE_OBJECT_PVP(EventEmiter, EventEmiter)

class EventEmiterInterface : public GLTarget {
    GL_DECLARE_TARGET(EventEmiterInterface)
public:
    void Initialize() override {}

    void SlotHandleremit(const long long&);
    void OnemitWithData(const GLUcs2& text);
    void OnsetData(const GLUcs2& text);
    void SlotHandlerclearDMI(const long long&);

    void Setkey(Event* const& v) { m_key = v; }
    Event* const* Getkey() const { return &m_key; }
    void Setemitter(EventEmiter* const& v) { m_emitter = v; }
    EventEmiter* const* Getemitter() const { return &m_emitter; }

private:
    Event* m_key = nullptr;
    EventEmiter* m_emitter = nullptr;
};

class EventEmiterNG : public GLTarget {
    GL_DECLARE_TARGET(EventEmiterNG)
public:
    static constexpr int keyCount = 4;

    void Initialize() override { initialData = m_data; }
    void Reset() override { m_data = initialData; }

    // Decides once whether the channel is busy, then forwards or raises keys 0 ... size - 1;
    // only the first may clear the channel.
    void Onemit();

    void SlotHandleremit(const long long&) { Onemit(); }
    void OnemitWithData(const GLUcs2& text) {
        m_data = text;
        Onemit();
    }
    void OnsetData(const GLUcs2& text) { m_data = text; }
    void SlotHandlerclearDMI(const long long&);

    void SettopEvent(const bool& v) { m_topEvent = v; }
    const bool& GettopEvent() const { return m_topEvent; }
    void Setonly_if_no_other_message(const bool& v) { m_onlyIfNoMessage = v; }
    const bool& Getonly_if_no_other_message() const { return m_onlyIfNoMessage; }
    void Setonly_if_no_other_anim(const bool& v) { m_onlyIfNoAnim = v; }
    const bool& Getonly_if_no_other_anim() const { return m_onlyIfNoAnim; }
    void Setdata(const GLUcs2& v) { m_data = v; }
    const GLUcs2& Getdata() const { return m_data; }
    void SetDMI(DMInterface* const& v) { m_DMI = v; }
    DMInterface* const* GetDMI() const { return &m_DMI; }
    void Setkey_(int index, Event* const& v) { m_keys[index] = v; }
    Event* const* Getkey_(int index) const { return &m_keys[index]; }

    GLUcs2 initialData;

private:
    bool m_topEvent = false;
    bool m_onlyIfNoMessage = false;
    bool m_onlyIfNoAnim = false;
    GLUcs2 m_data;
    DMInterface* m_DMI = nullptr;
    Event* m_keys[keyCount] = {};
};

class ScoreingForwarder : public GLTarget {
    GL_DECLARE_TARGET(ScoreingForwarder)
public:
    ~ScoreingForwarder() override;

    void Initialize() override {}
    // The node credited: none for "BALL" (any case), an empty name or a zero score.
    void InitializeGeometry() override;
    // Awards the points, then raises the event on the signal's channel with their text,
    // forwarded when that channel shows something.
    void Onemit_on_this(const DMI_AND_Data_Ref& ref);

    void Setevent(Event* const& v) { m_event = v; }
    Event* const* Getevent() const { return &m_event; }
    void Setscore(const long long& v) { m_score = v; }
    const long long& Getscore() const { return m_score; }
    void SetscoreGeometry(const GLStr& v) { m_scoreGeometry.Set(v); }
    const GLStr& GetscoreGeometry() const { return m_scoreGeometry; }

    Qo::Fp::Space* scoreNode = nullptr;

private:
    Event* m_event = nullptr;
    long long m_score = 100;
    GLStr m_scoreGeometry;
};
