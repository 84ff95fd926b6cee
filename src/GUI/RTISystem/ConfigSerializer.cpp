/*
 * Turns parsed configuration trees into RTI objects and links them to each other by path. A run
 * starts with Reset and then walks the top-level entries in file order, so an object finds only
 * the constants and templates that stand before it. While an object is being filled it sits on a
 * stack that extends the current path, and its SerializeFrom receives the serializer as an
 * argument. References are stored as full paths and resolved once the walk is over. Constants and
 * templates are pointers into the loaded trees, so those trees must outlive the walk.
 */
#include "GUI/RTISystem/ConfigSerializer.h"

#include "GUI/RTISystem/RTILog.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "Qo/FileSystem.h"

#include <cstring>

Qo::Log& log_rti = *new Qo::Log(Qo::log, Qo::PureString("rti", 3), Qo::LogLevel_NOTICE);

cGUIConfigLoader* gGUIConfigLoader = nullptr;

// ---- loaders ----

Qo::Config* cGUIDefaultConfigLoader::LoadConfig(const Qo::PureString& name, Qo::FileSystem* fs) {
    Qo::Config* config = nullptr;
    // The result code is dropped here: a missing file and a file with parse messages both give
    // null.
    TryLoadConfig(name, config, fs);
    return config;
}

int cGUIDefaultConfigLoader::TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) {
    out = nullptr;
    if (fs == nullptr)
        fs = Qo::fileSystem;
    if (!fs->exists(name))
        return Result_Missing;
    Qo::Config* config = new Qo::Config();
    Qo::TextFileMessages messages;
    const bool loaded = config->eloadFromFile(name, messages, fs);
    // a file that cannot be read says so in its messages; any other message is the parser's
    const Qo::PureString said = messages.text;
    const bool unreadable =
        !loaded && (said.firstIndexOf("cannot get size of file") >= 0 ||
                    said.firstIndexOf("cannot open file") >= 0 || said.firstIndexOf("cannot read file") >= 0);
    // A file that loaded but left messages also counts as Result_Messages, so only a load with no
    // message at all yields a config.
    const int result = unreadable                        ? Result_Missing
                       : !loaded || said.getLength() > 0 ? Result_Messages
                                                         : Result_Loaded;
    if (result != Result_Loaded) {
        delete config;
        return result;
    }
    out = config;
    return Result_Loaded;
}

void cGUIDefaultConfigLoader::ReleaseConfig(Qo::Config& config) {
    delete &config;
}

// ---- policy ----

bool cConfigPolicy::Allows(const cClassRTIBase* record) const {
    // A null list allows every class, while a non-null list with a count of 0 allows none.
    if (allowedClasses == nullptr)
        return true;
    for (int i = 0; i < allowedCount; ++i)
        if (record->IsInstanceOf(allowedClasses[i]))
            return true;
    return false;
}

bool cRTIRequirement::Accepts(const cClassRTIBase* candidate) const {
    if (record == nullptr)
        return true;
    return viaInterface ? candidate->FindInterfaceDefinition(record) != nullptr
                        : candidate->IsInstanceOf(record);
}

// ---- serializer ----

static bool fits(const Qo::PureString& text, int limit) {
    // The limit is inclusive: a name of exactly 64 characters still passes NameLength.
    return text.getLength() <= limit;
}

// The loader is chosen once, here; changing gGUIConfigLoader later does not affect this
// serializer. m_Loader may point at the member m_DefaultLoader, so a memberwise copy would refer
// to another serializer's loader.
cConfigSerializer::cConfigSerializer()
    : m_FileSystem(Qo::fileSystem), m_Loader(gGUIConfigLoader ? gGUIConfigLoader : &m_DefaultLoader) {}

// Releasing goes through m_Loader, so a host loader must outlive the serializers that took it.
cConfigSerializer::~cConfigSerializer() {
    ReleaseFiles();
}

Qo::Config* cConfigSerializer::Load(const Qo::PureString& name, const char* what) {
    Qo::Config* config = nullptr;
    const int result = m_Loader->TryLoadConfig(name, config, m_FileSystem);
    // A loader that reports success but hands back null is treated as a failure too, so callers
    // need only test the returned pointer.
    if (result != cGUIConfigLoader::Result_Loaded || config == nullptr) {
        RTILogWarning("config: %n \"%n\" %n; skipped", Qo::PureString(what), name,
                      Qo::PureString(result == cGUIConfigLoader::Result_Messages ? "does not parse"
                                                                                 : "cannot be read"));
        return nullptr;
    }
    return config;
}

void cConfigSerializer::Create(const Qo::PureString& file) {
    Reset();
    // A default path set beforehand is kept for the run. An empty one is derived from the file's
    // folder and cleared again on both exits, so the next file does not inherit it.
    const bool ownPath = m_DefaultPath.getLength() == 0;
    if (ownPath)
        SetupDefaultPath(file);
    if (Qo::Config* config = Load(file, "file")) {
        CreateFrom(*config);
        ResolveRefenrences();
        if (ownPath)
            m_DefaultPath.setLength(0);
        m_DefaultPathRefused = false;
        ReleaseFiles();
        // Released last, because the constants and templates used during CreateFrom point into
        // this tree.
        m_Loader->ReleaseConfig(*config);
        return;
    }
    if (ownPath)
        m_DefaultPath.setLength(0);
    m_DefaultPathRefused = false;
    ReleaseFiles();
}

// The caller keeps ownership of the config and must keep it alive during the call. No folder is
// derived here, so include names get a prefix only if a default path was set before.
void cConfigSerializer::Create(Qo::Config& config) {
    Reset();
    CreateFrom(config);
    ResolveRefenrences();
    ReleaseFiles();
}

void cConfigSerializer::SerializeRoot(Qo::Config& config, cObjectPtr root) {
    Reset();
    SerializeFrom(config, root);
    ResolveRefenrences();
    ReleaseFiles();
}

// Unlike SerializeRoot this neither resets nor resolves: earlier constants, templates and objects
// stay visible, and new references stay pending until ResolveRefenrences is called.
void cConfigSerializer::SerializeFrom(Qo::Config& config, cObjectPtr root) {
    WalkTopLevel(config, root, true);
}

void cConfigSerializer::CreateFrom(Qo::Config& config) {
    WalkTopLevel(config, cObjectPtr(), false);
}

// With stopAtFirstObject the walk ends at the first object entry, even if filling it fails, and
// whatever follows is not read. Files included before that point go through CreateFrom, so all
// their top-level objects are walked.
void cConfigSerializer::WalkTopLevel(Qo::Config& config, cObjectPtr root, bool stopAtFirstObject) {
    for (const Qo::ConfigNode& node : config.nodes) {
        if (node.value.isString()) {
            CreateConstant(node);
        } else if (node.value.isStruct()) {
            if (node.name == "Templates") {
                CreateTemplatesFrom(node);
            } else if (node.name == "Includes") {
                IncludeFilesFrom(node);
            } else if (stopAtFirstObject) {
                // A null root is not an error: CreateObjectIn then makes a new object from the
                // entry's class.
                const cObjectPtr filled = CreateObjectIn(node.name, node.value, root, cRTIRequirement());
                if (!filled.IsNull())
                    m_CreatedObjects.add(filled);
                return;
            } else {
                const cObjectPtr created = CreateObject(node);
                if (!created.IsNull())
                    m_CreatedObjects.add(created);
            }
        }
    }
}

void cConfigSerializer::SetupDefaultPath(const Qo::PureString& file) {
    int end = 0;
    const char separators[] = {'|', '/', '\\'};
    // Each pass searches backwards for one separator but not below the end found so far, so the
    // result is the position after the last separator of any kind. For "data|gui/main.cfg" the '|'
    // gives 5, the '/' gives 9 and the backslash changes nothing, which leaves "data|gui/".
    for (char separator : separators)
        for (int i = file.getLength() - 1; i >= end; --i)
            if (file[i] == separator) {
                end = i + 1;
                break;
            }
    // a folder that does not fit is refused, not cut: includes of this run are skipped
    m_DefaultPathRefused = end > NameLength;
    if (m_DefaultPathRefused) {
        RTILogWarning("config: the folder of \"%n\" is longer than 64 characters; its includes are skipped",
                      file);
        end = 0;
    }
    m_DefaultPath.set(file.subString(0, end));
}

// The policy, file system and default path survive a reset. The created objects are only dropped
// from the list, not destroyed, so a caller must take them from m_CreatedObjects before the next
// run.
void cConfigSerializer::Reset() {
    ReleaseFiles();
    m_Objects.removeAll();
    m_References.removeAll();
    m_Templates.removeAll();
    m_ObjectStack.removeAll();
    m_Constants.removeAll();
    m_CreatedObjects.removeAll();
    m_CurrentPath.setLength(0);
    m_IncludeDepth = 0;
    m_IncludeCount = 0;
}

void cConfigSerializer::ReleaseFiles() {
    for (Qo::Config* config : m_LoadedFiles)
        m_Loader->ReleaseConfig(*config);
    m_LoadedFiles.removeAll();
}

void cConfigSerializer::CreateConstant(const Qo::ConfigNode& node) {
    if (!fits(node.name, NameLength)) {
        RTILogWarning("config: the constant name \"%n\" is longer than 64 characters; skipped", node.name);
        return;
    }
    for (sConstEntry& constant : m_Constants)
        if (constant.name.getPureString() == node.name) {
            // A repeated constant replaces the earlier value for the lookups that follow. The
            // entry points at the node's value and does not copy it.
            constant.value = &node.value;
            return;
        }
    sConstEntry& constant = m_Constants.add();
    constant.name.set(node.name);
    constant.value = &node.value;
}

void cConfigSerializer::CreateTemplatesFrom(const Qo::ConfigNode& node) {
    for (const Qo::ConfigNode& entry : node.value.getStruct()->nodes) {
        if (!entry.value.isStruct())
            continue;
        if (!fits(entry.name, NameLength)) {
            RTILogWarning("config: the template name \"%n\" is longer than 64 characters; skipped",
                          entry.name);
            continue;
        }
        // Duplicates are not checked: FindTemplate returns the first match, so the first template
        // of a name wins, whereas for constants the last one does.
        sTemplateEntry& added = m_Templates.add();
        added.name.set(entry.name);
        added.value = &entry.value;
    }
}

void cConfigSerializer::IncludeFilesFrom(const Qo::ConfigNode& node) {
    if (!m_Policy.allowIncludes || m_DefaultPathRefused) {
        RTILogWarning("config: includes are not allowed here; \"%n\" skipped", node.name);
        return;
    }
    for (const Qo::ConfigNode& entry : node.value.getStruct()->nodes) {
        if (!entry.value.isString())
            continue;
        const Qo::PureString text = entry.value.getString();
        const Qo::PureString prefix = m_DefaultPath;
        // The prefix is the one default path of the run, also for nested includes; it is not the
        // folder of the including file. A name that already starts with it is left alone. With
        // "gui/", "a.cfg" becomes "gui/a.cfg" of length 4 + 5 = 9.
        const bool prefixed = prefix.getLength() > 0 && !text.startsWith(prefix);
        const int length = text.getLength() + (prefixed ? prefix.getLength() : 0);
        if (length > IncludeLength) {
            RTILogWarning("config: the include name \"%n\" is longer than 128 characters; skipped", text);
            continue;
        }
        Qo::EmbeddedString<IncludeLength> name;
        name.set(prefixed ? prefix : text);
        if (prefixed) {
            // The text is appended directly into the fixed buffer, which the length check above
            // makes possible. setLength must follow, since the copy alone does not change the
            // string's length.
            std::memcpy(name.getBuffer() + prefix.getLength(), text.getText(), size_t(text.getLength()));
            name.setLength(length);
        }
        if (m_IncludeDepth >= IncludeDepth) {
            RTILogWarning("config: includes nested deeper than 16; \"%n\" skipped", name.getPureString());
            continue;
        }
        if (m_IncludeCount >= MaxIncludes) {
            RTILogWarning("config: more than 256 includes; \"%n\" skipped", name.getPureString());
            continue;
        }
        // Counted before loading, so includes that fail to load use up the budget as well.
        ++m_IncludeCount;
        if (Qo::Config* config = Load(name, "include")) {
            // Kept until the end of the run, not just of this include, because constants and
            // templates from the file may be used by entries that come after it.
            m_LoadedFiles.add(config);
            ++m_IncludeDepth;
            CreateFrom(*config);
            --m_IncludeDepth;
        }
    }
}

const Qo::ConfigValue* cConfigSerializer::FindTemplate(const Qo::PureString& name) const {
    for (const sTemplateEntry& entry : m_Templates)
        if (entry.name.getPureString() == name)
            return entry.value;
    return nullptr;
}

cObjectPtr cConfigSerializer::CreateObject(const Qo::ConfigNode& node, const cRTIRequirement& requirement) {
    return CreateObjectIn(node.name, node.value, cObjectPtr(), requirement);
}

cObjectPtr cConfigSerializer::CreateObject(const Qo::PureString& name, const Qo::ConfigValue& value,
                                           const cRTIRequirement& requirement) {
    return CreateObjectIn(name, value, cObjectPtr(), requirement);
}

// Shared path for new and existing objects. Null means nothing was pushed; otherwise the push is
// matched by PopObject before returning. Only WalkTopLevel records results in m_CreatedObjects, so
// objects made through CreateObject are not listed there.
cObjectPtr cConfigSerializer::CreateObjectIn(const Qo::PureString& name, const Qo::ConfigValue& value,
                                             cObjectPtr existing, const cRTIRequirement& requirement) {
    const Qo::Config* group = value.getStruct();
    if (group == nullptr)
        return cObjectPtr();
    const Qo::ConfigValue* templ = nullptr;
    const Qo::ConfigValue* templateName = group->findConfigValue("Template");
    if (templateName && templateName->isString()) {
        templ = FindTemplate(templateName->getString());
        if (templ == nullptr) {
            RTILogWarning("config: object \"%n\" names the unknown template \"%n\"; skipped", name,
                          templateName->getString());
            return cObjectPtr();
        }
    }
    cObjectPtr object = existing;
    if (object.IsNull()) {
        // With a template the class is read from the template, and a class named by the object
        // itself is not consulted. A "Template" entry inside the template is not followed here.
        if (!PushCreateObject(name, templ ? *templ : value, requirement, object))
            return cObjectPtr();
    } else if (!PushObject(name, object)) {
        return cObjectPtr();
    }
    // The template goes first and the object's own entries second, so that the object's values are
    // applied on top of the template's.
    if (templ) {
        object.SerializeFrom(*templ, false, this);
        object.SerializeFrom(value, true, this);
    } else {
        object.SerializeFrom(value, false, this);
    }
    PopObject();
    return object;
}

bool cConfigSerializer::AllowedHere(const cClassRTIBase* record) const {
    // An empty stack means a top-level object. This works because the check runs before the new
    // object is pushed.
    if (m_Policy.topLevelOnly && m_ObjectStack.getCount() > 0)
        return true;
    return m_Policy.Allows(record);
}

bool cConfigSerializer::PushCreateObject(const Qo::PureString& name, const Qo::ConfigValue& group,
                                         const cRTIRequirement& requirement, cObjectPtr& out) {
    const Qo::Config* entries = group.getStruct();
    Qo::PureString className;
    // "Class" is taken literally and has precedence. "Type" passes through GetValue, so it may
    // name a constant that holds the class name.
    if (const Qo::ConfigValue* klass = entries->findConfigValue("Class"); klass && klass->isString())
        className = klass->getString();
    else if (const Qo::ConfigValue* type = entries->findConfigValue("Type");
             type && GetValue(*type).isString())
        className = GetValue(*type).getString();
    if (className.isNull()) {
        RTILogWarning("config: object \"%n\" has no \"Class\" or \"Type\"; skipped", name);
        return false;
    }
    cClassRTIBase* record = cClassRTIRegistry::GetInstance()->GetClass(className);
    // The order matters: the null test must come first because the later tests use the record. The
    // first failing test supplies the text of the warning.
    const char* refusal = record == nullptr              ? "is unknown"
                          : record->IsAbstract()         ? "is abstract"
                          : !AllowedHere(record)         ? "is not allowed here"
                          : !requirement.Accepts(record) ? "does not fit the property"
                          : !fits(name, NameLength)      ? "has a name longer than 64 characters"
                                                         : nullptr;
    if (refusal) {
        RTILogWarning("config: object \"%n\" of class \"%n\": the class %n; skipped", name, className,
                      Qo::PureString(refusal));
        return false;
    }
    // the path is checked before the object exists, so that a refusal leaves nothing behind
    const int pathLength = m_CurrentPath.getLength() + (m_CurrentPath.getLength() ? 1 : 0) + name.getLength();
    if (pathLength > PathLength) {
        RTILogWarning("config: the path of object \"%n\" is longer than 256 characters; skipped", name);
        return false;
    }
    out = record->CreateObject();
    // The result can be ignored, since the name and path limits that PushObject tests were already
    // met above.
    PushObject(name, out);
    return true;
}

bool cConfigSerializer::PushObject(const Qo::PureString& name, cObjectPtr object) {
    const int length = m_CurrentPath.getLength();
    const int pathLength = length + (length ? 1 : 0) + name.getLength();
    if (!fits(name, NameLength) || pathLength > PathLength) {
        RTILogWarning("config: the name or path of object \"%n\" is too long; skipped", name);
        return false;
    }
    sObjectStackInfo& info = m_ObjectStack.add();
    info.object = object;
    info.name.set(name);
    char* out = m_CurrentPath.getBuffer();
    int n = length;
    if (n)
        out[n++] = ':';
    if (name.getLength())
        std::memcpy(out + n, name.getText(), size_t(name.getLength()));
    m_CurrentPath.setLength(pathLength);
    // The entry is added before the object is filled and stays after PopObject, so references can
    // reach enclosing and finished objects alike.
    sObjectEntry& entry = m_Objects.add();
    entry.path.set(m_CurrentPath);
    entry.object = object;
    return true;
}

void cConfigSerializer::PopObject() {
    const int nameLength = m_ObjectStack.getLast().name.getLength();
    m_ObjectStack.remove();
    // Removes the name and then the colon before it, if there is one. "root:child" has length 10;
    // minus 5 gives 5, minus the colon gives 4, "root". For a lone "root" the result is 0 and no
    // colon is taken off.
    int length = m_CurrentPath.getLength() - nameLength;
    if (length > 0)
        --length;
    m_CurrentPath.setLength(length);
}

// Expects the full path from the top. If two objects share a path the first one created is
// returned; an unknown path gives null.
cObjectPtr cConfigSerializer::GetObject(const Qo::PureString& path) const {
    for (const sObjectEntry& entry : m_Objects)
        if (entry.path.getPureString() == path)
            return entry.object;
    return cObjectPtr();
}

const Qo::ConfigValue& cConfigSerializer::GetValue(const Qo::ConfigValue& value) const {
    if (!value.isString())
        return value;
    const Qo::PureString text = value.getString();
    // Numeric text is returned before the lookup, so a constant whose name reads as a number is
    // never used. The lookup is a single step: a constant that names another constant is not
    // followed further.
    if (text.isS32() || text.isS64() || text.isFloat())
        return value;
    for (const sConstEntry& constant : m_Constants)
        if (constant.name.getPureString() == text)
            return *constant.value;
    return value;
}

void cConfigSerializer::AddReference(cObjectPtr owner, cReferencedRTIProperty* property,
                                     const Qo::PureString& text) {
    sRefereneceEntry entry;
    entry.owner = owner;
    entry.property = property;
    // Parsed now rather than at the end, because a relative reference depends on the current path
    // at this moment. The property pointer is stored as is and must stay valid until
    // ResolveRefenrences.
    if (!ParseReference(text, entry)) {
        RTILogWarning("config: the reference \"%n\" makes a path longer than 256 characters; left null",
                      text);
        return;
    }
    m_References.add(entry);
}

bool cConfigSerializer::ParseReference(const Qo::PureString& text, sRefereneceEntry& entry) const {
    if (text.getLength() == 0 || text[0] != ':') {
        if (!fits(text, PathLength))
            return false;
        entry.path.set(text);
        return true;
    }
    int base = m_CurrentPath.getLength();
    int colons = 0;
    // Each leading colon cuts one name off the current path. Within "win:panel:button", ":label"
    // cuts to base 9 and gives "win:panel:label", a sibling; "::label" cuts to base 3 and gives
    // "win:label". Surplus colons stop at base 0, so the rest then counts from the top.
    while (colons < text.getLength() && text[colons] == ':') {
        int i = base - 1;
        while (i >= 0 && m_CurrentPath.getText()[i] != ':')
            --i;
        base = i < 0 ? 0 : i;
        ++colons;
    }
    const Qo::PureString rest = text.subString(colons, text.getLength() - colons);
    const int length = base + (base ? 1 : 0) + rest.getLength();
    if (length > PathLength)
        return false;
    char* out = entry.path.getBuffer();
    if (base)
        std::memcpy(out, m_CurrentPath.getText(), size_t(base));
    int n = base;
    if (base)
        out[n++] = ':';
    if (rest.getLength())
        std::memcpy(out + n, rest.getText(), size_t(rest.getLength()));
    entry.path.setLength(length);
    return true;
}

void cConfigSerializer::ResolveRefenrences() const {
    // A path that matches no object passes null to the property. The entries stay in the list
    // until Reset, so a second call would resolve them all again.
    for (const sRefereneceEntry& entry : m_References)
        entry.property->ResolveReference(entry.owner, GetObject(entry.path));
}

bool CreateTopLevelObjectsOf(const Qo::PureString& file, Qo::FileSystem* fs, const cClassRTIBase* record,
                             Qo::DynamicArray<cObjectPtr>& out) {
    cGUIDefaultConfigLoader loader;
    Qo::Config* config = nullptr;
    if (loader.TryLoadConfig(file, config, fs) != cGUIConfigLoader::Result_Loaded || config == nullptr)
        return false;
    // The policy copies only the pointer to this array, so the array must live as long as the
    // serializer uses the policy.
    const cClassRTIBase* const allowed[] = {record};
    cConfigPolicy policy;
    policy.allowedClasses = allowed;
    policy.allowedCount = 1;
    policy.allowIncludes = false;
    policy.topLevelOnly = true;
    cConfigSerializer serializer;
    serializer.SetPolicy(policy);
    serializer.SetFileSystem(fs);
    serializer.Create(*config);
    // Results are appended to out without clearing it. A file that loads but holds no fitting
    // object still returns true.
    for (cObjectPtr& created : serializer.m_CreatedObjects) {
        if (created.IsInstanceOf(record))
            out.add(created);
        else
            created.rti->DestroyObject(created);
    }
    serializer.m_CreatedObjects.removeAll();
    loader.ReleaseConfig(*config);
    return true;
}
