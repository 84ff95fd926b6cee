/*
 * Lets table logic change and read bookings through slots and signals. Each writing slot asks
 * HandlerOf for the settings handler of the bound booking and passes the change to it as a
 * BookingValue; without a booking or a handler the slot does nothing. The get slots ask the
 * booking itself and answer with two signals, the actual value first and the all-time value
 * second. The time interface adds a stopwatch on the engine clock, whose result takes the same
 * path as a plain add.
 */
#include "ZIvozo/MOK/OperatorMenu/BookingInterfaces.h"

#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

SettingsHandler* BookingInterfaceBase::HandlerOf(Booking* booking) {
    return booking ? booking->handler : nullptr;
}

void BookingInterfaceBase::CheckBound(Booking* booking) {
    // Only a report: a booking set later works normally, because each slot looks at the pointer
    // again.
    if (!booking && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING,
                       "Table logic: booking interface %n has no booking; it does nothing", id);
}

// ---- BookingInterface_INT -----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BookingInterface_INT)

void BookingInterface_INT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BookingInterface_INT B;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BookingInterface_INT", &B::Create, false);
    static GLObjectPVPBookingINT bookingProvider;
    desc.AddProperty<&B::SetBooking, &B::GetBooking>("Booking", &bookingProvider, 0);
    desc.AddSlot<&B::Oninc>("inc");
    desc.AddSlot<&B::Onadd>("add");
    desc.AddSlot<&B::Onset>("set");
    desc.AddSlot<&B::OnsetMax>("setMax");
    desc.AddSlot<&B::Onget>("get");
    desc.AddSignal("valueActual", "Qo::s64", SignalvalueActualIndex());
    desc.AddSignal("valueAllTime", "Qo::s64", SignalvalueAllTimeIndex());
    GLTarget::RegisterTarget(&desc);
}

void BookingInterface_INT::Initialize() {
    GLTarget::Initialize();
    CheckBound(booking);
}

void BookingInterface_INT::Oninc() {
    if (SettingsHandler* h = HandlerOf(booking))
        h->IncBooking(booking);
}

void BookingInterface_INT::Onadd(const long long& n) {
    if (SettingsHandler* h = HandlerOf(booking))
        h->AddBooking(booking, BookingValue(n));
}

void BookingInterface_INT::Onset(const long long& n) {
    if (SettingsHandler* h = HandlerOf(booking))
        h->SetBooking(booking, BookingValue(n));
}

void BookingInterface_INT::OnsetMax(const long long& n) {
    if (SettingsHandler* h = HandlerOf(booking))
        h->MaxBooking(booking, BookingValue(n));
}

void BookingInterface_INT::Onget() {
    // A bound booking without a handler still answers: Booking::Get then yields the default for
    // both columns, here 0 and 0.
    if (!booking)
        return;
    // Both values come from one read made before the first signal, so a receiver that changes the
    // booking on valueActual does not alter the valueAllTime sent after it.
    const BookingValuePair p = booking->Get();
    EmitValue(SignalvalueActualIndex(), p.actual.AsInt());
    EmitValue(SignalvalueAllTimeIndex(), p.allTime.AsInt());
}

// ---- BookingInterface_String --------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BookingInterface_String)

void BookingInterface_String::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BookingInterface_String B;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BookingInterface_String", &B::Create, false);
    static GLObjectPVPBookingString bookingProvider;
    desc.AddProperty<&B::SetBooking, &B::GetBooking>("Booking", &bookingProvider,
                                                     GLConstants::propertyFlagSerializable);
    desc.AddSlot<&B::Onset>("set");
    desc.AddSlot<&B::Onget>("get");
    desc.AddSignal("valueActual", "GLUcs2", SignalvalueActualIndex());
    desc.AddSignal("valueAllTime", "GLUcs2", SignalvalueAllTimeIndex());
    GLTarget::RegisterTarget(&desc);
}

void BookingInterface_String::Initialize() {
    GLTarget::Initialize();
    CheckBound(booking);
}

void BookingInterface_String::Onset(const GLUcs2& text) {
    if (SettingsHandler* h = HandlerOf(booking))
        h->SetBooking(booking, BookingValue(text));
}

void BookingInterface_String::Onget() {
    if (!booking)
        return;
    // Read once for both signals, as in the integer interface; without a handler both texts are
    // empty.
    const BookingValuePair p = booking->Get();
    GLUcs2 actual = p.actual.AsStr();
    EmitValue(SignalvalueActualIndex(), actual);
    GLUcs2 allTime = p.allTime.AsStr();
    EmitValue(SignalvalueAllTimeIndex(), allTime);
}

// ---- BookingInterface_Time ----------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BookingInterface_Time)

void BookingInterface_Time::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    typedef BookingInterface_Time B;
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "BookingInterface_Time", &B::Create, false);
    static GLObjectPVPBookingTIME bookingProvider;
    desc.AddProperty<&B::SetBooking, &B::GetBooking>("Booking", &bookingProvider,
                                                     GLConstants::propertyFlagSerializable);
    desc.AddSlot<&B::Onadd>("add");
    desc.AddSlot<&B::OnstartTimer>("startTimer");
    desc.AddSlot<&B::OnaddTimeAndRestartTimer>("addTimeAndRestartTimer");
    GLTarget::RegisterTarget(&desc);
}

void BookingInterface_Time::Initialize() {
    GLTarget::Initialize();
    // Until startTimer runs, an interval is measured from clock zero, so the logic has to start
    // the timer before it asks for the time to be added.
    timerStart = 0.0f;
    CheckBound(booking);
}

float BookingInterface_Time::Clock() {
    return engine ? engine->GetTime() : 0.0f;
}

void BookingInterface_Time::Onadd(const float& seconds) {
    if (SettingsHandler* h = HandlerOf(booking))
        h->AddBooking(booking, BookingValue(seconds));
}

void BookingInterface_Time::OnstartTimer() {
    timerStart = Clock();
}

void BookingInterface_Time::OnaddTimeAndRestartTimer() {
    // One clock reading serves as the end of this interval and the start of the next, so no time
    // is lost or counted twice between them: started at 10.0 and called at 12.5, it adds 2.5 and
    // goes on from 12.5.
    const float now = Clock();
    const float d = now - timerStart;
    // A clock that stood still or went back adds nothing, yet the timer still restarts from the
    // present reading.
    if (d > 0.0f)
        Onadd(d);
    timerStart = now;
}
