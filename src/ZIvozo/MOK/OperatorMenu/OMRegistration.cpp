// The start-up registration of the operator menu's table-logic classes; their place in the
// type initializer's order is the "OperatorMenu" list of GLRegistrationOrder.

#include "ZIvozo/MOK/OperatorMenu/BookingInterfaces.h"
#include "ZIvozo/MOK/OperatorMenu/FocusRouting.h"
#include "ZIvozo/MOK/OperatorMenu/GUIMessage.h"
#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"
#include "ZIvozo/MOK/OperatorMenu/OperatorMenu.h"
#include "ZIvozo/MOK/OperatorMenu/Setting.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

namespace {

// Each class needs its full declaration from the includes above, so a new class brings its header
// along. Plain C++ helpers such as GUIDisplay and GLDMACompare are not table-logic types and stay
// out. Some names also serve as search keys: OperatorMenu.cpp finds objects by the texts
// "GUIElement", "Setting", "FreeSetting" and "SettingsHandler", and a class renamed here without
// its text there still compiles, since the compiler does not check those strings.
const GLTypeRegistrar operatorMenuClasses[] = {
    GL_TYPE_REGISTRAR(CaseFOCUS),
    GL_TYPE_REGISTRAR(Cast_Focus_VOID),
    GL_TYPE_REGISTRAR(GUIDebugGate),
    GL_TYPE_REGISTRAR(GUIParent),
    GL_TYPE_REGISTRAR(GUIElement),
    GL_TYPE_REGISTRAR(OperatorMenu),
    GL_TYPE_REGISTRAR(GUIEntry),
    GL_TYPE_REGISTRAR(GUIMessage),
    GL_TYPE_REGISTRAR(GUIQuestion),
    GL_TYPE_REGISTRAR(GUIMenu),
    GL_TYPE_REGISTRAR(GUIItemFolder),
    GL_TYPE_REGISTRAR(GUISoundTester),
    GL_TYPE_REGISTRAR(GUIDotmatrixAnimTester),
    GL_TYPE_REGISTRAR(GUIFlasherTester),
    GL_TYPE_REGISTRAR(GUILightTester),
    GL_TYPE_REGISTRAR(GUIFolderElement),
    GL_TYPE_REGISTRAR(Booking),
    GL_TYPE_REGISTRAR(BookingINT),
    GL_TYPE_REGISTRAR(BookingString),
    GL_TYPE_REGISTRAR(BookingTIME),
    GL_TYPE_REGISTRAR(BookingAverage),
    GL_TYPE_REGISTRAR(BookingPercent),
    GL_TYPE_REGISTRAR(BookingInterface_INT),
    GL_TYPE_REGISTRAR(BookingInterface_String),
    GL_TYPE_REGISTRAR(BookingInterface_Time),
    GL_TYPE_REGISTRAR(Setting),
    GL_TYPE_REGISTRAR(FreeSetting),
    GL_TYPE_REGISTRAR(SettingsHandler),
    GL_TYPE_REGISTRAR(PreSetter),
    GL_TYPE_REGISTRAR(ReplicatorFocus),
};

} // namespace

// Stands at file scope and still reaches the array, because an unnamed namespace hides names only
// from other translation units.
GL_REGISTER_TYPES(operatorMenuClasses);
