/*
 * Maps the provider names of object-valued properties to type signatures, and builds or checks the
 * texts that depend on them. FindSignature supplies the signature that MakeDefinition can wrap in
 * a selector definition. IsA tests a class against such a name, and FormatMismatch words the
 * message for a failed match. The table is constant, so the lookups share no changing state.
 */
#include "ZIvozo/Common/Core/GLObjectPVP.h"

#include <cstring>

#include "Qo/Fatal.h"
#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

// Joins the prefix and the name: GL_SAME(Event) gives the pair "GLObjectPVPEvent" and "Event".
// Providers whose signature differs from the rest of their name are written out in the table
// instead.
#define GL_SAME(Name)                                                                                        \
    { "GLObjectPVP" #Name, #Name }
// Expands to five rows, one per argument type; GL_CALLS(INT) begins with FunctionCall_INT_VOID.
// The five uses below give 25 rows.
#define GL_CALLS(Result)                                                                                     \
    GL_SAME(FunctionCall_##Result##_VOID), GL_SAME(FunctionCall_##Result##_BOOL),                            \
        GL_SAME(FunctionCall_##Result##_INT), GL_SAME(FunctionCall_##Result##_FLOAT),                        \
        GL_SAME(FunctionCall_##Result##_STRING)

// The lookup is a linear scan for an exact name, so row order does not affect which of two
// different names is found. The GL prefix is dropped from most GL classes but kept for GLTarget,
// the name IsA treats as the root.
const GLObjectPVPSignature signatures[] = {
    GL_SAME(ArrayBase),
    GL_SAME(BigyoManager),
    GL_SAME(Booking),
    GL_SAME(BookingINT),
    GL_SAME(BookingString),
    GL_SAME(BookingTIME),
    GL_SAME(BooleanFieldBase),
    GL_SAME(CameraInterface),
    GL_SAME(Challenge),
    GL_SAME(DMInterface),
    GL_SAME(DMInterfaceBase),
    GL_SAME(DotmatrixAnimation),
    GL_SAME(DotmatrixMessageClip),
    GL_SAME(Event),
    GL_SAME(EventEmiter),
    GL_SAME(FarSendBOOL),
    GL_SAME(FarSendFLOAT),
    GL_SAME(FarSendINT),
    GL_SAME(FarSendSTRING),
    GL_SAME(FarSendVOID),
    GL_SAME(Flash),
    GL_SAME(FloatNumber),
    GL_CALLS(VOID),
    GL_CALLS(BOOL),
    GL_CALLS(INT),
    GL_CALLS(FLOAT),
    GL_CALLS(STRING),
    GL_SAME(FunctionCallerBase),
    {"GLObjectPVPGLAnimation", "Animation"},
    {"GLObjectPVPGLArm", "Arm"},
    {"GLObjectPVPGLBall", "Ball"},
    {"GLObjectPVPGLBumper", "Bumper"},
    {"GLObjectPVPGLCollider", "Collider"},
    {"GLObjectPVPGLDiverter", "Diverter"},
    {"GLObjectPVPGLFont", "Font"},
    {"GLObjectPVPGLLight", "Light"},
    {"GLObjectPVPGLLightControllerBase", "LightControllerBase"},
    {"GLObjectPVPGLPointMagnet", "PointMagnet"},
    {"GLObjectPVPGLResourceOwnerBase", "ResourceOwnerBase"},
    {"GLObjectPVPGLSensor", "Sensor"},
    {"GLObjectPVPGLSensorInterface", "SensorInterface"},
    {"GLObjectPVPGLSpinner", "Spinner"},
    {"GLObjectPVPGLStringBase", "StringBase"},
    {"GLObjectPVPGLTarget", "GLTarget"},
    {"GLObjectPVPGLVariTarget", "VariTarget"},
    GL_SAME(GuideCharacterTaskBase),
    GL_SAME(IntNumber),
    GL_SAME(LampFx),
    GL_SAME(LampListBase),
    GL_SAME(MaterialPhysicsDescriptor),
    {"GLObjectPVPMechanicsBase", "MechanicsBaseBase"},
    {"GLObjectPVPMechanicsController", "MechanicsControllerBase"},
    GL_SAME(Message),
    GL_SAME(MessageBase),
    GL_SAME(ObjectMoverBase),
    GL_SAME(ObjectShower),
    GL_SAME(ReportBoxBOOL),
    GL_SAME(ReportBoxDMI_AND_Data_Ref),
    GL_SAME(ReportBoxFLOAT),
    GL_SAME(ReportBoxINT),
    GL_SAME(ReportBoxSTRING),
    GL_SAME(ReportBoxVOID),
    GL_SAME(SBInterfaceBase),
    GL_SAME(SampleBase),
    GL_SAME(ScoreDisplaySetup),
    GL_SAME(SlingShot),
    GL_SAME(SlowBox),
    GL_SAME(Solution),
    GL_SAME(StateHolder),
    GL_SAME(SwitchBase),
    GL_SAME(TaskBase),
    GL_SAME(TaskManager),
};

#undef GL_CALLS
#undef GL_SAME

} // namespace

const GLObjectPVPSignature* GLObjectPVPDetail::GetSignatures(int& count) {
    // Derived from the array itself, so adding a row needs no second edit.
    count = int(sizeof(signatures) / sizeof(signatures[0]));
    return signatures;
}

GLStr GLObjectPVPDetail::FindSignature(const char* providerName) {
    for (const GLObjectPVPSignature& entry : signatures) {
        if (std::strcmp(entry.provider, providerName) == 0)
            return GLStr::Ref(entry.signature);
    }
    // A provider without a row is a fatal error, so a new named provider must be added to the
    // table.
    Qo::fatal("GLObjectPVP: a named object provider is missing from the signature table");
    return GLStr();
}

GLStr GLObjectPVPDetail::MakeDefinition(const GLStr& signature) {
    // Assembled on the stack, then handed to the global allocator because the result has to
    // outlive this buffer. For "Event" the parts are 15, 5 and 6 characters, giving the 26 of
    // "ObjectSelector(Event,True)".
    char buffer[GLConstants::maxValueText];
    int length = 0;
    const int capacity = GLConstants::maxValueText;
    AppendBounded(buffer, capacity, length, "ObjectSelector(", 15);
    AppendBounded(buffer, capacity, length, signature.GetText(), signature.GetLength());
    AppendBounded(buffer, capacity, length, ",True)", 6);
    return GLBlockAllocator::GetGlobalAllocator().Allocate(buffer, unsigned(length));
}

bool GLObjectPVPDetail::IsA(const GLTargetDesc* desc, const GLStr& className) {
    // Tested before the root name, so a null descriptor is not even a GLTarget.
    if (!desc)
        return false;
    // No class chain names the root.
    if (className == "GLTarget")
        return true;
    return GLTarget::IsInstanceOf(desc, className);
}

// The buffer must have room for GLConstants::maxValueText characters, the capacity used for every
// append. Whatever length held on entry is discarded, and the text starts at the front of the
// buffer.
void GLObjectPVPDetail::FormatMismatch(const GLStr& expected, const GLStr& actual, char* buffer,
                                       int& length) {
    const int capacity = GLConstants::maxValueText;
    length = 0;
    AppendBounded(buffer, capacity, length, "Type mismatch !\nExpected type : ", 32);
    AppendBounded(buffer, capacity, length, expected.GetText(), expected.GetLength());
    AppendBounded(buffer, capacity, length, "\nActual type : ", 15);
    AppendBounded(buffer, capacity, length, actual.GetText(), actual.GetLength());
}

// Uses the same ordering as GLMap's GLStr keys, so bytes from 0x80 up come before ASCII. Both
// pointers are dereferenced and must not be null.
int GLObjectPVPDetail::CompareIds(const GLTarget* a, const GLTarget* b) {
    return GLDefaultCompare<GLStr>::compare(a->id, b->id);
}
