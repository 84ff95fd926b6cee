/*
 * Lays out strings as device glyphs and recycles the results. A text is acquired from the pool,
 * filled by a font's GetText and shared through counted handles; when the last handle lets go, it
 * returns to the free list. A font can lay out text only after AddToLoadRepository has found a
 * display device.
 */
#include "ZIvozo/MOK/DotMatrix/DMText.h"

#include "DotMatrix/dotmatrix_device.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLEnumPVP.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrix.h"
#include "ZIvozo/MOK/DotMatrix/DotMatrixHost.h"

// ---- texts --------------------------------------------------------------------------------

int GLDotMatrixText::RemoveRef() {
    // The count is copied first because at 0 the text belongs to the pool again and may be handed
    // out anew.
    const int count = --refCount;
    if (count == 0)
        GLDotMatrixTextPool::Get().Release(this);
    return count;
}

void GLDotMatrixTextRef::Set(GLDotMatrixText* text) {
    if (text == m_Text)
        return;
    // The new text is counted and stored before the old one is released, so the handle never
    // points at a text already back in the pool.
    if (text)
        text->AddRef();
    GLDotMatrixText* previous = m_Text;
    m_Text = text;
    RemoveRef(previous);
}

GLDotMatrixTextPool& GLDotMatrixTextPool::Get() {
    static GLDotMatrixTextPool pool;
    return pool;
}

GLDotMatrixText* GLDotMatrixTextPool::Acquire() {
    if (m_Free.count > 0) {
        // A recycled text has count 0 but still carries its old glyphs and size, so whoever
        // acquires it must fill or empty it.
        GLDotMatrixText* text = m_Free[m_Free.count - 1];
        m_Free.remove();
        return text;
    }
    return new GLDotMatrixText;
}

void GLDotMatrixTextPool::Shutdown() {
    for (int i = 0; i < m_Free.count; ++i)
        delete m_Free[i];
    m_Free.destroy();
}

GLDotMatrixTextPool::~GLDotMatrixTextPool() {
    // Texts still held at exit are their holders'; the free ones go with the pool, so that
    // nothing is left unreachable.
    Shutdown();
}

// ---- fonts --------------------------------------------------------------------------------

GL_IMPLEMENT_TARGET(GLFont)

void GLFont::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "Font", &GLFont::Create, false);
    static GLBoolPVP allCapsProvider(false);
    desc.AddProperty<&GLFont::SetAllCaps, &GLFont::GetAllCaps>("AllCaps", &allCapsProvider, 2);
    static GLStringPVP fileProvider("");
    desc.AddProperty<&GLFont::Setfont_file, &GLFont::Getfont_file>("font_file", &fileProvider, 2);
    static GLInt64PVP space1Provider(0);
    desc.AddProperty<&GLFont::Setspace1, &GLFont::Getspace1>("space1", &space1Provider, 2);
    static GLInt64PVP space2Provider(0);
    desc.AddProperty<&GLFont::Setspace2, &GLFont::Getspace2>("space2", &space2Provider, 2);
    static BorderPVP borderProvider(0);
    desc.AddProperty<&GLFont::SetBorder, &GLFont::GetBorder>("Border", &borderProvider, 2);
    GLTarget::RegisterTarget(&desc);
}

void GLFont::AddToLoadRepository() {
    DotMatrix* dm = DMHost::GetDotMatrix(engine);
    DotMatrixDevice* device = dm ? dm->GetDevice() : nullptr;
    // Without a device deviceFont stays as it was, normally null, and GetText then yields empty
    // texts.
    if (!device)
        return;
    deviceFont = device->createFont(Qo::ConstString(m_font_file.GetText(), m_font_file.GetLength()),
                                    int(m_space1), int(m_space2), (unsigned char)m_Border);
}

void GLFont::GetText(GLDotMatrixTextRef text, const Qo::PureUcs2& string) {
    GLDotMatrixText* target = text.Get();
    if (!target)
        return;
    unsigned short buffer[workingUnits];
    int length = string.getLength();
    if (length > workingUnits)
        length = workingUnits;
    const unsigned short* units = string.getUnits();
    for (int i = 0; i < length; ++i) {
        unsigned short c = units[i];
        // Only the plain letters a to z change; accented letters pass through as they are.
        if (m_AllCaps && c >= 'a' && c <= 'z')
            c = (unsigned short)(c - 'a' + 'A');
        buffer[i] = c;
    }
    // The size must be zeroed here, or a recycled text would show its previous layout.
    if (!deviceFont) {
        target->count = 0;
        target->width = 0;
        target->height = 0;
        return;
    }
    deviceFont->getText(*target, Qo::PureUcs2(buffer, length));
}
