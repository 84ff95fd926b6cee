// The binary form of a table's logic file:
//   name (string) | objects: class (dictionary string) and id, up to the class "END" |
//   properties: u16 object index (0xFFFF ends), then property name and value, up to "END" |
//   connections: u16 source (0xFFFF ends), signal, u16 destination, slot.
// A dictionary string is a u16 index of a string seen before, or 0xFFFF and a new string.
// Object providers read their value as a u16 object index; every other value is the
// dictionary string of its text.
//
// The file is outside data: a cut file, an index out of range, an unknown class or property
// stops the reader with false. After an unknown class later indices would name the wrong
// objects, and an unknown property's value form cannot be known.

#include <cstring>

#include "Qo/InputStream.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLSaveConstants.h"
#include "ZIvozo/Common/Core/GLStreamReader.h"
#include "ZIvozo/Common/Core/GLTextParser.h"
#include "ZIvozo/Common/Core/GLUtils.h"

namespace {

// A string of the file; null stands for the script's None.
struct BinString {
    GLStr text;
    bool null = true;

    Qo::PureString View() const { return null ? Qo::PureString() : text.GetPureString(); }
    bool Is(const char* s) const { return !null && text == s; }
};

// A length byte (255: null) and the bytes, copied into the engine.
bool ReadString(GLStreamReader& reader, GLEngine* engine, BinString& out) {
    unsigned char length = 0;
    if (!reader.Read(length))
        return false;
    out.null = length == GLConstants::nullStringLength;
    out.text.Clear();
    if (out.null)
        return true;
    char bytes[256];
    if (!reader.ReadLE(bytes, length))
        return false;
    out.text = engine->Allocate(bytes, length);
    return true;
}

// The strings already seen in one file, indexed from 0.
class Dictionary {
public:
    // False for a cut file or an index the dictionary does not hold.
    bool Read(GLStreamReader& reader, GLEngine* engine, BinString& out) {
        unsigned short index = 0;
        if (!reader.Read(index))
            return false;
        if (index == GLConstants::binNewString) {
            if (!ReadString(reader, engine, out))
                return false;
            m_Strings.add(out);
            return true;
        }
        if (index >= m_Strings.count)
            return false;
        out = m_Strings[index];
        return true;
    }

private:
    Qo::DynamicArray<BinString> m_Strings;
};

// What a read changed of the objects that were there before it, to be put back when the
// file is refused: connection-table entries and keys the file's objects took over. (The
// reader runs on a fresh engine; property values a file gives earlier objects stay.)
struct ReadUndo {
    struct Connection {
        GLTarget* source;
        int signal;
        unsigned short previous;
    };
    struct Key {
        GLStr key;
        GLTarget* previous;
    };
    Qo::DynamicArray<Connection> connections;
    Qo::DynamicArray<Key> keys;
};

bool ReadBin(GLEngine& engine, Qo::InputStream& stream, int firstObject, ReadUndo& undo) {
    GLProfiler whole;
    whole.Start("Parsing skeleton", false);
    GLStreamReader reader(stream);
    Dictionary dictionary;
    engine.ReserveObjects(GLConstants::readerObjectReserve);

    BinString name;
    if (!ReadString(reader, &engine, name))
        return false;
    engine.SetName(name.text);

    GLProfiler phase;
    phase.Start("  Parsing objects", false);
    for (;;) {
        BinString className;
        if (!dictionary.Read(reader, &engine, className))
            return false;
        if (className.Is(GLConstants::binEndMarker))
            break;
        BinString id;
        if (!ReadString(reader, &engine, id))
            return false;
        GLStr objectId = id.text;
        if (objectId.IsEmpty()) {
            const char* generated = GenName(engine.GetObjectCount());
            objectId = engine.Allocate(generated, unsigned(std::strlen(generated)));
        }
        if (GLTarget* previous = engine.FindObjectByShortID(objectId)) {
            ReadUndo::Key& key = undo.keys.add();
            key.key = objectId;
            key.previous = previous;
        }
        GLTarget* target = GLTarget::Create(&engine, className.text, objectId, false);
        if (!target || !engine.AddObject(target, objectId))
            return false;
    }
    phase.Stop("  Parsing objects", engine.GetObjectCount());

    phase.Start("  Parsing properties", false);
    for (;;) {
        unsigned short index = 0;
        if (!reader.Read(index))
            return false;
        if (index == GLConstants::binSectionEnd)
            break;
        GLTarget* object = engine.GetObject(index);
        if (!object)
            return false;
        for (;;) {
            BinString propertyName;
            if (!dictionary.Read(reader, &engine, propertyName))
                return false;
            if (propertyName.Is(GLConstants::binEndMarker))
                break;
            const int propertyIndex = object->FindProperty(propertyName.View(), true);
            if (propertyIndex < 0)
                return false;
            GLPropertyValueProviderBase* provider = object->GetProperty(propertyIndex)->provider;
            if (!provider)
                return false;
            if (provider->IsObject()) {
                void* storage = object->GetPropertyPointer(propertyIndex);
                if (!storage)
                    return false;
                provider->Parse(&engine, reader, storage);
                provider->ClearError();
            } else {
                BinString text;
                if (!dictionary.Read(reader, &engine, text))
                    return false;
                engine.ApplyPropertyText(*object, propertyIndex, text.View());
            }
            if (reader.HasFailed())
                return false;
        }
    }
    phase.Stop("  Parsing properties", 0);

    phase.Start("  Parsing connections", false);
    unsigned made = 0;
    for (;;) {
        unsigned short sourceIndex = 0;
        if (!reader.Read(sourceIndex))
            return false;
        if (sourceIndex == GLConstants::binSectionEnd)
            break;
        BinString signalName;
        unsigned short destinationIndex = 0;
        BinString slotName;
        if (!dictionary.Read(reader, &engine, signalName) || !reader.Read(destinationIndex) ||
            !dictionary.Read(reader, &engine, slotName))
            return false;
        GLTarget* source = engine.GetObject(sourceIndex);
        GLTarget* destination = engine.GetObject(destinationIndex);
        if (!source || !destination)
            return false;
        const int signal = source->FindSignal(signalName.View(), true);
        const int slot = destination->FindSlot(slotName.View(), true);
        if (signal < 0 || slot < 0)
            continue;
        if (source->objectIndex < firstObject && signal < source->connectionCount)
            undo.connections.add(ReadUndo::Connection{source, signal, source->connections[signal]});
        // The new connector's position in the engine, which may hold connections already.
        if (GLTarget::Connect(source, signal, destination, slot, unsigned(engine.GetConnectorCount())))
            ++made;
    }
    phase.Stop("  Parsing connections", int(made));
    whole.Stop("Parsing skeleton", engine.GetObjectCount());
    return true;
}

} // namespace

bool GLEngine::ParseBin(Qo::InputStream& stream, bool) {
    const int firstObject = GetObjectCount();
    const int firstConnector = GetConnectorCount();
    const GLStr previousName = GetName();
    ReadUndo undo;
    if (ReadBin(*this, stream, firstObject, undo))
        return true;
    // Nothing half-built stays: the objects and connections of this file go, and the
    // objects that were there before get their connection tables, their keys and the
    // engine its name back.
    for (int i = undo.connections.count - 1; i >= 0; --i)
        undo.connections[i].source->connections[undo.connections[i].signal] = undo.connections[i].previous;
    DiscardObjectsFrom(firstObject, firstConnector);
    for (int i = undo.keys.count - 1; i >= 0; --i)
        m_KeyMap[undo.keys[i].key] = undo.keys[i].previous;
    SetName(previousName);
    return false;
}

bool GLEngine::ParseBin(Qo::InputStream* stream, bool unused) {
    return stream ? ParseBin(*stream, unused) : false;
}
