#include "ZIvozo/MOK/OperatorMenu/GUITesters.h"

#include "ZIvozo/MOK/Lights/Lamps.h"

namespace {

AllLightController* AllLights(GLEngine* engine) {
    LampHost* host = dynamic_cast<LampHost*>(engine);
    return host ? host->GetAllLightController() : nullptr;
}

} // namespace

GL_IMPLEMENT_TARGET(GUIFlasherTester)

void GUIFlasherTester::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIElement::GetDescStatic(), registered, "GUIFlasherTester", &GUIFlasherTester::Create,
                   false);
    desc.AddSlot<&GUIFlasherTester::OnsortFlashers>("sortFlashers");
    desc.AddSignal("activatedFlasherIdx", "Qo::s64", SignalactivatedFlasherIdxIndex());
    desc.AddSignal("leave", "void", SignalleaveIndex());
    GLTarget::RegisterTarget(&desc);
}

void GUIFlasherTester::TakeFocus() {
    GUIParent::TakeFocus();
    AllLightController* all = AllLights(engine);
    if (all) {
        all->ResetAll();
        if (flashers.count == 0) {
            const Qo::DynamicArray<GLLight*>& lamps = all->GetLamps();
            for (int n : all->GetFlasherNumbers())
                if (n >= 0 && n < lamps.count && lamps[n] && !lamps[n]->GetskipTest())
                    flashers.add(lamps[n]);
        }
    }
    cursor = 0;
}

bool GUIFlasherTester::Enter() {
    if (flashers.count == 0)
        return false;
    EmitValue(SignalactivatedFlasherIdxIndex(), (long long)cursor);
    return true;
}

bool GUIFlasherTester::Left() {
    if (flashers.count == 0)
        return false;
    cursor = cursor - 1 < 0 ? flashers.count - 1 : cursor - 1;
    return true;
}

bool GUIFlasherTester::Right() {
    if (flashers.count == 0)
        return false;
    cursor = cursor + 1 >= flashers.count ? 0 : cursor + 1;
    return true;
}

bool GUIFlasherTester::Back() {
    if (AllLightController* all = AllLights(engine))
        all->InitAllCtrl2();
    if (parent)
        parent->FocusBack(this);
    EmitSignal(SignalleaveIndex());
    return true;
}
