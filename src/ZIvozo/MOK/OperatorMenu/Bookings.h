#pragma once

// A table's audit counters. Every booking is a page of the operator menu and owns no value:
// the settings handler keeps its value since the last reset and its all-time value in the
// table's permanent storage. The table's all-time flag picks the column every booking shows.

#include <initializer_list>

#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/Settings.h"
#include "ZIvozo/MOK/OperatorMenu/GUIElements.h"

class SettingsHandler;

// The value since the last reset, then the all-time value.
struct BookingValuePair {
    BookingValue actual;
    BookingValue allTime;
};

class Booking : public GUIFolderElement {
    GL_DECLARE_TARGET(Booking)
public:
    ~Booking() override { m_measurement.Clear(); }

    void Initialize() override;
    GLUcs2 GetTag() override;
    // Flips the table's all-time flag: every booking of the table switches column.
    bool Enter() override;
    bool Left() override { return parent ? parent->Left() : false; }
    bool Right() override { return parent ? parent->Right() : false; }
    void Render(GUIDisplay& display) override;

    virtual BookingValuePair Get();
    virtual GLUcs2 Convert(const BookingValue& value);
    virtual BookingValue GetDefault() { return BookingValue(0LL); }
    // The text of the column the all-time flag picks.
    virtual GLUcs2 GetValue();

    // Whether the table shows all-time values (false without a table host).
    bool AllTimeShown();

    void SetstatRank(const long long& v) { m_statRank = v; }
    const long long& GetstatRank() const { return m_statRank; }
    void Setmeasurement(const GLUcs2& v) { m_measurement = v; }
    const GLUcs2& Getmeasurement() const { return m_measurement; }

    int storageIndex = -1;
    SettingsHandler* handler = nullptr;

private:
    long long m_statRank = GLConstants::invalidS64;
    GLUcs2 m_measurement;
};

class BookingINT : public Booking {
    GL_DECLARE_TARGET(BookingINT)
public:
    GLUcs2 Convert(const BookingValue& value) override;
};

class BookingString : public Booking {
    GL_DECLARE_TARGET(BookingString)
public:
    BookingValue GetDefault() override { return BookingValue(GLUcs2()); }
};

class BookingTIME : public Booking {
    GL_DECLARE_TARGET(BookingTIME)
public:
    GLUcs2 Convert(const BookingValue& value) override;
    BookingValue GetDefault() override { return BookingValue(0.0f); }
};

// The lowest float: the default of the computed bookings, which hold no values of their own.
constexpr float bookingLowestFloat = -3.4028235e38f;

GL_DECLARE_OBJECT_PVP(Booking, Booking)
GL_DECLARE_OBJECT_PVP(BookingINT, BookingINT)
GL_DECLARE_OBJECT_PVP(BookingString, BookingString)
GL_DECLARE_OBJECT_PVP(BookingTIME, BookingTIME)

class BookingAverage : public Booking {
    GL_DECLARE_TARGET(BookingAverage)
public:
    BookingValue GetDefault() override { return BookingValue(bookingLowestFloat); }
    // summa / count in the shown column, converted by summa; "--" when it cannot be computed.
    GLUcs2 GetValue() override;

    void Setsumma(Booking* const& v) { summa = v; }
    Booking* const* Getsumma() const { return &summa; }
    void Setcount(BookingINT* const& v) { count = v; }
    BookingINT* const* Getcount() const { return &count; }

    Booking* summa = nullptr;
    BookingINT* count = nullptr;
};

class BookingPercent : public Booking {
    GL_DECLARE_TARGET(BookingPercent)
public:
    // "07.50%": at least five characters with two decimals, then the percent sign.
    GLUcs2 Convert(const BookingValue& value) override;
    BookingValue GetDefault() override { return BookingValue(bookingLowestFloat); }
    GLUcs2 GetValue() override;

    void Setpart(Booking* const& v) { part = v; }
    Booking* const* Getpart() const { return &part; }
    void Settotal(BookingINT* const& v) { total = v; }
    BookingINT* const* Gettotal() const { return &total; }

    Booking* part = nullptr;
    BookingINT* total = nullptr;
};

// Statistics order: the smaller rank first, equal ranks in creation order.
struct BookingCompare {
    // Negative when a comes before b.
    static int Compare(Booking* a, Booking* b);
};

namespace BookingText {
// Joins texts into one.
GLUcs2 Join(std::initializer_list<Qo::PureUcs2> parts);
GLUcs2 Ascii(const char* text);
} // namespace BookingText
