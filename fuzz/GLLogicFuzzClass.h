/*
 * Describes a target class to the logic type system, so that values addressed by name end up in
 * real fields. SetupTargetDesc starts from the parent's descriptor, adds a slot, a signal and one
 * property per field, each pairing a setter and a getter with a value provider, and then registers
 * the result. The registrar table after it lists the class for type registration. FuzzEngine
 * supplies the permanent storage as a member, so the storage lives as long as the engine.
 */
#pragma once

// One logic class holding a property of every provider family, for the fuzz targets over
// whole logic files and engine save records, and an engine whose host keeps a permanent
// storage. Included by one source file per fuzz program.

#include "ZIvozo/Common/Core/GLBase.h"
#include "ZIvozo/Common/Core/GLEngine.h"
#include "ZIvozo/Common/Core/GLObjectPVP.h"
#include "ZIvozo/Common/Core/GLStructuredPVP.h"

namespace glcore_fuzz {

class FuzzLogic : public GLTarget {
    GL_DECLARE_TARGET(FuzzLogic)
public:
    GL_SIGNAL_INDEX(out)

    void Setcount(const int& v) { m_count = v; }
    const int& Getcount() const { return m_count; }
    void Setratio(const float& v) { m_ratio = v; }
    const float& Getratio() const { return m_ratio; }
    void Setname(const GLStr& v) { m_name = v; }
    const GLStr& Getname() const { return m_name; }
    void Setlabel(const GLUcs2& v) { m_label = v; }
    const GLUcs2& Getlabel() const { return m_label; }
    void Setvalues(const Qo::DynamicArray<long long>& v) { m_values = v; }
    const Qo::DynamicArray<long long>& Getvalues() const { return m_values; }
    void Settable(const GLMap<GLStr, int>& v) { m_table = v; }
    const GLMap<GLStr, int>& Gettable() const { return m_table; }
    void Setmatrix(const Qo::Matrix_float& v) { m_matrix = v; }
    const Qo::Matrix_float& Getmatrix() const { return m_matrix; }
    void Setentry(const ScoreboardEntry& v) { m_entry = v; }
    const ScoreboardEntry& Getentry() const { return m_entry; }
    void Setgroup(PermanentStorageGroup* const& v) { m_group = v; }
    // Pointer properties are read through the address of the field, where the other getters return
    // a reference to it; the address is valid only while this object lives.
    PermanentStorageGroup* const* Getgroup() const { return &m_group; }
    void Setbooking(const BookingValue& v) { m_booking = v; }
    const BookingValue& Getbooking() const { return m_booking; }
    void Settarget(GLTarget* const& v) { m_target = v; }
    GLTarget* const* Gettarget() const { return &m_target; }
    // Writes the same field as the count property and keeps only the low 32 bits: 4294967297 (2^32
    // + 1) is stored as 1.
    void Onin(const long long& v) { m_count = int(v); }

private:
    // The numbers and pointers have initializers so that a getter called before its setter reads 0
    // or null, not an indeterminate value.
    int m_count = 0;
    float m_ratio = 0.0f;
    GLStr m_name;
    GLUcs2 m_label;
    Qo::DynamicArray<long long> m_values;
    GLMap<GLStr, int> m_table;
    Qo::Matrix_float m_matrix;
    ScoreboardEntry m_entry{0, 0.0f};
    PermanentStorageGroup* m_group = nullptr;
    BookingValue m_booking;
    GLTarget* m_target = nullptr;
};

GL_IMPLEMENT_TARGET(FuzzLogic)

inline void FuzzLogic::SetupTargetDesc(GLTargetDesc& desc, bool* registered) {
    desc.SetupFrom(*GLTarget::GetDescStatic(), registered, "FuzzLogic", &FuzzLogic::Create, false);
    desc.AddSlot<&FuzzLogic::Onin>("in");
    desc.AddSignal("out", "Qo::s64", SignaloutIndex());
    // Static because AddProperty takes the providers' addresses, which must stay valid after this
    // function returns.
    static GLIntPVP count;
    static GLFloatPVP ratio;
    static GLStringPVP name;
    static GLUcs2PVP label;
    // Containers are built from element providers: one for the array's items, and one each for the
    // map's keys and values.
    static GLArrayPVP<long long, GLInt64PVP> values;
    static GLMapPVP<GLStr, int, GLStringPVP, GLIntPVP> table;
    static GLMatrixPVP matrix;
    static GLSEPVP entry;
    static GLPermanentStorageGroupPVP group;
    static GLBookingValuePVP booking;
    static GLObjectPVPGLTarget target;
    desc.AddProperty<&FuzzLogic::Setcount, &FuzzLogic::Getcount>("count", &count, 2);
    desc.AddProperty<&FuzzLogic::Setratio, &FuzzLogic::Getratio>("ratio", &ratio, 2);
    desc.AddProperty<&FuzzLogic::Setname, &FuzzLogic::Getname>("name", &name, 2);
    desc.AddProperty<&FuzzLogic::Setlabel, &FuzzLogic::Getlabel>("label", &label, 2);
    desc.AddProperty<&FuzzLogic::Setvalues, &FuzzLogic::Getvalues>("values", &values, 2);
    desc.AddProperty<&FuzzLogic::Settable, &FuzzLogic::Gettable>("table", &table, 2);
    desc.AddProperty<&FuzzLogic::Setmatrix, &FuzzLogic::Getmatrix>("matrix", &matrix, 2);
    desc.AddProperty<&FuzzLogic::Setentry, &FuzzLogic::Getentry>("entry", &entry, 2);
    desc.AddProperty<&FuzzLogic::Setgroup, &FuzzLogic::Getgroup>("group", &group, 2);
    desc.AddProperty<&FuzzLogic::Setbooking, &FuzzLogic::Getbooking>("booking", &booking, 2);
    desc.AddProperty<&FuzzLogic::Settarget, &FuzzLogic::Gettarget>("target", &target, 2);
    GLTarget::RegisterTarget(&desc);
}

static const GLTypeRegistrar fuzzLogicTypes[] = {GL_TYPE_REGISTRAR(FuzzLogic)};
GL_REGISTER_TYPES(fuzzLogicTypes);

class FuzzEngine : public GLEngine {
public:
    FuzzEngine() : GLEngine(64, 20, 2) {}
    // The engine keeps ownership of the storage. This override is not in effect while the GLEngine
    // base is constructed or destroyed, when the member does not exist.
    PermanentStorage* GetPermanentStorage() override { return &storage; }
    PermanentStorage storage;
};

} // namespace glcore_fuzz
