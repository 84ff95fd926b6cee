#pragma once

// The engine's ".cfg" language: named values (strings, structs and arrays) read from text.
// Numbers and booleans are strings converted when they are read. Loading into a config that
// already holds entries merges with them, so several texts can be layered into one.

#include "Qo/Array.h"
#include "Qo/Log.h"
#include "Qo/String.h"

namespace Qo {

class Config;
class FileSystem;

class ConfigValue {
public:
    enum Kind {
        Kind_None = 0,
        Kind_String = 1,
        Kind_Struct = 2,
        Kind_Array = 3,
    };

    int kind;
    int length; // bytes of a string, elements of an array
    union {
        char* text;            // string: owned, no terminator
        ConfigValue* elements; // array: owned; capacity is the power of two at or above length
        Config* structure;     // struct: owned
    };

    ConfigValue() : kind(Kind_None), length(0), text(nullptr) {}
    ConfigValue(const ConfigValue& other);
    ConfigValue(ConfigValue&& other) noexcept;
    ~ConfigValue() { destroy(); }
    ConfigValue& operator=(const ConfigValue& other);
    ConfigValue& operator=(ConfigValue&& other) noexcept;

    // Back to none.
    void destroy();

    bool isNone() const { return kind == Kind_None; }
    bool isString() const { return kind == Kind_String; }
    bool isStruct() const { return kind == Kind_Struct; }
    bool isArray() const { return kind == Kind_Array; }

    // The text of a string; the null string for every other kind.
    PureString getString() const;
    // The struct, or null for every other kind.
    Config* getStruct() { return kind == Kind_Struct ? structure : nullptr; }
    const Config* getStruct() const { return kind == Kind_Struct ? structure : nullptr; }

    void setString(const PureString& value);
    // Makes this an empty struct and returns it.
    Config& setStruct();
    // Makes this an empty array.
    void setArray();
    // Appends to an array (the value must be one).
    ConfigValue& append(const ConfigValue& value);

    // The element view: none has 0 elements, an array its count, a string or a struct is a
    // one-element array holding itself.
    int getCount() const;
    // Element i of an array, or the value itself at index 0 of any other kind. Out of that
    // range: a none value.
    const ConfigValue& operator[](int i) const;
    // As the const form; an array grows with none elements to hold index i. Out of range on
    // another kind: a none value that belongs to nothing.
    ConfigValue& operator[](int i);

    // True for "1", "true" and "on" in any case; every other value is false.
    explicit operator bool() const;
    bool operator==(const ConfigValue& other) const;
    bool operator!=(const ConfigValue& other) const { return !(*this == other); }

    // Parse a value from the front of text and apply it with ":=", "=", "+=" or "-="; false
    // after a diagnostic. line counts the newlines passed.
    bool set(ConstString& text, int& line, TextFileMessages& messages);
    bool update(ConstString& text, int& line, TextFileMessages& messages);
    bool add(ConstString& text, int& line, TextFileMessages& messages);
    bool remove(ConstString& text, int& line, TextFileMessages& messages);
};

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::ConfigValue)

namespace Qo {

class ConfigNode {
public:
    String name;
    ConfigValue value;

    ConfigNode() {}
    explicit ConfigNode(const PureString& n) : name(n) {}
};

} // namespace Qo

QO_DECLARE_RELOCATABLE(Qo::ConfigNode)

namespace Qo {

class Config {
public:
    DynamicArray<ConfigNode> nodes; // in order of creation

    Config() {}
    Config(const Config& other);
    Config& operator=(const Config& other);
    ~Config();

    void destroy();
    int getCount() const { return nodes.count; }
    bool operator==(const Config& other) const;
    bool operator!=(const Config& other) const { return !(*this == other); }

    // Parses text into this config, merging with what it holds. On failure every entry is
    // destroyed and false is returned; diagnostics go to messages.
    bool load(ConstString text, TextFileMessages& messages);
    // Reads the whole file through fs (the global file system when null) and loads it. A
    // file that cannot be read is reported to the file system's error handler, then the
    // load fails as eloadFromFile does.
    bool loadFromFile(ConstString name, TextFileMessages& messages, FileSystem* fs = nullptr);
    // As loadFromFile, with "cannot get size of file", "cannot open file" or "cannot read
    // file" added to messages when the file cannot be read.
    bool eloadFromFile(ConstString name, TextFileMessages& messages, FileSystem* fs = nullptr);

    // The value of the entry with exactly this name at this level, appended as none when
    // absent.
    ConfigValue& operator[](ConstString name);
    // findConfigValue; an absent key gives a none value.
    const ConfigValue& operator[](ConstString key) const;
    // A plain name at this level; "a.b" looks b up in the struct a. Null when absent.
    const ConfigValue* findConfigValue(ConstString key) const;
    ConfigValue* findConfigValue(ConstString key);
    // The entry of exactly that name at this level, or -1.
    int findNode(const PureString& name) const;

    // An existing string entry is converted into out; otherwise out keeps its value.
    void getl(ConstString name, int& out) const;
    void getl(ConstString name, float& out) const;
    // The struct of that name, appended empty when absent. An entry of another kind gives
    // an empty struct that is not stored.
    Config& subConfig(PureString name);
};

} // namespace Qo
