#pragma once

// The result screens' event sequencer: plays presentation events one after the other, one step
// per update of its owner: a number counting up to a target with a ticking sound, a leaderboard
// row sliding to its new place, or an event of the caller's own kind. It waits a fixed number of
// updates between two events. Everything can be skipped at once, and a screen that is left and
// entered again can restore the state in which every event that had run stands finished.

#include "GUI/GUIComponent.h"
#include "Qo/Array.h"
#include "Qo/Ucs2.h"

#include <cstdint>

class cGUIListBox;
class SingleResultLBDesc;

// An event of the caller's own kind (not owned by the sequencer).
class cResultEventHandlerCustomEvent {
public:
    virtual ~cResultEventHandlerCustomEvent() {}
    virtual void Init() {}
    // True when the event is finished.
    virtual bool Process() = 0;
    virtual void Skip() {}
    virtual bool IsSkippable() { return true; }
    // True keeps the sequencer on this event.
    virtual bool Restore() {
        Skip();
        return false;
    }
    virtual void Reset() {}
};

class cResultEventHandler {
public:
    enum { Kind_ScoreCount = 0, Kind_PlaceChange = 1, Kind_Custom = 7 };
    enum { DefaultPause = 45, CountSteps = 30, PlaceChangeTicks = 60, MaxEvents = 127, CaptionLength = 256 };
    // The value texts show millions from this value on.
    static constexpr long long kMillionsFrom = 1000000000LL;

    struct sEvent {
        uint8_t m_Kind = Kind_ScoreCount;
        Qo::EmbeddedUcs2<CaptionLength> m_Caption;
        cResultEventHandlerCustomEvent* m_Custom = nullptr;
        int32_t m_FromRow = 0;
        int32_t m_ToRow = 0;
        int32_t m_Tick = 0;
        GUI::cGUIComponent* m_ValueLabel = nullptr;
        GUI::cGUIComponent* m_TitleLabel = nullptr;
        cGUIListBox* m_ListBox = nullptr;
        SingleResultLBDesc* m_Excerpt = nullptr;
        int64_t m_Current = 0;
        int64_t m_Target = 0;
        int32_t m_EndSound = 0;
        bool m_FirstStep = true;
        bool m_Highlight = false;
        char m_Prefix = 0;
    };

    void SetComponentGroup(GUI::cGUIComponentGroup* group) { m_Group = group; }

    // End sound: a GUI sound field (KELGUI::SFX_*). False when refused (at most MaxEvents).
    bool AddScoreCountEvent(int titleId, int valueId, const Qo::PureUcs2& caption, char prefix,
                            int64_t target, int32_t endSound, bool highlight, int64_t start);
    bool AddCustomEvent(cResultEventHandlerCustomEvent& event);
    bool AddPlaceChangeEvent(int fromRow, int toRow, SingleResultLBDesc* excerpt, cGUIListBox* listBox);

    void StartProcessing() {
        m_Current = 0;
        m_Wait = 0;
    }
    void ProcessEvents();
    void SkipEvents();
    void RestoreEvents();
    void ResetEvents(bool keepIndex);
    void SkipEvent(sEvent& event);
    // One counting step: current grows towards the target; "sr_count" while below it, the end
    // sound when it reaches it.
    static void rinc(int64_t& current, int64_t target, int32_t endSound, int steps);

    bool IsStopped() const { return m_Current < 0; }
    // Playing: started and not past the last event.
    bool IsRunning() const { return m_Current >= 0 && m_Current < m_Events.getCount(); }
    int GetCurrentIndex() const { return m_Current; }
    int GetEventCount() const { return m_Events.getCount(); }
    const sEvent& GetEvent(int i) const { return m_Events[i]; }
    int GetWait() const { return m_Wait; }

    int32_t m_Pause = DefaultPause;

private:
    bool StepEvent(sEvent& event);
    bool StepScoreCount(sEvent& event);
    bool StepPlaceChange(sEvent& event);
    void ShowCaption(sEvent& event);
    void ShowValue(sEvent& event, int64_t value);
    sEvent* Append();

    GUI::cGUIComponentGroup* m_Group = nullptr;
    Qo::DynamicArray<sEvent> m_Events;
    int8_t m_Current = -1;
    int32_t m_Wait = 0;
};
