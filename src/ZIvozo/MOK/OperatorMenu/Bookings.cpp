/*
 * Implements the audit pages of the operator menu: fetching a booking's two values, picking the
 * column to show and turning it into text. Render calls GetValue, which takes the pair from Get,
 * chooses by the table's all-time flag and formats through the virtual Convert. The average and
 * percent pages replace GetValue instead, computing their result from two other bookings at each
 * call and showing dashes when an operand is missing or the divisor is zero. Nothing computed is
 * stored, so these pages follow the flag and the counters at once.
 */
#include "ZIvozo/MOK/OperatorMenu/Bookings.h"

#include <stdio.h>

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

namespace {

// Limit in UTF-16 units for joined texts and in bytes for the key built in Initialize; longer
// input is cut, not refused.
constexpr int textCapacity = 512;

const char guiSuffix[] = "_gui_jap";

GLUcs2 Dashes() {
    return BookingText::Ascii("--");
}

} // namespace

// Copies the parts in order into a stack buffer and stops at 512 units, so when the total is too
// long it is the last parts that lose their end.
GLUcs2 BookingText::Join(std::initializer_list<Qo::PureUcs2> parts) {
    unsigned short units[textCapacity];
    int n = 0;
    for (const Qo::PureUcs2& part : parts)
        for (int i = 0; i < part.getLength() && n < textCapacity; ++i)
            units[n++] = part.getUnits()[i];
    GLUcs2 out;
    out.Set(units, unsigned(n));
    return out;
}

GLUcs2 BookingText::Ascii(const char* text) {
    GLUcs2 out;
    out.Set(text);
    return out;
}

// ---- Booking ---------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Booking)

void Booking::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIFolderElement::GetDescStatic(), registered, "Booking", &Booking::Create, false);
    static GLInt64PVP rankProvider(GLConstants::invalidS64);
    desc.AddProperty<&Booking::SetstatRank, &Booking::GetstatRank>("statRank", &rankProvider, 0);
    static GLUcs2PVP measurementProvider("");
    desc.AddProperty<&Booking::Setmeasurement, &Booking::Getmeasurement>("measurement", &measurementProvider,
                                                                         0);
    GLTarget::RegisterTarget(&desc);
}

// The base call clears the parent and registers the plain entry name, so only the suffixed name is
// left to register here. The connection that sets the parent has to be signalled after this.
void Booking::Initialize() {
    GUIElement::Initialize();
    GLInterface* host = GLInterface::Get();
    if (!m_measurement.IsEmpty()) {
        host->RegisterStringU16(m_measurement);
        host->RegisterStringU16(BookingText::Join({m_measurement, BookingText::Ascii(guiSuffix)}));
    }
    GLStr statKey;
    const GLStr& name = GetEntryName();
    char bytes[textCapacity];
    int n = 0;
    // Stops at 496 bytes, which leaves 16 for the eight-character suffix: a very long name is cut,
    // but the suffix stays whole.
    for (int i = 0; i < name.GetLength() && n < textCapacity - 16; ++i)
        bytes[n++] = name.GetText()[i];
    for (int i = 0; guiSuffix[i]; ++i)
        bytes[n++] = guiSuffix[i];
    statKey.Set(bytes, unsigned(n));
    host->RegisterString(statKey);
}

bool Booking::AllTimeShown() {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    return table && table->GetAllTimeFlag();
}

// Puts the parent's selected index straight after the parent's tag, without the two spaces other
// elements use: tag "A" and index 3 give "A03". The index is the parent's selection, so the tag is
// right only while this booking is the selected child.
GLUcs2 Booking::GetTag() {
    if (!parent)
        return GLUcs2();
    unsigned short number[24];
    const int n = OMText::PutNumber(number, 24, parent->GetAct(), 2);
    const GLUcs2 head = parent->GetTag();
    return BookingText::Join({head, Qo::PureUcs2(number, n)});
}

bool Booking::Enter() {
    if (GLTable* table = dynamic_cast<GLTable*>(engine))
        table->SetAllTimeFlag(!table->GetAllTimeFlag());
    // Reported as handled even without a table host, where nothing is flipped. The menu focus
    // stays on this page.
    return true;
}

void Booking::Render(GUIDisplay& display) {
    display.Clear();
    display.TextAt(Qo::PureString("C"), Qo::PureString("4"), OMText::LookUp(engine, GetEntryName()), true, 0);
    // The tag has to be drawn before the value, because the value's TextAt call below takes the
    // result of this one.
    const int x = display.TextAt(Qo::PureString("L"), Qo::PureString("16"), GetTag(), false, 0);
    const GLStr column = GLStr::Ref(AllTimeShown() ? "ALL-TIME" : "LAST RESET");
    display.TextAt(Qo::PureString("L"), Qo::PureString("24"), OMText::LookUp(engine, column), false, 0);
    const GLUcs2 value = GetValue();
    const GLUcs2 unit = OMText::LookUpU16(engine, m_measurement);
    display.TextAt(Qo::PureString("R"), Qo::PureString("16"),
                   BookingText::Join({value, BookingText::Ascii(" "), unit}), false, float(x));
}

BookingValuePair Booking::Get() {
    // A booking without a handler shows its type's default in both columns: 0, an empty text, 0.0
    // seconds or, for the computed ones, the lowest float.
    if (!handler)
        return BookingValuePair{GetDefault(), GetDefault()};
    return handler->GetBooking(this);
}

GLUcs2 Booking::Convert(const BookingValue& value) {
    return value.AsStr();
}

GLUcs2 Booking::GetValue() {
    const BookingValuePair pair = Get();
    return Convert(AllTimeShown() ? pair.allTime : pair.actual);
}

// ---- typed bookings ---------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(BookingINT)

void BookingINT::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Booking::GetDescStatic(), registered, "BookingINT", &BookingINT::Create, false);
    GLTarget::RegisterTarget(&desc);
}

// Going through AsInt gives the text of a whole number even when the value arrives as a float, as
// it does when BookingAverage formats its quotient with a BookingINT summa.
GLUcs2 BookingINT::Convert(const BookingValue& value) {
    return BookingValue(value.AsInt()).AsStr();
}

GL_IMPLEMENT_TARGET(BookingString)

void BookingString::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Booking::GetDescStatic(), registered, "BookingString", &BookingString::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GL_IMPLEMENT_TARGET(BookingTIME)

void BookingTIME::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Booking::GetDescStatic(), registered, "BookingTIME", &BookingTIME::Create, false);
    GLTarget::RegisterTarget(&desc);
}

GLUcs2 BookingTIME::Convert(const BookingValue& value) {
    return Sec2Time(engine, value.AsFloat());
}

// ---- computed bookings ------------------------------------------------------------------------------

namespace {

// The shown column of a booking as a float; the lowest float for a missing booking.
float ShownFloat(Booking* self, Booking* booking) {
    // A missing handler gives the same marker as a missing booking, so the callers need one test
    // for both.
    if (!booking || !self->handler)
        return bookingLowestFloat;
    // Asks the handler of the computed booking, not that of the operand, and picks the column once
    // per operand. The result is a float, so whole numbers above 16777216 may lose their last
    // digits.
    const BookingValuePair pair = self->handler->GetBooking(booking);
    return (self->AllTimeShown() ? pair.allTime : pair.actual).AsFloat();
}

} // namespace

GL_IMPLEMENT_TARGET(BookingAverage)

void BookingAverage::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Booking::GetDescStatic(), registered, "BookingAverage", &BookingAverage::Create, false);
    static GLObjectPVPBooking summaProvider;
    desc.AddProperty<&BookingAverage::Setsumma, &BookingAverage::Getsumma>(
        "summa", &summaProvider, GLConstants::propertyFlagSerializable);
    static GLObjectPVPBookingINT countProvider;
    desc.AddProperty<&BookingAverage::Setcount, &BookingAverage::Getcount>(
        "count", &countProvider, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

GLUcs2 BookingAverage::GetValue() {
    if (!summa || !count)
        return Dashes();
    const float s = ShownFloat(this, summa);
    const float n = ShownFloat(this, count);
    // The marker is passed through unchanged, so comparing floats for equality is reliable here.
    // The zero test keeps the division below from yielding infinity or NaN.
    if (n == bookingLowestFloat || s == bookingLowestFloat || n == 0.0f)
        return Dashes();
    // The summa formats the quotient, so an average looks like what it averages: a BookingTIME of
    // 300 seconds over a count of 4 gives 75 seconds, shown as a time.
    return summa->Convert(BookingValue(s / n));
}

GL_IMPLEMENT_TARGET(BookingPercent)

void BookingPercent::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Booking::GetDescStatic(), registered, "BookingPercent", &BookingPercent::Create, false);
    static GLObjectPVPBooking partProvider;
    desc.AddProperty<&BookingPercent::Setpart, &BookingPercent::Getpart>(
        "part", &partProvider, GLConstants::propertyFlagSerializable);
    static GLObjectPVPBookingINT totalProvider;
    desc.AddProperty<&BookingPercent::Settotal, &BookingPercent::Gettotal>(
        "total", &totalProvider, GLConstants::propertyFlagSerializable);
    GLTarget::RegisterTarget(&desc);
}

GLUcs2 BookingPercent::Convert(const BookingValue& value) {
    char text[64];
    // The buffer holds any finite float: the lowest one needs 44 characters, made up of a sign, 39
    // digits, the point, two decimals and the percent sign.
    const int n = snprintf(text, sizeof text, "%05.2f%%", double(value.AsFloat()));
    if (n <= 0)
        return GLUcs2();
    return BookingText::Ascii(text);
}

GLUcs2 BookingPercent::GetValue() {
    if (!part || !total)
        return Dashes();
    const float p = ShownFloat(this, part);
    const float t = ShownFloat(this, total);
    if (t == bookingLowestFloat || p == bookingLowestFloat || t == 0.0f)
        return Dashes();
    // Formatted by this class, not by the part: a part of 3 in a total of 40 gives 7.5 and the
    // text "07.50%". A part larger than the total is not capped and shows more than 100.
    return Convert(BookingValue(100.0f * p / t));
}

// ---- statistics order -------------------------------------------------------------------------------

int BookingCompare::Compare(Booking* a, Booking* b) {
    // Whole 64-bit ranks: no overflow between far-apart ranks.
    if (a->GetstatRank() != b->GetstatRank())
        return a->GetstatRank() < b->GetstatRank() ? -1 : 1;
    // Bookings that were given no rank share the same default, so among themselves they are
    // ordered by this index.
    if (a->objectIndex != b->objectIndex)
        return a->objectIndex < b->objectIndex ? -1 : 1;
    // Reached only when rank and index both match, as when a booking is compared with itself.
    return 0;
}
