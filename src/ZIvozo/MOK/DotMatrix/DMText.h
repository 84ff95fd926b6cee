#pragma once

// Display fonts of the table logic ("Font") and the laid-out texts they produce. Texts are
// shared through counted handles and recycled by one process-wide pool: a released text
// keeps its glyph array, and the most recently released one is handed out first.

#include "DotMatrix/dotmatrix_text.h"
#include "Qo/Array.h"
#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLShutdownHandler.h"

class DotMatrixFont;
class GLDotMatrixTextRef;

class GLDotMatrixText : public DotMatrixText {
public:
    // Lowers the count and answers it; at 0 the text goes back into the pool.
    int RemoveRef();
    void AddRef() { ++refCount; }

    int refCount = 0;
};

// Holds one reference to a text, or none.
class GLDotMatrixTextRef {
public:
    GLDotMatrixTextRef() : m_Text(nullptr) {}
    explicit GLDotMatrixTextRef(GLDotMatrixText* text) : m_Text(nullptr) { Set(text); }
    GLDotMatrixTextRef(const GLDotMatrixTextRef& other) : m_Text(nullptr) { Set(other.m_Text); }
    ~GLDotMatrixTextRef() { Set(nullptr); }
    GLDotMatrixTextRef& operator=(const GLDotMatrixTextRef& other) {
        Set(other.m_Text);
        return *this;
    }

    // Holding the same text again changes nothing.
    void Set(GLDotMatrixText* text);
    static void RemoveRef(GLDotMatrixText* text) {
        if (text)
            text->RemoveRef();
    }
    GLDotMatrixText* Get() const { return m_Text; }
    GLDotMatrixText* operator->() const { return m_Text; }

private:
    GLDotMatrixText* m_Text;
};

class GLDotMatrixTextPool : public ZIvozo::Shutdownable {
public:
    static GLDotMatrixTextPool& Get();

    // The most recently released text, else a new one with count 0.
    GLDotMatrixText* Acquire();
    void Release(GLDotMatrixText* text) { m_Free.add(text); }
    int GetFreeCount() const { return m_Free.count; }

    // Destroys the free texts.
    void Shutdown() override;
    static void CleanupGlobalMemory() { Get().Shutdown(); }

private:
    GLDotMatrixTextPool() {}
    ~GLDotMatrixTextPool() override;

    Qo::DynamicArray<GLDotMatrixText*> m_Free;
};

class GLFont : public GLTarget {
    GL_DECLARE_TARGET(GLFont)
public:
    static constexpr int workingUnits = 1024;

    ~GLFont() override { m_font_file.Clear(); }

    void AddToLoadRepository() override;

    // Lays out at most workingUnits characters of the string into the text, a to z upper-cased
    // with AllCaps. Without a device font the text is empty.
    void GetText(GLDotMatrixTextRef text, const Qo::PureUcs2& string);

    void SetAllCaps(const bool& v) { m_AllCaps = v; }
    const bool& GetAllCaps() const { return m_AllCaps; }
    void Setfont_file(const GLStr& v) { m_font_file.Set(v); }
    const GLStr& Getfont_file() const { return m_font_file; }
    void Setspace1(const long long& v) { m_space1 = v; }
    const long long& Getspace1() const { return m_space1; }
    void Setspace2(const long long& v) { m_space2 = v; }
    const long long& Getspace2() const { return m_space2; }
    void SetBorder(const int& v) { m_Border = v; }
    const int& GetBorder() const { return m_Border; }

    DotMatrixFont* deviceFont = nullptr;

private:
    bool m_AllCaps = false;
    GLStr m_font_file;
    long long m_space1 = 0;
    long long m_space2 = 0;
    int m_Border = 0;
};

GL_DECLARE_OBJECT_PVP(GLFont, GLFont)
