/*
 * Answers the table logic's text requests by looking keys up in string tables. A key is tried in
 * the game-language table, then in the English one, and at last serves as its own text. UCS-2 keys
 * are turned into UTF-8 first and then take the same path. The seam at the end creates the
 * interface object when start-up calls it.
 */
#include "ZIvozo/MOK/MOK.h"

#include "App/Applet.h"
#include "App/Controller.h"
#include "App/ShellSeams.h"
#include "App/StringTable.h"
#include "Qo/Ucs2.h"

namespace {

GLUcs2 Copy(const Qo::PureUcs2& text) {
    GLUcs2 out;
    // A negative length is taken as 0 before the cast, which would turn -1 into 4294967295.
    out.Set(text.getUnits(), unsigned(text.getLength() < 0 ? 0 : text.getLength()));
    return out;
}

// The key's UTF-8 bytes, cut at the buffer's end even inside a character.
int EncodeKey(const Qo::PureUcs2& key, char (&out)[MOKInterface::maxKeyBytes]) {
    // No terminator is written, so callers must pass the returned length along. A key of 400
    // three-byte characters fills the buffer with 341 whole ones and the first byte of the next.
    int length = 0;
    for (int i = 0; i < key.getLength() && length < MOKInterface::maxKeyBytes; ++i) {
        unsigned char bytes[4];
        const int n = Qo::Utf8Util::encode(key.getUnits() + i, 1, bytes, int(sizeof bytes));
        for (int b = 0; b < n && length < MOKInterface::maxKeyBytes; ++b)
            out[length++] = char(bytes[b]);
    }
    return length;
}

} // namespace

int MOKInterface::GetControlMethod() {
    return controller.controlMethod;
}

bool MOKInterface::IsLocalizationEnabled() {
    return gApplet.IsEFIGS();
}

void MOKInterface::RegisterString(const Qo::PureString& key) {
    (void)GetString(key, false);
}

void MOKInterface::RegisterStringU16(const Qo::PureUcs2& key) {
    (void)GetStringU16(key, false);
}

GLUcs2 MOKInterface::GetString(const Qo::PureString& key, bool english) {
    if (english)
        return GetEngString(key);
    if (key.getLength() <= 0)
        return GLUcs2();
    const int index = tableStringTable.getIndex(Qo::ConstString(key.getText(), key.getLength()));
    // A negative index means the game language lacks the key.
    if (index < 0)
        return GetEngString(key);
    return Copy(tableStringTable.getData(index));
}

GLUcs2 MOKInterface::GetEngString(const Qo::PureString& key) {
    if (key.getLength() <= 0)
        return GLUcs2();
    const int index = tableStringTable_eng.getIndex(Qo::ConstString(key.getText(), key.getLength()));
    if (index >= 0)
        return Copy(tableStringTable_eng.getData(index));
    // The key itself, as the plain interface answers it.
    GLUcs2 out;
    out.Set(key.getText(), unsigned(key.getLength()));
    return out;
}

GLUcs2 MOKInterface::GetStringU16(const Qo::PureUcs2& key, bool english) {
    char utf8[maxKeyBytes];
    const int n = EncodeKey(key, utf8);
    return GetString(Qo::PureString(utf8, n), english);
}

GLUcs2 MOKInterface::GetEngStringU16(const Qo::PureUcs2& key) {
    char utf8[maxKeyBytes];
    const int n = EncodeKey(key, utf8);
    return GetEngString(Qo::PureString(utf8, n));
}

namespace {

class MOKTableRuntimeSeam : public Seams::TableRuntime {
public:
    void createInterface() override { GLInterface::CreateInterface<MOKInterface>(); }
};

} // namespace

Seams::TableRuntime& MOKTableRuntime() {
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static MOKTableRuntimeSeam seam;
    return seam;
}
