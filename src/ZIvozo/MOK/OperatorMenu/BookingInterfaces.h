#pragma once

// The table logic's way to a booking: it never writes one directly but signals an interface
// bound to it, which goes through the booking's settings handler (so split-screen games and
// the change event are handled in one place) and reads the values back as signals.

#include "ZIvozo/MOK/OperatorMenu/Bookings.h"

// Shared by the three interfaces: the booking's handler, or null (logged once at Initialize)
// when the logic file bound no booking.
class BookingInterfaceBase : public GLTarget {
protected:
    SettingsHandler* HandlerOf(Booking* booking);
    void CheckBound(Booking* booking);
};

class BookingInterface_INT : public BookingInterfaceBase {
    GL_DECLARE_TARGET(BookingInterface_INT)
public:
    GL_SIGNAL_INDEX(valueActual)
    GL_SIGNAL_INDEX(valueAllTime)

    void Initialize() override;

    void Oninc();
    void Onadd(const long long& n);
    void Onset(const long long& n);
    void OnsetMax(const long long& n);
    void Onget();

    void SetBooking(BookingINT* const& v) { booking = v; }
    BookingINT* const* GetBooking() const { return &booking; }

    BookingINT* booking = nullptr;
};

class BookingInterface_String : public BookingInterfaceBase {
    GL_DECLARE_TARGET(BookingInterface_String)
public:
    GL_SIGNAL_INDEX(valueActual)
    GL_SIGNAL_INDEX(valueAllTime)

    void Initialize() override;

    void Onset(const GLUcs2& text);
    void Onget();

    void SetBooking(BookingString* const& v) { booking = v; }
    BookingString* const* GetBooking() const { return &booking; }

    BookingString* booking = nullptr;
};

class BookingInterface_Time : public BookingInterfaceBase {
    GL_DECLARE_TARGET(BookingInterface_Time)
public:
    void Initialize() override;

    void Onadd(const float& seconds);
    void OnstartTimer();
    void OnaddTimeAndRestartTimer();

    void SetBooking(BookingTIME* const& v) { booking = v; }
    BookingTIME* const* GetBooking() const { return &booking; }

    BookingTIME* booking = nullptr;
    // Engine clock seconds; not a property, so neither saved nor touched by a reset or load.
    float timerStart = 0.0f;

private:
    float Clock();
};
