/*
 * Plays the result screen's animations as a queue, one event at a time. The Add methods append
 * counting scores, row moves and custom events; each ProcessEvents call then advances the event at
 * m_Current by one step and moves on once it reports its end. SkipEvents and RestoreEvents bring
 * events to their final display without playing them. After ResetEvents with keepIndex, the same
 * events can be added again and RestoreEvents picks up at the old position.
 */
#include "KEL_GUI/Screens/ResultEventHandler.h"

#include "App/Applet.h"
#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUITextComponents.h"
#include "KEL_GUI/GUICodes.h"
#include "KEL_GUI/GUISFX.h"
#include "KEL_GUI/KELGUILog.h"
#include "KEL_GUI/Screens/SingleResultLBDesc.h"
#include "Qo/Random.h"

namespace {

void Play(int32_t field) {
    cGUISFXInterface& sfx = GetGUISFX();
    sfx.PlaySFX(sfx.GetSound(field));
}

void SetLabel(GUI::cGUIComponent* component, const Qo::PureUcs2& text, bool highlight) {
    // A null component or one of another type fails the cast and is ignored, so events may carry
    // missing labels.
    auto* label = dynamic_cast<cSimpleLabelComponent*>(component);
    if (label == nullptr)
        return;
    label->SetText(text);
    // Only text nodes get a colour; a label on another kind of node just has its text set.
    if (label->m_NodeOwner.IsValid() && label->m_NodeOwner.m_Node->m_TypeCode == cGUIQOMovieNode::Type_Text) {
        if (highlight)
            label->m_NodeOwner.SetSelectionTextColor(false);
        else
            label->m_NodeOwner.SetDefaultTextColor(false);
    }
}

} // namespace

// Returns null when the queue is full, and each Add method passes that on as false. The callers
// fill the new event at once and do not keep the pointer.
cResultEventHandler::sEvent* cResultEventHandler::Append() {
    if (m_Events.getCount() >= MaxEvents) {
        KELGUILogWarning("result events: event %n refused (at most %n)", m_Events.getCount() + 1,
                         int(MaxEvents));
        return nullptr;
    }
    m_Events.add(sEvent());
    return &m_Events[m_Events.getCount() - 1];
}

bool cResultEventHandler::AddScoreCountEvent(int titleId, int valueId, const Qo::PureUcs2& caption,
                                             char prefix, int64_t target, int32_t endSound, bool highlight,
                                             int64_t start) {
    sEvent* event = Append();
    if (event == nullptr)
        return false;
    event->m_Kind = Kind_ScoreCount;
    // The labels are looked up now and kept as plain pointers, so the components must outlive the
    // queued event. A titleId of -1 means there is no title.
    event->m_ValueLabel = m_Group != nullptr ? m_Group->GetComponent(valueId, nullptr) : nullptr;
    event->m_TitleLabel =
        m_Group != nullptr && titleId != -1 ? m_Group->GetComponent(titleId, nullptr) : nullptr;
    const int n = caption.getLength() < CaptionLength ? caption.getLength() : CaptionLength;
    for (int i = 0; i < n; ++i)
        event->m_Caption.getBuffer()[i] = caption.getUnits()[i];
    event->m_Caption.setLength(n);
    event->m_Prefix = prefix;
    event->m_Target = target;
    event->m_EndSound = endSound;
    event->m_Highlight = highlight;
    event->m_Current = start;
    event->m_FirstStep = true;
    return true;
}

bool cResultEventHandler::AddCustomEvent(cResultEventHandlerCustomEvent& custom) {
    sEvent* event = Append();
    if (event == nullptr)
        return false;
    event->m_Kind = Kind_Custom;
    // Only the address is kept: the object must live until the events are reset. Init runs on
    // adding, not when the event's turn comes.
    event->m_Custom = &custom;
    custom.Init();
    return true;
}

bool cResultEventHandler::AddPlaceChangeEvent(int fromRow, int toRow, SingleResultLBDesc* excerpt,
                                              cGUIListBox* listBox) {
    sEvent* event = Append();
    if (event == nullptr)
        return false;
    event->m_Kind = Kind_PlaceChange;
    event->m_Tick = 0;
    event->m_FromRow = fromRow;
    event->m_ToRow = toRow;
    event->m_Excerpt = excerpt;
    event->m_ListBox = listBox;
    return true;
}

// Advances by half of target / steps plus a random share of the other half, so the digits do not
// tick evenly. With target 1000 and 10 steps, half is 50 and full is 100, so each call adds at
// least 50. The step depends on the target, not on the distance left.
void cResultEventHandler::rinc(int64_t& current, int64_t target, int32_t endSound, int steps) {
    const int64_t half = steps != 0 ? target / (2 * int64_t(steps)) : 0;
    const int64_t full = steps != 0 ? target / int64_t(steps) : 0;
    int64_t step = half;
    if (full > half)
        step += int64_t(Qo::fastRandom.getU64(uint64_t(full - half)));
    // A small target such as 5 with 10 steps divides to 0; without this minimum the count would
    // never end.
    if (step < 1)
        step = 1;
    current += step;
    if (current < target) {
        Play(KELGUI::SFX_SrCount);
    } else {
        // The last step usually overshoots, so the value is set to the exact target, and the end
        // sound replaces the counting one.
        current = target;
        Play(endSound);
    }
}

void cResultEventHandler::ShowCaption(sEvent& event) {
    if (event.m_TitleLabel != nullptr)
        SetLabel(event.m_TitleLabel, event.m_Caption, event.m_Highlight);
}

void cResultEventHandler::ShowValue(sEvent& event, int64_t value) {
    unsigned short buffer[96];
    Qo::StaticUcs2 text(buffer, 96);
    int n = 0;
    if (event.m_Prefix != 0) {
        // The cast through unsigned char keeps characters above 127 from being sign-extended into
        // wrong units.
        buffer[n++] = (unsigned short)(unsigned char)event.m_Prefix;
        if (event.m_Target >= 0)
            buffer[n++] = ' ';
    }
    // A negative target means there is no number: only the prefix is shown, without the space
    // after it.
    if (event.m_Target >= 0) {
        unsigned short digits[64];
        Qo::StaticUcs2 number(digits, 64);
        getScoreString(value, number, kMillionsFrom);
        for (int i = 0; i < number.getLength() && n < 96; ++i)
            buffer[n++] = number.getUnits()[i];
    }
    text.setLength(n);
    SetLabel(event.m_ValueLabel, text, event.m_Highlight);
}

bool cResultEventHandler::StepScoreCount(sEvent& event) {
    if (event.m_FirstStep) {
        event.m_FirstStep = false;
        ShowCaption(event);
    }
    if (event.m_Target >= 0)
        rinc(event.m_Current, event.m_Target, event.m_EndSound, CountSteps);
    ShowValue(event, event.m_Current);
    // With a negative target nothing is counted, so an event with target -1 and start 0 ends at
    // its first step.
    return event.m_Current >= event.m_Target;
}

bool cResultEventHandler::StepPlaceChange(sEvent& event) {
    ++event.m_Tick;
    // The moves happen on the ticks before the last; the last one lets FinishPlaceChange settle
    // the rows, so rounding in the fractions does not remain.
    if (event.m_Tick >= PlaceChangeTicks) {
        if (event.m_Excerpt != nullptr)
            event.m_Excerpt->FinishPlaceChange();
        if (event.m_ListBox != nullptr)
            event.m_ListBox->Refresh();
        return true;
    }
    if (event.m_Excerpt != nullptr) {
        // From row 5 to row 2 the moving row gets 3 / PlaceChangeTicks per tick, while rows 2, 3
        // and 4 each get one row's share with the opposite sign. The loop expects toRow to be
        // below fromRow.
        event.m_Excerpt->MoveRow(event.m_FromRow,
                                 float(event.m_FromRow - event.m_ToRow) / float(PlaceChangeTicks));
        for (int row = event.m_ToRow; row < event.m_FromRow; ++row)
            event.m_Excerpt->MoveRow(row, -1.0f / float(PlaceChangeTicks));
    }
    return false;
}

bool cResultEventHandler::StepEvent(sEvent& event) {
    switch (event.m_Kind) {
    case Kind_ScoreCount:
        return StepScoreCount(event);
    case Kind_PlaceChange:
        return StepPlaceChange(event);
    case Kind_Custom:
        return event.m_Custom == nullptr || event.m_Custom->Process();
    default:
        return true;
    }
}

void cResultEventHandler::ProcessEvents() {
    if (m_Current < 0 || m_Current >= m_Events.getCount())
        return;
    // A pause of 3 passes over two calls and the third starts the next event; a pause of 0 or 1
    // starts it on the next call.
    if (m_Wait >= 2) {
        --m_Wait;
        return;
    }
    m_Wait = 0;
    if (StepEvent(m_Events[m_Current])) {
        m_Wait = m_Pause;
        ++m_Current;
    }
}

// Shows an event's end state at once and without sounds from here. It can be repeated on an event
// that has already ended.
void cResultEventHandler::SkipEvent(sEvent& event) {
    switch (event.m_Kind) {
    case Kind_ScoreCount:
        event.m_Current = event.m_Target;
        event.m_FirstStep = false;
        ShowValue(event, event.m_Target);
        ShowCaption(event);
        break;
    case Kind_PlaceChange:
        if (event.m_Excerpt != nullptr)
            event.m_Excerpt->FinishPlaceChange();
        if (event.m_ListBox != nullptr)
            event.m_ListBox->Refresh();
        break;
    case Kind_Custom:
        if (event.m_Custom != nullptr)
            event.m_Custom->Skip();
        break;
    default:
        KELGUILogWarning("result events: event kind %n cannot be skipped", int(event.m_Kind));
        break;
    }
}

void cResultEventHandler::SkipEvents() {
    for (int i = 0; i < m_Events.getCount(); ++i) {
        sEvent& event = m_Events[i];
        if (event.m_Kind == Kind_Custom && (event.m_Custom == nullptr || !event.m_Custom->IsSkippable()))
            continue;
        SkipEvent(event);
        // The position follows the last event skipped, so after two counts and a custom event that
        // is not skippable it is 2, and ProcessEvents still plays the custom event.
        m_Current = int8_t(i + 1);
    }
}

void cResultEventHandler::RestoreEvents() {
    for (int i = 0; i < m_Current && i < m_Events.getCount(); ++i)
        SkipEvent(m_Events[i]);
    // An index outside the queue is set to the count, so nothing plays.
    if (m_Current < 0 || m_Current >= m_Events.getCount()) {
        m_Current = int8_t(m_Events.getCount());
        return;
    }
    sEvent& event = m_Events[m_Current];
    if (event.m_Kind == Kind_Custom) {
        // A custom event that restores itself stays current and continues; in the other cases the
        // queue moves on to the next event.
        if (event.m_Custom != nullptr && event.m_Custom->Restore())
            return;
    } else {
        SkipEvent(event);
    }
    ++m_Current;
}

void cResultEventHandler::ResetEvents(bool keepIndex) {
    m_Wait = 0;
    m_Events.removeAll();
    // Keeping the index is what lets RestoreEvents tell which of the newly added events were
    // already played.
    if (!keepIndex)
        m_Current = -1;
}
