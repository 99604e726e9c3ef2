// The property bag in which every item's properties travel between the
// expert and the host: a map from 32-bit tag to a typed value, the set of
// tags marked modified, and an explicit lock a caller can hold across several
// calls.
//
// Type codes: 1 bool, 2 int32, 3 uint32, 4 double, 5 GUID, 6 wide text (may
// be null), 7 16-byte UTC time stamp. A tag keeps the type of its first set
// until it is removed. Absent tags give KZSYS_E_PROPERTY_NOT_FOUND, a tag of
// another type KZSYS_E_PROPERTY_TYPE_MISMATCH. No operation throws.
//
// Bags are created as CQVComObject<CkzDynamicPropertyBag> (CreateInstance
// gives one reference) and destroyed by their last Release.
#ifndef VUDEVICPP_PROPERTYBAG_H
#define VUDEVICPP_PROPERTYBAG_H

#include <kzsys/kzsys.h>
#include <vudevicpp/comobject.h>
#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/cqvcs.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>

// Type codes of stored values.
enum CkzPropertyType : std::int32_t {
    kzPropertyTypeBool = 1,
    kzPropertyTypeInt = 2,
    kzPropertyTypeUInt = 3,
    kzPropertyTypeDouble = 4,
    kzPropertyTypeGuid = 5,
    kzPropertyTypeString = 6,
    kzPropertyTypeTimestamp = 7,
};

// Base of a stored value; the type code is fixed when the value is made.
class CkzPropertyValue {
  public:
    explicit CkzPropertyValue(std::int32_t type) noexcept : m_type(type) {}
    CkzPropertyValue(const CkzPropertyValue&) = delete;
    CkzPropertyValue& operator=(const CkzPropertyValue&) = delete;
    virtual ~CkzPropertyValue() = default;

    std::int32_t GetTypeCode() const noexcept { return m_type; }

  private:
    std::int32_t m_type;
};

// The type code of each payload type.
template <class T>
struct CkzPropertyTypeOf;
template <>
struct CkzPropertyTypeOf<bool> {
    static constexpr std::int32_t value = kzPropertyTypeBool;
};
template <>
struct CkzPropertyTypeOf<int> {
    static constexpr std::int32_t value = kzPropertyTypeInt;
};
template <>
struct CkzPropertyTypeOf<unsigned int> {
    static constexpr std::int32_t value = kzPropertyTypeUInt;
};
template <>
struct CkzPropertyTypeOf<double> {
    static constexpr std::int32_t value = kzPropertyTypeDouble;
};
template <>
struct CkzPropertyTypeOf<_GUID> {
    static constexpr std::int32_t value = kzPropertyTypeGuid;
};
template <>
struct CkzPropertyTypeOf<CqvBStr> {
    static constexpr std::int32_t value = kzPropertyTypeString;
};
template <>
struct CkzPropertyTypeOf<kzSysAttrTimestampUTC> {
    static constexpr std::int32_t value = kzPropertyTypeTimestamp;
};

// A stored value with its payload.
template <class T>
class CkzTemplatePropertyValue : public CkzPropertyValue {
  public:
    static constexpr std::int32_t kTypeCode = CkzPropertyTypeOf<T>::value;

    explicit CkzTemplatePropertyValue(T value) noexcept
        : CkzPropertyValue(kTypeCode), m_value(static_cast<T&&>(value)) {}

    const T& Get() const noexcept { return m_value; }
    void Set(T value) noexcept { m_value = static_cast<T&&>(value); }

  private:
    T m_value;
};

class CkzDynamicPropertyBag : public IkzSysPropertyBag4,
                              public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    QV_BEGIN_COM_MAP(CkzDynamicPropertyBag)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysPropertyBag, IkzSysPropertyBag)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysPropertyBag2, IkzSysPropertyBag2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysPropertyBag3, IkzSysPropertyBag3)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysPropertyBag4, IkzSysPropertyBag4)
    QV_END_COM_MAP()

    // --- IkzSysPropertyBag ---------------------------------------------------
    // A new enumerator over a private copy of all tags in ascending order;
    // S_FALSE and a null *out for an empty bag.
    HRESULT EnumTags(IkzSysEnumPropertyTag** out) override;
    HRESULT HasTag(std::uint32_t tag) override;  // S_OK present, S_FALSE absent
    HRESULT GetType(std::uint32_t tag, std::int32_t* type) override;
    // Deletes the value and its modified mark.
    HRESULT Remove(std::uint32_t tag) override;
    HRESULT RemoveAll() override;
    // Setters: a new tag, or a tag of the same type, gets the value and is
    // marked modified (also when the value is unchanged); a tag of another
    // type gives KZSYS_E_PROPERTY_TYPE_MISMATCH and nothing changes.
    HRESULT SetBool(std::uint32_t tag, std::int32_t value) override;  // stores value != 0
    HRESULT SetInt(std::uint32_t tag, std::int32_t value) override;
    HRESULT SetUInt(std::uint32_t tag, std::uint32_t value) override;
    HRESULT SetDouble(std::uint32_t tag, double value) override;
    HRESULT SetGuid(std::uint32_t tag, _GUID value) override;
    // Stores a length-prefixed copy; a null text is stored as null.
    HRESULT SetString(std::uint32_t tag, const wchar_t* value) override;
    // Not supported: E_NOTIMPL, nothing changes.
    HRESULT SetTimestampFields(std::uint32_t tag, std::int32_t year, std::int32_t month, std::int32_t day,
                               std::int32_t hour, std::int32_t minute, std::int32_t second) override;
    // 1 or 0; 0 is written on any failure.
    HRESULT GetBool(std::uint32_t tag, std::int32_t* value) override;
    // These getters leave *value untouched on failure.
    HRESULT GetInt(std::uint32_t tag, std::int32_t* value) override;
    HRESULT GetUInt(std::uint32_t tag, std::uint32_t* value) override;
    HRESULT GetDouble(std::uint32_t tag, double* value) override;
    HRESULT GetGuid(std::uint32_t tag, _GUID* value) override;
    // A new copy the caller frees (null for a stored null); null on failure.
    HRESULT GetString(std::uint32_t tag, wchar_t** value) override;
    // The time stamp as local calendar time rounded to the second; all six
    // are -1 when there is no time (all-zero, absent, other type) or the
    // time cannot be expressed. The result is that of GetTimestamp.
    HRESULT GetTimestampFields(std::uint32_t tag, std::int32_t* year, std::int32_t* month, std::int32_t* day,
                               std::int32_t* hour, std::int32_t* minute, std::int32_t* second) override;

    // --- IkzSysPropertyBag2 --------------------------------------------------
    // A new bag with the same tags, types and values, no modified marks and
    // no lock, holding one reference.
    HRESULT Clone(IkzSysPropertyBag** out) override;
    // S_OK when marks were cleared, S_FALSE when there were none.
    HRESULT ClearModified() override;
    HRESULT EnumModifiedTags(IkzSysEnumPropertyTag** out) override;
    HRESULT GetTimestamp(std::uint32_t tag, kzSysAttrTimestampUTC* value) override;

    // --- IkzSysPropertyBag3 --------------------------------------------------
    HRESULT SetTimestamp(std::uint32_t tag, const kzSysAttrTimestampUTC* value) override;

    // --- IkzSysPropertyBag4 --------------------------------------------------
    // Lock holds the bag's critical section until the matching Unlock: other
    // threads block on every operation of the bag meanwhile, the locking
    // thread goes on using it. Unlock gives E_FAIL, changing nothing, when
    // the calling thread holds no explicit lock of this bag.
    HRESULT Lock() override;
    HRESULT Unlock() override;
    // Absent tag: KZSYS_E_PROPERTY_NOT_FOUND; marked: mark removed, S_OK;
    // unmarked: S_FALSE. *anyMarked (optional) tells, in every case, whether
    // a tag is still marked.
    HRESULT ClearModifiedMark(std::uint32_t tag, std::int32_t* anyMarked) override;
    HRESULT MarkModified(std::uint32_t tag) override;

    // Replaces this bag's content by that of any bag implementing
    // IkzSysPropertyBag, and its modified marks by the source's (a source
    // without IkzSysPropertyBag2 passes no marks; marks on tags that were not
    // copied are dropped). Copying the bag into itself changes nothing and
    // gives S_OK. A failing source operation stops the copy with its result;
    // the properties copied so far stay, marked modified. E_POINTER for a
    // null source; E_FAIL for a type code other than 1 to 7.
    HRESULT copyFrom(IkzSysPropertyBag* source);

  protected:
    // Throws std::bad_alloc when the critical section cannot be created.
    CkzDynamicPropertyBag();
    virtual ~CkzDynamicPropertyBag();

  private:
    template <class T>
    HRESULT setValue(std::uint32_t tag, T value);
    template <class T>
    HRESULT getValue(std::uint32_t tag, T* value);
    template <class T>
    const CkzTemplatePropertyValue<T>* findValue(std::uint32_t tag, HRESULT* hr) const;
    HRESULT enumerate(const std::set<std::uint32_t>& tags, IkzSysEnumPropertyTag** out);
    HRESULT copyTimestampFromFields(IkzSysPropertyBag* source, std::uint32_t tag);

    Brindle::CqvCS m_cs;
    std::map<std::uint32_t, std::unique_ptr<CkzPropertyValue>> m_values;
    // Every tag in here is a key of m_values.
    std::set<std::uint32_t> m_modified;
    // Explicit holds taken by Lock; they all belong to the thread that holds
    // m_cs, since Lock keeps the section entered.
    std::int32_t m_lockCount = 0;
};

typedef CQVComObject<CkzDynamicPropertyBag> CkzDynamicPropertyBagObject;

#endif  // VUDEVICPP_PROPERTYBAG_H
