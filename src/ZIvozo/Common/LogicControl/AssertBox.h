#pragma once

// Check points a logic file may place on a wire. Their "input" slots accept any value and
// do nothing; the text "haFalse_akkor_megall" is kept and saved like any property.

#include "ZIvozo/Common/Core/GLBase.h"

class AssertBoxBase : public GLTarget {
    GL_DECLARE_TARGET(AssertBoxBase)
public:
    // Referred text stays shared, owned text is copied into a pooled buffer.
    void SethaFalse_akkor_megall(const GLUcs2& text) { haFalse_akkor_megall.Set(text); }
    const GLUcs2& GethaFalse_akkor_megall() const { return haFalse_akkor_megall; }

private:
    GLUcs2 haFalse_akkor_megall;
};

class AssertBoxVOID : public AssertBoxBase {
    GL_DECLARE_TARGET(AssertBoxVOID)
public:
    void SlotHandlerinput(const long long&) {}
};

class AssertBoxINT : public AssertBoxBase {
    GL_DECLARE_TARGET(AssertBoxINT)
public:
    void Oninput(const long long&) {}
};

class AssertBoxFLOAT : public AssertBoxBase {
    GL_DECLARE_TARGET(AssertBoxFLOAT)
public:
    void Oninput(const float&) {}
};

class AssertBoxSTRING : public AssertBoxBase {
    GL_DECLARE_TARGET(AssertBoxSTRING)
public:
    void Oninput(const GLUcs2&) {}
};
