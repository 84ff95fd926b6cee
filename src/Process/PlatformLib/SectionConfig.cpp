// The text form of sections and the serializer's loading, over PlatformLib::ConfigFile.

#include "PlatformLib/ConfigFile.h"
#include "PlatformLib/Property.h"
#include "PlatformLib/Section.h"

namespace PlatformLib {

// ---- Section --------------------------------------------------------------------------

void Section::SaveToConfig(ConfigFile& file, const Qo::PureString& name) const {
    // A section without a descriptor has no type name and no property list, so nothing is written,
    // not even an empty struct.
    if (!m_desc)
        return;
    // A named section is wrapped in a struct of its own, so "main" of type "Score" is keyed
    // "main:Score". With an empty name the properties go straight into whatever struct is open,
    // and EndStruct must then be left out to keep the pairs matched.
    const bool named = !name.isEmpty();
    if (named) {
        // Keys longer than this are cut, never written past the buffer.
        Qo::EmbeddedString<256> key;
        key.format("%n:%n", name, m_desc->name);
        file.AddStruct(key.getPureString());
    }
    const int version = m_desc->version;
    const Qo::DynamicArray<PropertyBase*>& list = m_desc->properties;
    for (int i = 0; i < list.count; ++i) {
        PropertyBase* p = list[i];
        if (p->IsSerializable(version))
            p->SaveToConfig(file, p->GetName(), p->GetStorage(this));
    }
    if (named)
        file.EndStruct();
}

// A missing node counts as success and changes nothing. On a failing property the load stops at
// once, and properties loaded before it are not rolled back.
bool Section::LoadFromConfig(ConfigPosition pos) {
    if (!pos.HasNode())
        return true;
    if (!m_desc)
        return false;
    // The root has no "name:type" key to check, so its children are read directly as properties.
    // For other nodes the type must match before the section takes the entry's name.
    if (pos.GetIndex() != pos.GetFile()->GetRoot().GetIndex()) {
        Qo::String name, type;
        ParseName(pos.GetName(), name, type);
        if (Qo::PureString(type) != Qo::PureString(m_desc->name))
            return false;
        m_name = name;
    }
    for (ConfigPosition c = pos.GetFirstChild(); c.HasNode(); c = c.GetNextSibling()) {
        // An embedded section's entry is keyed "name:type": the part before the first ':'
        // names the property.
        const Qo::PureString& key = c.GetName();
        const int colon = key.firstIndexOf(Qo::PureString(":", 1));
        // The key "ball:Ball" has its colon at 4 and looks up "ball"; a key without a colon is
        // looked up whole. Unknown properties are skipped, not treated as errors.
        const int index = FindProperty(colon < 0 ? key : key.subString(0, colon));
        if (index < 0)
            continue;
        PropertyBase* p = m_desc->properties[index];
        if (!p->LoadFromConfig(c, p->GetStorage(this)))
            return false;
    }
    return true;
}

// ---- Serializer -----------------------------------------------------------------------

Serializer::~Serializer() {
    // The sections go first: constant-string fields point into these texts.
    removeAll();
    for (int i = 0; i < m_texts.count; ++i)
        delete m_texts[i];
}

bool Serializer::LoadFromConfig(ConfigPosition pos) {
    if (!pos.HasNode())
        return true;
    for (ConfigPosition c = pos.GetFirstChild(); c.HasNode(); c = c.GetNextSibling()) {
        Qo::String name, type;
        Section::ParseName(c.GetName(), name, type);
        // A section already present under this name is loaded in place; otherwise one is created
        // and added. An entry for which Create gives nothing is passed over.
        RCOReference<Section> s = GetSection(name);
        if (!s) {
            s = Section::Create(type, name, true, nullptr);
            if (!s)
                continue;
            add(s);
        }
        // The name may belong to a section of another type, which must not be filled from this
        // entry.
        if (!s->GetDesc() || Qo::PureString(s->GetDesc()->name) != Qo::PureString(type))
            continue;
        s->LoadFromConfig(c);
    }
    return true;
}

bool Serializer::LoadFromConfigMemory(ReadBuffer& rb) {
    ConfigFile* file = new ConfigFile();
    // The list owns the text from here on, even if parsing fails, because the tree is loaded
    // either way and section fields may point into it.
    m_texts.add(file);
    const bool parsed = file->Parse(rb, ConfigFormatDefault);
    LoadFromConfig(file->GetRoot());
    return parsed;
}

bool Serializer::LoadFromConfigFile(const Qo::PureString& path) {
    ConfigFile* file = new ConfigFile();
    // No section has been loaded from this file yet, so it can be deleted on failure.
    if (!file->LoadFromFile(path, ConfigFormatDefault)) {
        delete file;
        return false;
    }
    m_texts.add(file);
    return LoadFromConfig(file->GetRoot());
}

} // namespace PlatformLib
