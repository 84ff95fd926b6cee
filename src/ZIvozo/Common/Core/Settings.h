#pragma once

// Permanent storage of a table: named groups of booking values (operator settings, audit
// counters, the camera choice) that outlive a game and the program's run. The host saves the
// whole storage into the player's profile; a layout hash keeps values out of a changed layout.
//
// The stored form, little-endian:
//   u16 version | 32-byte layout hash | every group's values, groups by name, no counts
// and an older form without the version: | 32-byte legacy hash | values |.
// A value is a type byte (0 integer, 1 float, 2 text) followed by an s64, an f32, or a count
// byte and that many UCS-2 units.

#include "PlatformLib/ReferenceCountedObject.h"
#include "ZIvozo/Common/Core/DataBufferIOHandler.h"
#include "ZIvozo/Common/Core/GLMap.h"
#include "ZIvozo/Common/Core/GLPropertyValueProvider.h"
#include "ZIvozo/Common/Core/GLString.h"
#include "ZIvozo/Common/Core/GLUtils.h"

class BookingValue {
public:
    enum { Type_Int = 0, Type_Float = 1, Type_Str = 2 };

    BookingValue() : type(Type_Int), integer(0), value(0.0f) {}
    explicit BookingValue(long long v) : type(Type_Int), integer(v), value(0.0f) {}
    explicit BookingValue(float v) : type(Type_Float), integer(0), value(v) {}
    explicit BookingValue(const GLUcs2& v) : type(Type_Str), integer(0), value(0.0f), text(v) {}

    // Floats round by adding 0.5 and truncating (so -2.5 gives -2); texts that are not a
    // whole number give 0.
    long long AsInt() const;
    float AsFloat() const;
    // Numbers in the engine's "%n" form.
    GLUcs2 AsStr() const;

    static bool Equal(const BookingValue& a, const BookingValue& b);
    static bool Less(const BookingValue& a, const BookingValue& b);
    bool operator==(const BookingValue& other) const { return Equal(*this, other); }
    BookingValue operator+(const BookingValue& other) const;

    int type;
    long long integer;
    float value;
    GLUcs2 text;
};

QO_DECLARE_RELOCATABLE(BookingValue)

class GLBookingValuePVP : public GLPropertyValueProvider<BookingValue> {
public:
    GLBookingValuePVP();
    using GLPropertyValueProvider<BookingValue>::Parse;
    using GLPropertyValueProvider<BookingValue>::SaveValue;
    using GLPropertyValueProvider<BookingValue>::LoadValue;
    using GLPropertyValueProvider<BookingValue>::Compare;

    GLStr GetDefinition(int) override { return GLStr::Ref("BookingValue"); }
    GLStr GetSignature() override { return GLStr::Ref("BookingValue"); }
    // "None" for the invalid value, otherwise an empty text.
    GLStr ToString(GLEngine* engine, const BookingValue& value) override;
    // The value as text (AsStr in UTF-8), for arrays of values.
    GLStr ToStringValue(GLEngine* engine, const BookingValue& value);
    BookingValue ParseValueInternal(GLEngine* engine, const Qo::PureString& text) override;
    void SaveValue(DataBufferIOHandler& io, const BookingValue& value, unsigned int version) override;
    // A type byte other than 0, 1 or 2 leaves the value as it was and marks the handler
    // failed; so does a payload the buffer cannot hold whole.
    void LoadValue(GLEngine* engine, DataBufferIOHandler& io, BookingValue& out,
                   unsigned int version) override;
    int Compare(const BookingValue& a, const BookingValue& b) override;
};

class PermanentStorageGroup {
public:
    explicit PermanentStorageGroup(const GLStr& groupName);

    // Appends integer 0 values up to n; never shrinks.
    void Grow(int n);
    void Save(DataBufferIOHandler& io, unsigned version);
    // Reads as many values as the group holds now.
    void Load(DataBufferIOHandler& io, unsigned version);

    GLStr name;
    GLHash legacyHash;
    GLHash hash;
    Qo::DynamicArray<BookingValue> values;
};

class PermanentStorage {
public:
    PermanentStorage();
    ~PermanentStorage();
    PermanentStorage(const PermanentStorage&) = delete;
    PermanentStorage& operator=(const PermanentStorage&) = delete;

    // The group of that name, made empty when there is none.
    PermanentStorageGroup* GetSettings(const Qo::PureString& name);
    int GetGroupCount() const { return m_Groups.GetCount(); }
    // Drops every group (nothing may still refer to one).
    void Clear();

    // A fresh hash over every group's (legacy) hash, groups in name order.
    GLHash GetHash();
    GLHash GetLegacyHash();

    // Writes from position 0 and sets the buffer's size and filled flag; an empty
    // reference gets a new buffer of the storage size. False when a value did not fit (the
    // buffer then holds a cut record).
    bool Save(int version, PlatformLib::RCOReference<DataBuffer>& buffer);
    // True when the stored layout matches and every value was read whole; otherwise
    // nothing is loaded and every value keeps what it had.
    bool Load(const PlatformLib::RCOReference<DataBuffer>& buffer);

private:
    void SortGroups() { m_Groups.Sort(); }
    bool LoadValues(DataBufferIOHandler& io);

    GLMap<GLStr, PermanentStorageGroup*> m_Groups;
};
