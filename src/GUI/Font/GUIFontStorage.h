#pragma once

// The store of every GUI font, keyed by full file name (the host's font path, then the
// name). A font's index is its place in the store; fonts are only ever added.

#include "GUI/Font/GUIFont.h"
#include "Qo/Array.h"
#include "Qo/String.h"

namespace Qo {
class Config;
class ConfigValue;
} // namespace Qo

namespace GUI {

class cGUIFontStorage {
public:
    // Longest full names kept; longer ones are refused, not cut.
    enum { MaxNameLength = 128, MaxTTFNameLength = 256 };

    struct sGuiFontInstance {
        Qo::String m_Name;
        cGUIBasicFont* m_Font = nullptr; // owned
    };

    cGUIFontStorage() {}
    ~cGUIFontStorage();
    cGUIFontStorage(const cGUIFontStorage&) = delete;
    cGUIFontStorage& operator=(const cGUIFontStorage&) = delete;

    void Initialize() {}
    void CreateQOFont(const Qo::PureString& file);
    void CreateQOTTFFont(const Qo::PureString& file, bool dropShadow, const Qo::Point2_float& offset,
                         unsigned colour);
    void CreateEmbeddedFont(const Qo::PureString& name, const Qo::PureString& defaultFile);
    // One element of the pre-initialisation configuration's "Fonts" list, by its "Type";
    // an element that is not a struct, or names no known type, is skipped with a log line.
    void CreateFontFrom(const Qo::ConfigValue& entry);
    void CreateFontsFrom(const Qo::ConfigValue& fonts);

    int FindFont(const Qo::PureString& fullName) const;
    int ClaimFontIndex(const Qo::PureString& file) const;
    // The index must be one the store gave out.
    cGUIBasicFont* ClaimFont(int index) const;
    void Upload();

    int GetCount() const { return m_Fonts.count; }

    Qo::DynamicArray<sGuiFontInstance> m_Fonts;

private:
    // Font path + file; false (logged) when the name would be longer than the limit.
    static bool FullName(const Qo::PureString& file, int limit, Qo::String& out);
    // A bitmap font read and uploaded, or null (the reader logged why).
    static cGUIQOFont* LoadQOFont(const Qo::PureString& fullName);
    void Append(const Qo::PureString& fullName, cGUIBasicFont* font);
};

} // namespace GUI
