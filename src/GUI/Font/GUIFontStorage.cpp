/*
 * Builds the GUI's font list from configuration entries and answers lookups by name. Each entry is
 * dispatched on its type to a creator, which prefixes the host's font path, loads the font and
 * appends it, so an index stays valid because nothing here removes or reorders entries. Callers
 * turn a file name into an index once, then fetch the font by that index. Fonts read before a
 * graphics context exists are stored anyway and reach the device in a later upload pass.
 */
#include "GUI/Font/GUIFontStorage.h"

#include "GUI/Font/GUIFontLog.h"
#include "GUI/GUI.h"
#include "GUI/GUIParamHolder.h"
#include "Qo/Config.h"
#include "Qo/FileSystem.h"
#include "Qo/FontManager.h"
#include "Qo/Graphics.h"

Qo::Log& log_guifont = *new Qo::Log(Qo::log, Qo::PureString("guifont", 7), Qo::LogLevel_NOTICE);
Qo::Log& log_guitext = *new Qo::Log(Qo::log, Qo::PureString("guitext", 7), Qo::LogLevel_NOTICE);

namespace GUI {

namespace {

// Dereferences the GUI root's host unchecked, so the functions that use it may run only between
// cGUI::Initialize, which sets the pointer, and Shutdown, which clears it.
cGUIParamHolder& Host() {
    return *gGUI.m_Host;
}

Qo::FileSystem& GlobalFileSystem() {
    return Qo::fileSystem ? *Qo::fileSystem : Qo::fileSystem_default;
}

} // namespace

cGUIFontStorage::~cGUIFontStorage() {
    for (sGuiFontInstance& instance : m_Fonts)
        delete instance.m_Font;
}

bool cGUIFontStorage::FullName(const Qo::PureString& file, int limit, Qo::String& out) {
    const Qo::PureString path = Host().GetFontPath();
    // The sum is taken in 64 bits so two large lengths cannot overflow. The limit itself is
    // allowed: with a limit of 128, a 20-byte path takes a 108-byte file name but not a 109-byte
    // one.
    if (int64_t(path.getLength()) + file.getLength() > limit) {
        LogTo(log_guifont, "GUI font %n%n refused: the name is longer than %n bytes", path, file, limit);
        return false;
    }
    out = path;
    out += file;
    return true;
}

void cGUIFontStorage::Append(const Qo::PureString& fullName, cGUIBasicFont* font) {
    sGuiFontInstance& instance = m_Fonts.add();
    instance.m_Name = fullName;
    instance.m_Font = font;
}

cGUIQOFont* cGUIFontStorage::LoadQOFont(const Qo::PureString& fullName) {
    Qo::Graphics* graphics = Host().GetGraphics();
    cGUIQOFont* font = new cGUIQOFont;
    if (!graphics || !font->Create_NoUpload(*graphics, fullName)) {
        delete font;
        return nullptr;
    }
    // Without a context the font is still returned, not uploaded, and Upload picks it up later.
    // The false keeps the main-memory copy here, whatever the host's setting.
    if (graphics->context)
        font->Upload(*graphics->context, false);
    return font;
}

void cGUIFontStorage::CreateQOFont(const Qo::PureString& file) {
    Qo::String fullName;
    if (!FullName(file, MaxNameLength, fullName) || FindFont(fullName) >= 0)
        return;
    if (cGUIQOFont* font = LoadQOFont(fullName))
        Append(fullName, font);
}

void cGUIFontStorage::CreateQOTTFFont(const Qo::PureString& file, bool dropShadow,
                                      const Qo::Point2_float& offset, unsigned colour) {
    if (!file.endsWith(".ttf")) {
        LogTo(log_guifont, "GUI font %n skipped: a TrueType font's name ends in \".ttf\"", file);
        return;
    }
    Qo::String fullName;
    if (!FullName(file, MaxTTFNameLength, fullName))
        return;
    const int id = Qo::fontManager.addAndLoadFont(fullName);
    Qo::FontResource* resource = Qo::fontManager.getFont(id);
    // A failed load shows up here as a null resource, so no entry is added for it.
    if (!resource) {
        LogTo(log_guifont, "GUI font %n refused: not a TrueType font that can be read", fullName);
        return;
    }
    // These settings live on the engine's font, not on the store's entry, so loading the same file
    // again changes the shadow for both entries.
    resource->dropShadowEnabled = dropShadow;
    if (dropShadow) {
        resource->dropShadowOffset = offset;
        // Unpacks 0xRRGGBB into 0..1 channels and ignores the top byte: 0xFF8000 gives 1.0, about
        // 0.502 and 0.
        resource->dropShadowColour =
            Qo::ColorRgb3f{float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float(colour & 0xFF) / 255.0f};
    } else {
        resource->dropShadowOffset = Qo::Point2_float{0, 0};
    }
    // Named twice, the same file gets a second entry over the one engine font.
    Append(fullName, new cGUIQOTTFFont(id));
}

void cGUIFontStorage::CreateEmbeddedFont(const Qo::PureString& name, const Qo::PureString& defaultFile) {
    Qo::String fullName;
    if (!FullName(name, MaxNameLength, fullName) || FindFont(fullName) >= 0)
        return;
    cGUIEmbeddedFont* embedded = new cGUIEmbeddedFont;
    // The slot is stored before its default is tried, so the name can be claimed even when the
    // default is absent, too long or unreadable.
    Append(fullName, embedded);
    if (defaultFile.getLength() == 0)
        return;
    Qo::String defaultName;
    if (!FullName(defaultFile, MaxNameLength, defaultName) || !GlobalFileSystem().exists(defaultName))
        return;
    if (cGUIQOFont* font = LoadQOFont(defaultName))
        embedded->SetInner(font, true);
}

void cGUIFontStorage::CreateFontFrom(const Qo::ConfigValue& entry) {
    const Qo::Config* config = entry.getStruct();
    if (!config) {
        LogTo(log_guifont, "GUI fonts: an entry that is not a group is skipped (%n)", entry.getString());
        return;
    }
    const Qo::PureString type = (*config)[Qo::ConstString("Type")].getString();
    if (type == "QO") {
        CreateQOFont((*config)[Qo::ConstString("File")].getString());
    } else if (type == "Embedded") {
        CreateEmbeddedFont((*config)[Qo::ConstString("Name")].getString(),
                           (*config)[Qo::ConstString("Default")].getString());
    } else if (type == "QOTTF") {
        const Qo::PureString file = (*config)[Qo::ConstString("File")].getString();
        const bool dropShadow = bool((*config)[Qo::ConstString("UseDropshadow")]);
        Qo::Point2_float offset{0, 0};
        if (dropShadow) {
            float x = 0, y = 0;
            config->getl(Qo::ConstString("DropShadowXOffs"), x);
            config->getl(Qo::ConstString("DropShadowYOffs"), y);
            // The configuration gives offsets in thousandths: 2 becomes 0.002.
            offset = Qo::Point2_float{x * 0.001f, y * 0.001f};
        }
        unsigned colour = 0;
        const Qo::PureString colourText = (*config)[Qo::ConstString("OutlineColor")].getString();
        if (colourText.getLength() > 0) {
            if (colourText.isU32())
                colour = colourText.asU32();
            else
                LogTo(log_guifont, "GUI font %n: \"OutlineColor\" %n is not a number; black is used", file,
                      colourText);
        }
        CreateQOTTFFont(file, dropShadow, offset, colour);
    } else {
        LogTo(log_guifont, "GUI fonts: an entry of unknown \"Type\" %n is skipped", type);
    }
}

void cGUIFontStorage::CreateFontsFrom(const Qo::ConfigValue& fonts) {
    for (int i = 0; i < fonts.getCount(); ++i)
        CreateFontFrom(fonts[i]);
}

// Linear search by exact full name; with duplicate TrueType entries the earliest wins.
int cGUIFontStorage::FindFont(const Qo::PureString& fullName) const {
    for (int i = 0; i < m_Fonts.count; ++i)
        if (Qo::PureString(m_Fonts[i].m_Name) == fullName)
            return i;
    return -1;
}

int cGUIFontStorage::ClaimFontIndex(const Qo::PureString& file) const {
    Qo::String fullName;
    // Uses the larger limit because the name may belong to either kind of font; a name over it
    // gives -1, like an unknown one.
    if (!FullName(file, MaxTTFNameLength, fullName))
        return -1;
    return FindFont(fullName);
}

cGUIBasicFont* cGUIFontStorage::ClaimFont(int index) const {
    return m_Fonts[index].m_Font;
}

void cGUIFontStorage::Upload() {
    Qo::GraphicsContext* context = Host().GetGraphicsContext();
    if (!context)
        return;
    const bool freeMainMemory = Host().FreeTexturesFromMainMemory();
    // Skipping uploaded fonts makes repeated calls cheap; an embedded slot with no inner font
    // never counts as uploaded and is visited each time.
    for (sGuiFontInstance& instance : m_Fonts)
        if (!instance.m_Font->IsUploaded())
            instance.m_Font->Upload(*context, freeMainMemory);
}

} // namespace GUI
