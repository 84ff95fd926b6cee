/*
 * Supplies the default host behaviour behind a lazily created singleton. Derived hosts override
 * the virtual queries, while the clock offset, the cached separator and the component map live in
 * this base. Time is uptime minus one offset, so setting or resetting the clock changes just that
 * offset.
 */
#include "ZIvozo/Common/Core/GLInterface.h"

#include "Qo/Time.h"

GLInterface* GLInterface::m_Instance = nullptr;

GLInterface::GLInterface() : m_TimeOffset(0.0f), m_FrameRate(60.0f), m_ScoreSeparator(0) {}

GLInterface::~GLInterface() {
    // Only the current instance clears the pointer; destroying another object leaves it alone. A
    // later Get then creates a new instance.
    if (m_Instance == this)
        m_Instance = nullptr;
}

GLInterface* GLInterface::Get() {
    if (!m_Instance)
        CreateInterface<GLInterface>();
    return m_Instance;
}

void GLInterface::close() {}

int GLInterface::writeRaw(const void*, int n) {
    // Reports n bytes as written, so a caller sees the discarded data as a complete write.
    return n;
}

void GLInterface::writeSafe(const void* data, int n) {
    writeRaw(data, n);
}

int GLInterface::position() {
    return 0;
}

void GLInterface::Initialize() {}

void GLInterface::ResetTime() {
    m_TimeOffset = 0.0f;
}

void GLInterface::SetTime(float t) {
    // The offset accumulates because GetTime already has the old one subtracted. At uptime 100
    // with offset 0, SetTime(30) makes the offset 70; at uptime 110 GetTime gives 40, and
    // SetTime(10) raises it to 100.
    m_TimeOffset += GetTime() - t;
}

float GLInterface::GetTime() {
    Qo::BigTime uptime;
    uptime.setToUptime();
    // The division is done in double, before narrowing to float, to keep the precision of the
    // large tick count.
    return float(double(uptime.value) / double(Qo::bigTimeUnitsPerSecond)) - m_TimeOffset;
}

int GLInterface::GetControlMethod() {
    return Control_Other;
}

bool GLInterface::IsLocalizationEnabled() {
    return true;
}

bool GLInterface::IsFreeViewEnabled() {
    return true;
}

void GLInterface::RegisterString(const Qo::PureString&) {}

void GLInterface::RegisterStringU16(const Qo::PureUcs2&) {}

GLUcs2 GLInterface::GetString(const Qo::PureString& key, bool) {
    GLUcs2 text;
    // A negative length is treated as empty, since the conversion to unsigned would otherwise make
    // it huge.
    text.Set(key.getText(), unsigned(key.getLength() < 0 ? 0 : key.getLength()));
    return text;
}

GLUcs2 GLInterface::GetStringU16(const Qo::PureUcs2& key, bool) {
    GLUcs2 text;
    text.Set(key.getUnits(), unsigned(key.getLength() < 0 ? 0 : key.getLength()));
    return text;
}

GLUcs2 GLInterface::GetEngString(const Qo::PureString& key) {
    // The qualified call bypasses virtual dispatch, so an overridden GetString has no effect here.
    return GLInterface::GetString(key, true);
}

GLUcs2 GLInterface::GetEngStringU16(const Qo::PureUcs2& key) {
    return GLInterface::GetStringU16(key, true);
}

unsigned short GLInterface::GetScoreSeparatorChar() {
    // Zero means not looked up yet.
    if (m_ScoreSeparator == 0) {
        const GLUcs2 text = GetString(Qo::PureString("Score_Separator_Char"), false);
        m_ScoreSeparator = text.GetLength() == 1 ? text.GetText()[0] : (unsigned short)',';
    }
    return m_ScoreSeparator;
}

void GLInterface::OnPlayerChange(int) {}

void GLInterface::RegisterComponentInterface(GLComponentInterface* component) {
    if (!component)
        return;
    m_ComponentInterfaces.Add(component->GetComponentInterfaceType(), component);
}

void GLInterface::UnregisterComponentInterface(GLComponentInterface* component) {
    // Runs backwards so that a removal shifts only entries already checked.
    for (int i = m_ComponentInterfaces.GetCount() - 1; i >= 0; --i)
        if (m_ComponentInterfaces[i].value == component)
            m_ComponentInterfaces.RemoveAt(i);
}

GLComponentInterface* GLInterface::GetComponentInterface(const GLStr& name) {
    const int index = m_ComponentInterfaces.Find(name);
    return index < 0 ? nullptr : m_ComponentInterfaces[index].value;
}
