/*
 * Runs one adjustable option as a menu page and as the source of "setted". The choice on screen
 * (current) is kept apart from the stored value, which sits in a slot fetched from the handler by
 * storageIndex. Left and Right move current, a second Enter stores, sends and commits it, and Back
 * returns to the stored value. editState carries the page through this: 0 browsing, 1 editing, 100
 * down to 2 while the save message shows. Presets arrive by name and go through the same Set();
 * PreSetter passes such a name to the handler, which hands it to the settings.
 */
#include "ZIvozo/MOK/OperatorMenu/Setting.h"

#include <stdint.h>

#include "PhysicsDescriptors/SampleBase.h"
#include "Table/TableLog.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLInterface.h"
#include "ZIvozo/MOK/GLTable.h"
#include "ZIvozo/MOK/OperatorMenu/Bookings.h"
#include "ZIvozo/MOK/OperatorMenu/SettingsHandler.h"

namespace {

// The order follows ePreset, since the index of a name here is also the index into m_presets. The
// names serve both as property names and as the keys FindPreset() compares with.
const char* const presetNames[Setting::presetCount] = {"ExtraEasy", "Easy", "NormalFactory", "Hard",
                                                       "ExtraHard"};

// Keeps the low 32 bits and reads them as signed: 4294967299 (2^32 + 3) gives 3, and -1 stays -1.
int Low32(long long v) {
    return int(uint32_t(uint64_t(v)));
}

} // namespace

// ---- Setting ---------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(Setting)

void Setting::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GUIFolderElement::GetDescStatic(), registered, "Setting", &Setting::Create, false);
    desc.SetMultiSizes(10);
    static GLStringPVP labelProvider("");
    static const char* const labelNames[labelCount] = {"value_0", "value_1", "value_2", "value_3", "value_4",
                                                       "value_5", "value_6", "value_7", "value_8", "value_9"};
    // The loop index is bound into each setter and getter, so "value_3" reads and writes
    // m_labels[3].
    for (int i = 0; i < labelCount; ++i)
        desc.AddProperty(labelNames[i], GLSetter::Make<&Setting::SetLabel>((unsigned short)i),
                         GLGetter::Make<&Setting::GetLabel>((unsigned short)i), &labelProvider, 0);
    static GLInt64PVP presetProvider(GLConstants::invalidS64);
    for (int i = 0; i < presetCount; ++i)
        desc.AddProperty(presetNames[i], GLSetter::Make<&Setting::SetPreset>((unsigned short)i),
                         GLGetter::Make<&Setting::GetPreset>((unsigned short)i), &presetProvider, 0);
    desc.AddSignal("setted", "Qo::s64", SignalsettedIndex());
    desc.AddSignal("exit", "void", SignalexitIndex());
    GLTarget::RegisterTarget(&desc);
}

Setting::~Setting() {
    for (GLStr& label : m_labels)
        label.Clear();
}

void Setting::Initialize() {
    GUIElement::Initialize();
    bool anyLabel = false;
    for (const GLStr& label : m_labels) {
        GLInterface::Get()->RegisterString(label);
        anyLabel = anyLabel || !label.IsEmpty();
    }
    if (!anyLabel && log_table.isEnabled(Qo::LogLevel_WARNING))
        log_table.log_(Qo::LogLevel_WARNING,
                       "Table logic: setting %n has no label; its choice cannot be changed", id);
    // SettingsHandler::Initialize() reads this back through GetAct() to fill the setting's slot,
    // so it must be in place before the slot is written.
    current = Low32(m_presets[Preset_NormalFactory]);
}

void Setting::PostInitialize() {
    ShowStored();
}

// Also the way out of editing and of the save message: the choice being tried is dropped.
void Setting::ShowStored() {
    editState = 0;
    current = int(StoredValue());
}

long long Setting::StoredValue() {
    BookingValue* slot = handler ? handler->SettingSlot(storageIndex) : nullptr;
    return slot ? slot->AsInt() : (long long)Low32(m_presets[Preset_NormalFactory]);
}

GLUcs2 Setting::GetTag() {
    return parent ? parent->GetTag() : GLUcs2();
}

void Setting::Set(int v) {
    // The slot is written before Apply(), which reads the value back through StoredValue(); the
    // other way round would send the old value. Committing is left to the caller, so a preset run
    // over many settings needs one commit.
    if (BookingValue* slot = handler ? handler->SettingSlot(storageIndex) : nullptr)
        *slot = BookingValue((long long)v);
    current = v;
    Apply();
}

// forceFactory replaces only what is sent. The slot and current stay as they are, so an Apply()
// with the flag cleared sends the stored choice again.
void Setting::Apply() {
    OperatorMenu* menu = GetMenu();
    if (menu && menu->forceFactory) {
        EmitValue(SignalsettedIndex(), m_presets[Preset_NormalFactory]);
        return;
    }
    EmitValue(SignalsettedIndex(), StoredValue());
}

// value is left untouched when no name matches, so callers must test the result before using it.
bool Setting::FindPreset(const Qo::PureString& name, long long& value) const {
    for (int i = 0; i < presetCount; ++i)
        if (name == Qo::PureString(presetNames[i])) {
            value = m_presets[i];
            return true;
        }
    return false;
}

void Setting::PresetSetting(const Qo::PureString& name) {
    long long v = 0;
    if (!FindPreset(name, v))
        return;
    Set(Low32(v));
}

bool Setting::IsPreset(int preset) {
    if (preset < 0 || preset >= presetCount)
        return false;
    // The stored value is compared, not current, so a choice still being tried in the menu does
    // not count.
    BookingValue* slot = handler ? handler->SettingSlot(storageIndex) : nullptr;
    const BookingValue stored = slot ? *slot : BookingValue(StoredValue());
    return BookingValue::Equal(stored, BookingValue(m_presets[preset]));
}

bool Setting::Step(int direction) {
    int index = current;
    if (index < 0 || index >= labelCount)
        index = direction > 0 ? labelCount - 1 : 0; // the first step lands on 0 (next) or 9 (previous)
    // Ten tries visit every label once, the starting one last. With labels 0 to 2 filled and
    // current at 2, stepping forward passes 3 to 9 and stops at 0 on the eighth try. With a single
    // label the search ends on that label.
    for (int tries = 0; tries < labelCount; ++tries) {
        index = direction > 0 ? (index > labelCount - 2 ? 0 : index + 1)
                              : (index - 1 < 0 ? labelCount - 1 : index - 1);
        if (!m_labels[index].IsEmpty()) {
            current = index;
            return true;
        }
    }
    return false;
}

void Setting::NextValue() {
    Step(1);
}

void Setting::PreviousValue() {
    Step(-1);
}

// The first press opens editing and the second saves. Presses while the save message runs down
// change nothing but still return true.
bool Setting::Enter() {
    if (editState == 0) {
        editState = 1;
    } else if (editState == 1) {
        Set(current);
        if (GLTable* table = dynamic_cast<GLTable*>(engine))
            table->CommitPermanent();
        editState = 100;
    }
    return true;
}

bool Setting::Left() {
    if (editState == 0) {
        if (parent)
            parent->Left();
    } else {
        PreviousValue();
    }
    return true;
}

bool Setting::Right() {
    if (editState == 0) {
        if (parent)
            parent->Right();
    } else if (editState == 1) {
        NextValue();
    }
    return true;
}

// While editing, Back only cancels. It takes another press, with editState at 0, to hand the focus
// to the parent and send "exit".
bool Setting::Back() {
    if (editState == 0) {
        if (parent)
            parent->FocusBack(this);
        EmitSignal(SignalexitIndex());
    } else {
        ShowStored();
    }
    return true;
}

void Setting::Render(GUIDisplay& display) {
    display.Clear();
    if (editState <= 1) {
        // The flag before the last argument passes from the name to the choice when editing
        // begins.
        display.TextAt(Qo::PureString("C"), Qo::PureString("2"), GetName(), editState == 0, 0);
        unsigned short number[24];
        const int n = OMText::PutNumber(number, 24, parent ? parent->GetAct() : 0, 1);
        const GLUcs2 tag = GetTag();
        const int x = display.TextAt(Qo::PureString("L"), Qo::PureString("14"),
                                     BookingText::Join({tag, Qo::PureUcs2(number, n)}), false, 0);
        // current starts at the lowest int and a preset may hold other numbers, so the range is
        // checked before m_labels is indexed. Outside 0 to 9 the choice shows as empty.
        const GLUcs2 label =
            current >= 0 && current < labelCount ? OMText::LookUp(engine, m_labels[current]) : GLUcs2();
        display.TextAt(Qo::PureString("R"), Qo::PureString("14"), label, editState == 1, float(x));
        // Tested against current, so the factory mark appears while stepping across the factory
        // choice, before anything is saved.
        if (current == m_presets[Preset_NormalFactory])
            display.TextAt(Qo::PureString("R"), Qo::PureString("24"),
                           OMText::LookUp(engine, GLStr::Ref("(FAC.SETTING)")), false, 0);
        return;
    }
    // True for the first drawing after a save; the counter is 99 by the next one, so the sound
    // starts once.
    if (editState == 100) {
        OperatorMenu* menu = GetMenu();
        if (menu && *menu->Getsnd_save())
            (*menu->Getsnd_save())->Play();
    }
    const bool factory = current == m_presets[Preset_NormalFactory];
    display.TextAt(Qo::PureString("C"), Qo::PureString("4"),
                   OMText::LookUp(engine, GLStr::Ref(factory ? "Preforming factory" : "Saving new")), true,
                   0);
    display.TextAt(Qo::PureString("C"), Qo::PureString("12"),
                   OMText::LookUp(engine, GLStr::Ref(factory ? "adjustment value" : "adjustment value2")),
                   true, 0);
    // Counts drawings, not time: the message shows for 99 calls (100 down to 2), then 1 brings the
    // page back to editing.
    --editState;
}

// ---- FreeSetting -----------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(FreeSetting)

void FreeSetting::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*Setting::GetDescStatic(), registered, "FreeSetting", &FreeSetting::Create, false);
    GLTarget::RegisterTarget(&desc);
}

void FreeSetting::PresetSetting(const Qo::PureString& name) {
    long long v = 0;
    if (!FindPreset(name, v))
        return;
    // A negative preset leaves the choice alone: with 3 stored and a preset of -1 the slot keeps
    // 3, and "setted" is still sent with 3.
    if (v < 0) {
        Apply();
        return;
    }
    Set(Low32(v));
}

void FreeSetting::Apply() {
    EmitValue(SignalsettedIndex(), StoredValue());
}

// ---- PreSetter -------------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(PreSetter)

void PreSetter::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "PreSetter", &PreSetter::Create, false);
    desc.AddSlot<&PreSetter::OnresetExtraEasySettings>("resetExtraEasySettings");
    desc.AddSlot<&PreSetter::OnresetEasySettings>("resetEasySettings");
    desc.AddSlot<&PreSetter::OnresetFactorySettings>("resetFactorySettings");
    desc.AddSlot<&PreSetter::OnresetHardSettings>("resetHardSettings");
    desc.AddSlot<&PreSetter::OnresetExtraHardSettings>("resetExtraHardSettings");
    GLTarget::RegisterTarget(&desc);
}

void PreSetter::PresetSetting(const Qo::PureString& name) {
    if (!engine)
        return;
    // Without a handler nothing happens. With one, this single call covers the table's settings
    // and the commit.
    if (SettingsHandler* handler =
            dynamic_cast<SettingsHandler*>(engine->GetSingleton(GLStr::Ref("SettingsHandler"), false)))
        handler->PresetSetting(name);
}
