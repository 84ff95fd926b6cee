/*
 * Answers text lookups from the fake's two tables and records registrations and lookups for tests
 * to inspect. UTF-16 lookup keys are converted to UTF-8 first, so both kinds of key share the
 * tables and the lookup log.
 */
#include "glcore/support/FakeGLInterface.h"

namespace gltest {

std::u16string ToU16(const Qo::PureUcs2& text) {
    std::u16string result;
    for (int i = 0; i < text.getLength(); ++i)
        result += char16_t(text.getUnits()[i]);
    return result;
}

std::u16string ToU16(const GLUcs2& text) {
    return ToU16(text.GetPureUcs2());
}

std::u16string U16FromUtf8(const std::string& utf8) {
    GLUcs2 text;
    text.Set(utf8.data(), unsigned(utf8.size()));
    return ToU16(text);
}

namespace {

std::string ToUtf8(const Qo::PureUcs2& key) {
    GLStr text;
    text.Set(key);
    return std::string(text.GetText(), size_t(text.GetLength()));
}

GLUcs2 Owned(const std::u16string& text) {
    GLUcs2 result;
    result.Set(reinterpret_cast<const unsigned short*>(text.data()), unsigned(text.size()));
    return result;
}

} // namespace

void FakeGLInterface::RegisterString(const Qo::PureString& key) {
    // A null text pointer is replaced by "" because std::string must not be built from null; its
    // length then has to be 0.
    registeredStrings.emplace_back(key.getText() ? key.getText() : "", size_t(key.getLength()));
}

void FakeGLInterface::RegisterStringU16(const Qo::PureUcs2& key) {
    registeredStringsU16.push_back(ToU16(key));
}

GLUcs2 FakeGLInterface::Answer(const std::string& key, bool englishOnly) {
    // With localization switched off, the English table serves ordinary lookups too. A key absent
    // from the chosen table falls through to the key itself, not to the other table.
    const std::map<std::string, std::u16string>& table =
        englishOnly || !localizationEnabled ? english : localized;
    auto found = table.find(key);
    if (found != table.end())
        return Owned(found->second);
    GLUcs2 text;
    text.Set(key.data(), unsigned(key.size()));
    return text;
}

GLUcs2 FakeGLInterface::GetString(const Qo::PureString& key, bool englishOnly) {
    std::string k(key.getText() ? key.getText() : "", size_t(key.getLength()));
    lookups.emplace_back(k, englishOnly);
    return Answer(k, englishOnly);
}

GLUcs2 FakeGLInterface::GetStringU16(const Qo::PureUcs2& key, bool englishOnly) {
    const std::string k = ToUtf8(key);
    lookups.emplace_back(k, englishOnly);
    return Answer(k, englishOnly);
}

// Goes straight to Answer without logging, so English lookups made this way do not show up in
// LookupCount.
GLUcs2 FakeGLInterface::GetEngString(const Qo::PureString& key) {
    return Answer(std::string(key.getText() ? key.getText() : "", size_t(key.getLength())), true);
}

GLUcs2 FakeGLInterface::GetEngStringU16(const Qo::PureUcs2& key) {
    return Answer(ToUtf8(key), true);
}

int FakeGLInterface::LookupCount(const std::string& key) const {
    int count = 0;
    for (const auto& lookup : lookups)
        if (lookup.first == key)
            ++count;
    return count;
}

} // namespace gltest
