/*
 * Keeps a small account of extra balls: an award moves one from Limit to Reached, and playing it
 * takes one from Reached. Both steps change the counters before they signal, so listeners see the
 * new values. Setting a new allowance overwrites Limit and leaves Reached alone.
 */
#include "ZIvozo/MOK/ExtraBallHandler.h"

#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/MOK/GLTable.h"

GL_IMPLEMENT_TARGET(ExtraBallHandler)

void ExtraBallHandler::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "ExtraBallHandler", &ExtraBallHandler::Create,
                   false);
    static GLIntPVP p_Limit(0);
    static GLIntPVP p_Reached(0);
    static GLInt64PVP p_ExtraPerBall(2);
    const int saved = GLConstants::propertyFlagSerializable;
    desc.AddProperty<&ExtraBallHandler::SetLimit, &ExtraBallHandler::GetLimit>("Limit", &p_Limit, saved);
    desc.AddProperty<&ExtraBallHandler::SetReached, &ExtraBallHandler::GetReached>("Reached", &p_Reached,
                                                                                   saved);
    desc.AddProperty<&ExtraBallHandler::SetExtraPerBall, &ExtraBallHandler::GetExtraPerBall>(
        "ExtraPerBall", &p_ExtraPerBall, saved);
    desc.AddSlot<&ExtraBallHandler::OnsetExtraPerBall>("setExtraPerBall");
    desc.AddSignal("extraBall", "void", SignalextraBallIndex());
    desc.AddSignal("shootAgain", "void", SignalshootAgainIndex());
    GLTarget::RegisterTarget(&desc);
}

bool ExtraBallHandler::ExtraReached() {
    // With Limit 1 and Reached 0, the first call leaves 0 and 1 and returns true; the next returns
    // false without a signal.
    if (Limit < 1)
        return false;
    --Limit;
    ++Reached;
    EmitSignal(SignalextraBallIndex());
    return true;
}

void ExtraBallHandler::UsingExtra() {
    if (Reached < 1)
        return;
    --Reached;
    EmitSignal(SignalshootAgainIndex());
}

void ExtraBallHandler::OnsetExtraPerBall(const long long& n) {
    GLTable* table = dynamic_cast<GLTable*>(engine);
    // The number is cut to 32 bits either way. An engine that is no GLTable has no tweaks, so n
    // then counts as given.
    const int count = table ? table->GetTweaks().GetExtraPerBall(int32_t(n)) : int32_t(n);
    // Replaces what was left of the limit instead of adding to it.
    Limit = count;
    ExtraPerBall = count;
}

namespace {

const GLTypeRegistrar extraBallClasses[] = {
    GL_TYPE_REGISTRAR(ExtraBallHandler),
};

} // namespace

GL_REGISTER_TYPES(extraBallClasses);
