#pragma once

// Builds linked RTI objects from GUI configuration files: constants, templates, includes,
// objects named by path, references resolved once every object of a run exists. A
// serializer is a short-lived local; the created objects belong to the caller, also after
// a file that failed part way.

#include "GUI/RTISystem/ClassRTI.h"
#include "Qo/Config.h"

namespace Qo {
class FileSystem;
}

class cReferencedRTIProperty;

// How configuration files are read. Implementations are used from several threads.
class cGUIConfigLoader {
public:
    enum { Result_Loaded = 0, Result_Missing = 1, Result_Messages = 2 };

    virtual ~cGUIConfigLoader() {}
    virtual Qo::Config* LoadConfig(const Qo::PureString& name, Qo::FileSystem* fs) = 0;
    // 0 loaded, 1 missing or unreadable, 2 the parser produced messages; out is null unless 0.
    virtual int TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) = 0;
    virtual void ReleaseConfig(Qo::Config& config) = 0;
};

// Loads every time, caches nothing.
class cGUIDefaultConfigLoader : public cGUIConfigLoader {
public:
    Qo::Config* LoadConfig(const Qo::PureString& name, Qo::FileSystem* fs) override;
    int TryLoadConfig(const Qo::PureString& name, Qo::Config*& out, Qo::FileSystem* fs) override;
    void ReleaseConfig(Qo::Config& config) override;
};

// The host's loader, taken by serializers constructed afterwards; null: the default one.
extern cGUIConfigLoader* gGUIConfigLoader;

// What a run may build. Without a class list any concrete class may be made; with one, a
// class must be an instance (IsInstanceOf) of one of them. Files from outside get their own
// list and no includes.
struct cConfigPolicy {
    const cClassRTIBase* const* allowedClasses = nullptr;
    int allowedCount = 0;
    bool allowIncludes = true;
    // The class list holds for the objects at the top of a file only; objects created
    // inside them are their classes' own business.
    bool topLevelOnly = false;

    bool Allows(const cClassRTIBase* record) const;
};

// A class an object created in place must have: an ancestor, or an interface it offers.
struct cRTIRequirement {
    const cClassRTIBase* record = nullptr;
    bool viaInterface = false;

    bool Accepts(const cClassRTIBase* candidate) const;
};

class cConfigSerializer {
public:
    // IncludeDepth bounds nested includes, so that a file including itself stops.
    enum { NameLength = 64, IncludeLength = 128, PathLength = 256, IncludeDepth = 16, MaxIncludes = 256 };

    struct sObjectStackInfo {
        cObjectPtr object;
        Qo::EmbeddedString<NameLength> name;
    };
    struct sObjectEntry {
        Qo::EmbeddedString<PathLength> path;
        cObjectPtr object;
    };
    struct sConstEntry {
        Qo::EmbeddedString<NameLength> name;
        const Qo::ConfigValue* value;
    };
    struct sTemplateEntry {
        Qo::EmbeddedString<NameLength> name;
        const Qo::ConfigValue* value;
    };
    struct sRefereneceEntry {
        cObjectPtr owner;
        cReferencedRTIProperty* property = nullptr;
        Qo::EmbeddedString<PathLength> path;
    };

    cConfigSerializer();
    ~cConfigSerializer();
    cConfigSerializer(const cConfigSerializer&) = delete;
    cConfigSerializer& operator=(const cConfigSerializer&) = delete;

    // The policy of the following runs.
    void SetPolicy(const cConfigPolicy& policy) { m_Policy = policy; }
    void SetFileSystem(Qo::FileSystem* fs) { m_FileSystem = fs; }

    void Create(const Qo::PureString& file);
    void Create(Qo::Config& config);
    void SerializeRoot(Qo::Config& config, cObjectPtr root);
    void SerializeFrom(Qo::Config& config, cObjectPtr root);

    cObjectPtr CreateObject(const Qo::ConfigNode& node,
                            const cRTIRequirement& requirement = cRTIRequirement());
    cObjectPtr CreateObject(const Qo::PureString& name, const Qo::ConfigValue& value,
                            const cRTIRequirement& requirement = cRTIRequirement());
    cObjectPtr GetObject(const Qo::PureString& path) const;
    const Qo::ConfigValue& GetValue(const Qo::ConfigValue& value) const;
    void AddReference(cObjectPtr owner, cReferencedRTIProperty* property, const Qo::PureString& text);

    void Reset();
    void ReleaseFiles();
    void ResolveRefenrences() const;
    void CreateFrom(Qo::Config& config);
    void SetupDefaultPath(const Qo::PureString& file);
    // False when the resulting path would be longer than 256.
    bool ParseReference(const Qo::PureString& text, sRefereneceEntry& entry) const;
    const Qo::PureString GetCurrentPath() const { return m_CurrentPath; }
    const Qo::PureString GetDefaultPath() const { return m_DefaultPath; }

    Qo::DynamicArray<sObjectStackInfo> m_ObjectStack;
    Qo::DynamicArray<sObjectEntry> m_Objects;
    Qo::DynamicArray<sConstEntry> m_Constants;
    Qo::DynamicArray<sTemplateEntry> m_Templates;
    Qo::DynamicArray<sRefereneceEntry> m_References;
    Qo::EmbeddedString<PathLength> m_CurrentPath;
    Qo::FileSystem* m_FileSystem;
    Qo::EmbeddedString<NameLength> m_DefaultPath;
    Qo::DynamicArray<cObjectPtr> m_CreatedObjects;
    Qo::DynamicArray<Qo::Config*> m_LoadedFiles;
    cGUIDefaultConfigLoader m_DefaultLoader;
    cGUIConfigLoader* m_Loader;
    cConfigPolicy m_Policy;
    int m_IncludeDepth = 0;
    // Includes read by one Create: repeated includes nested to the depth bound would otherwise
    // multiply the work beyond any bound.
    int m_IncludeCount = 0;
    bool m_DefaultPathRefused = false;

private:
    Qo::Config* Load(const Qo::PureString& name, const char* what);
    bool AllowedHere(const cClassRTIBase* record) const;
    cObjectPtr CreateObjectIn(const Qo::PureString& name, const Qo::ConfigValue& value, cObjectPtr existing,
                              const cRTIRequirement& requirement);
    bool PushCreateObject(const Qo::PureString& name, const Qo::ConfigValue& group,
                          const cRTIRequirement& requirement, cObjectPtr& out);
    bool PushObject(const Qo::PureString& name, cObjectPtr object);
    void PopObject();
    const Qo::ConfigValue* FindTemplate(const Qo::PureString& name) const;
    void CreateTemplatesFrom(const Qo::ConfigNode& node);
    void IncludeFilesFrom(const Qo::ConfigNode& node);
    void CreateConstant(const Qo::ConfigNode& node);
    void WalkTopLevel(Qo::Config& config, cObjectPtr root, bool stopAtFirstObject);
};

// The objects of a file that declares objects of one class (or its heirs) at its top level
// only, without includes, in file order; the caller owns them. Objects of other classes are
// destroyed. False, with nothing made, when the file is missing, unreadable or has parse
// messages.
bool CreateTopLevelObjectsOf(const Qo::PureString& file, Qo::FileSystem* fs, const cClassRTIBase* record,
                             Qo::DynamicArray<cObjectPtr>& out);
