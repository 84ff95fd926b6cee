#pragma once

// The vocabulary of a registered logic class as text, for descriptor goldens: "name signature
// default flags [vFrom]" per property, then the slots and signals.

#include "ZIvozo/Common/Core/GLBase.h"

#include <sstream>
#include <string>

namespace moktest {

inline std::string DescribeTarget(const char* className) {
    const auto text = [](const GLStr& s) { return std::string(s.GetText(), size_t(s.GetLength())); };
    GLTargetDesc* desc = nullptr;
    int count = 0;
    if (!GLTarget::FindType(GLStr::Ref(className), desc, count) || !desc)
        return "missing";
    std::ostringstream out;
    for (int i = 0; i < desc->properties.count; ++i) {
        GLPropertyDesc& p = desc->properties[i];
        out << text(p.name) << " " << text(p.provider->GetSignature()) << " "
            << text(p.provider->ToString(nullptr, const_cast<void*>(p.provider->GetDefaultValue()))) << " "
            << p.flags;
        if (p.versionFrom != 0 || p.versionTo != 0xFFFFFFFFu)
            out << " v" << p.versionFrom;
        out << "\n";
    }
    for (int i = 0; i < desc->slots.count; ++i)
        out << "slot " << text(desc->slots[i].name) << " " << text(desc->slots[i].argumentType) << "\n";
    for (int i = 0; i < desc->signals.count; ++i)
        out << "signal " << text(desc->signals[i].name) << " " << text(desc->signals[i].argumentType) << "\n";
    return out.str();
}

} // namespace moktest
