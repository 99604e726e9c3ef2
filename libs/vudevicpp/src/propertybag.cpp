/*
 * Implements a host property bag as a map from tag to typed value plus a set of modified tags,
 * both guarded by the section m_cs. Setters keep the type a tag was first given and mark the tag;
 * getters check the stored type code before reading. Lock and Unlock let a caller hold the section
 * across calls, counted in m_lockCount, which the destructor unwinds. Clone and copyFrom rebuild a
 * bag from any source bag through its interface, copying the source's modified marks onto the tags
 * that were copied.
 */
#include <qvcmn/abstime.h>
#include <qvcmn/bstr.h>
#include <qvcmn/exceptions.h>
#include <vudevicpp/enumerators.h>
#include <vudevicpp/propertybag.h>

#include <climits>
#include <ctime>
#include <new>
#include <utility>

namespace {

// Releases an interface pointer obtained through an out-parameter when the
// scope ends, whatever way it ends.
template <class I>
class Held {
  public:
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p_ != nullptr) p_->Release();
    }
    // Each holder is meant for one fill: a second would overwrite the first pointer without
    // releasing it.
    I** out() { return &p_; }
    I* get() const { return p_; }

  private:
    I* p_ = nullptr;
};

// Frees a length-prefixed text handed over by a source bag.
class HeldText {
  public:
    HeldText() = default;
    HeldText(const HeldText&) = delete;
    HeldText& operator=(const HeldText&) = delete;
    ~HeldText() { qv::cmn::bstrFree(p_); }
    wchar_t** out() { return &p_; }
    const wchar_t* get() const { return p_; }

  private:
    wchar_t* p_ = nullptr;
};

// A timestamp whose two fields are both zero stands for no time at all.
bool isZero(const kzSysAttrTimestampUTC& t) { return t.fraction == 0 && t.seconds == 0; }

}  // namespace

CkzDynamicPropertyBag::CkzDynamicPropertyBag() = default;

CkzDynamicPropertyBag::~CkzDynamicPropertyBag() {
    m_modified.clear();
    m_values.clear();
    // A bag whose last reference goes while its own thread still holds
    // explicit locks must not destroy its section while it is held.
    if (m_cs.IsHeldByCurrentThread()) {
        // Each explicit Lock left the section entered once more; this undoes as many entries as
        // m_lockCount counts.
        while (m_lockCount > 0) {
            --m_lockCount;
            m_cs.Unlock();
        }
    }
}

// The caller must hold m_cs. *hr tells apart a missing tag, a tag of another type and a match;
// only a match returns non-null.
template <class T>
const CkzTemplatePropertyValue<T>* CkzDynamicPropertyBag::findValue(std::uint32_t tag, HRESULT* hr) const {
    const auto it = m_values.find(tag);
    if (it == m_values.end()) {
        *hr = KZSYS_E_PROPERTY_NOT_FOUND;
        return nullptr;
    }
    if (it->second->GetTypeCode() != CkzTemplatePropertyValue<T>::kTypeCode) {
        *hr = KZSYS_E_PROPERTY_TYPE_MISMATCH;
        return nullptr;
    }
    *hr = S_OK;
    return static_cast<const CkzTemplatePropertyValue<T>*>(it->second.get());
}

template <class T>
HRESULT CkzDynamicPropertyBag::setValue(std::uint32_t tag, T value) {
    // A tag keeps the type it was created with: setting it with another type is refused and leaves
    // value and mark as they were.
    Brindle::CqvAutoLock guard(m_cs);
    try {
        const auto it = m_values.find(tag);
        if (it != m_values.end()) {
            if (it->second->GetTypeCode() != CkzTemplatePropertyValue<T>::kTypeCode)
                return KZSYS_E_PROPERTY_TYPE_MISMATCH;
            // Mark first: a failed mark leaves the old value in place.
            m_modified.insert(tag);
            static_cast<CkzTemplatePropertyValue<T>*>(it->second.get())->Set(std::move(value));
            return S_OK;
        }
        // For a new tag the value goes in before the mark; if marking fails the value is erased,
        // so a tag is never left set but unmarked.
        std::unique_ptr<CkzPropertyValue> created(new CkzTemplatePropertyValue<T>(std::move(value)));
        const auto inserted = m_values.emplace(tag, std::move(created)).first;
        try {
            m_modified.insert(tag);
        } catch (...) {
            m_values.erase(inserted);
            throw;
        }
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

template <class T>
HRESULT CkzDynamicPropertyBag::getValue(std::uint32_t tag, T* value) {
    // On failure *value is left untouched; GetBool and GetString, by contrast, clear theirs first.
    if (value == nullptr) return E_POINTER;
    Brindle::CqvAutoLock guard(m_cs);
    HRESULT hr = S_OK;
    const CkzTemplatePropertyValue<T>* stored = findValue<T>(tag, &hr);
    if (stored != nullptr) *value = stored->Get();
    return hr;
}

// No tags answers S_FALSE with *out null rather than an empty enumerator; an int thrown while
// creating it is also reported as E_OUTOFMEMORY.
HRESULT CkzDynamicPropertyBag::enumerate(const std::set<std::uint32_t>& tags, IkzSysEnumPropertyTag** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (tags.empty()) return S_FALSE;
    try {
        // The enumerator owns its copy, so it stays valid whatever happens
        // to the bag afterwards.
        *out = CkzSysEnumPropertyTags::CreateOwning(std::make_unique<CkzSysPropertyTagSet>(tags));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (int) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::EnumTags(IkzSysEnumPropertyTag** out) {
    Brindle::CqvAutoLock guard(m_cs);
    try {
        std::set<std::uint32_t> tags;
        for (const auto& entry : m_values) tags.insert(tags.end(), entry.first);
        return enumerate(tags, out);
    } catch (const std::bad_alloc&) {
        // out is cleared here too, since the failure may come before enumerate has set it.
        if (out != nullptr) *out = nullptr;
        return E_OUTOFMEMORY;
    }
}

// Answers S_FALSE, not an error, for an absent tag.
HRESULT CkzDynamicPropertyBag::HasTag(std::uint32_t tag) {
    Brindle::CqvAutoLock guard(m_cs);
    return m_values.count(tag) != 0 ? S_OK : S_FALSE;
}

HRESULT CkzDynamicPropertyBag::GetType(std::uint32_t tag, std::int32_t* type) {
    if (type == nullptr) return E_POINTER;
    Brindle::CqvAutoLock guard(m_cs);
    const auto it = m_values.find(tag);
    if (it == m_values.end()) return KZSYS_E_PROPERTY_NOT_FOUND;
    *type = it->second->GetTypeCode();
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::Remove(std::uint32_t tag) {
    Brindle::CqvAutoLock guard(m_cs);
    const auto it = m_values.find(tag);
    if (it == m_values.end()) return KZSYS_E_PROPERTY_NOT_FOUND;
    // The mark goes with the value, keeping the marks a subset of the stored tags.
    m_modified.erase(tag);
    m_values.erase(it);
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::RemoveAll() {
    Brindle::CqvAutoLock guard(m_cs);
    m_modified.clear();
    m_values.clear();
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::SetBool(std::uint32_t tag, std::int32_t value) {
    // Any nonzero value is stored as true.
    return setValue<bool>(tag, value != 0);
}

HRESULT CkzDynamicPropertyBag::SetInt(std::uint32_t tag, std::int32_t value) {
    return setValue<int>(tag, value);
}

HRESULT CkzDynamicPropertyBag::SetUInt(std::uint32_t tag, std::uint32_t value) {
    return setValue<unsigned int>(tag, value);
}

HRESULT CkzDynamicPropertyBag::SetDouble(std::uint32_t tag, double value) {
    return setValue<double>(tag, value);
}

HRESULT CkzDynamicPropertyBag::SetGuid(std::uint32_t tag, _GUID value) { return setValue<_GUID>(tag, value); }

HRESULT CkzDynamicPropertyBag::SetString(std::uint32_t tag, const wchar_t* value) {
    CqvBStr copy(value);
    // Only a failed copy of non-null text counts as out of memory.
    if (value != nullptr && static_cast<wchar_t*>(copy) == nullptr) return E_OUTOFMEMORY;
    return setValue<CqvBStr>(tag, std::move(copy));
}

HRESULT CkzDynamicPropertyBag::SetTimestampFields(std::uint32_t, std::int32_t, std::int32_t, std::int32_t,
                                                  std::int32_t, std::int32_t, std::int32_t) {
    return E_NOTIMPL;
}

HRESULT CkzDynamicPropertyBag::GetBool(std::uint32_t tag, std::int32_t* value) {
    if (value == nullptr) return E_POINTER;
    *value = 0;
    Brindle::CqvAutoLock guard(m_cs);
    HRESULT hr = S_OK;
    const CkzTemplatePropertyValue<bool>* stored = findValue<bool>(tag, &hr);
    // Reported as 1 or 0, whatever nonzero value was set.
    if (stored != nullptr) *value = stored->Get() ? 1 : 0;
    return hr;
}

HRESULT CkzDynamicPropertyBag::GetInt(std::uint32_t tag, std::int32_t* value) {
    return getValue<int>(tag, value);
}

HRESULT CkzDynamicPropertyBag::GetUInt(std::uint32_t tag, std::uint32_t* value) {
    return getValue<unsigned int>(tag, value);
}

HRESULT CkzDynamicPropertyBag::GetDouble(std::uint32_t tag, double* value) {
    return getValue<double>(tag, value);
}

HRESULT CkzDynamicPropertyBag::GetGuid(std::uint32_t tag, _GUID* value) {
    return getValue<_GUID>(tag, value);
}

HRESULT CkzDynamicPropertyBag::GetString(std::uint32_t tag, wchar_t** value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    Brindle::CqvAutoLock guard(m_cs);
    HRESULT hr = S_OK;
    const CkzTemplatePropertyValue<CqvBStr>* stored = findValue<CqvBStr>(tag, &hr);
    if (stored == nullptr) return hr;
    // A stored null string answers S_OK with *value null; otherwise the caller receives a fresh
    // copy it must free.
    const wchar_t* text = stored->Get();
    if (text == nullptr) return S_OK;
    *value = qv::cmn::bstrAlloc(text);
    return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CkzDynamicPropertyBag::GetTimestampFields(std::uint32_t tag, std::int32_t* year, std::int32_t* month,
                                                  std::int32_t* day, std::int32_t* hour, std::int32_t* minute,
                                                  std::int32_t* second) {
    if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr || minute == nullptr ||
        second == nullptr)
        return E_POINTER;
    // stamp starts at zero, so a failed or absent read reaches the early return with every field
    // -1 and the read's HRESULT.
    kzSysAttrTimestampUTC stamp{0, 0};
    const HRESULT result = GetTimestamp(tag, &stamp);
    *year = *month = *day = *hour = *minute = *second = -1;
    if (isZero(stamp)) return result;
    std::tm local{};
    try {
        // The stamp is turned into local calendar fields, and a time the conversion rejects leaves
        // all fields -1; tm_year counts from 1900 and tm_mon from 0, hence the offsets below.
        qv::cmn::osdep::absTimeToLocalTm(local, qv::cmn::AbsTime(stamp.seconds, stamp.fraction), true);
    } catch (const qv::cmn::exception::Exception&) {
        return result;
    }
    // A year the 32-bit field cannot hold counts as not expressible.
    if (local.tm_year > INT_MAX - 1900) return result;
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = local.tm_sec;
    return result;
}

HRESULT CkzDynamicPropertyBag::Clone(IkzSysPropertyBag** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    CkzDynamicPropertyBagObject* clone = nullptr;
    try {
        // Creation failure is signalled by an int and reported as out of memory.
        clone = CkzDynamicPropertyBagObject::CreateInstance();
    } catch (int) {
        return E_OUTOFMEMORY;
    }
    // On a failed copy the clone is released and *out stays null.
    const HRESULT hr = clone->copyFrom(this);
    if (FAILED(hr)) {
        clone->Release();
        return hr;
    }
    // copyFrom carried over this bag's marks; they are cleared so the clone starts with none.
    clone->ClearModified();
    *out = static_cast<IkzSysPropertyBag*>(clone);
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::ClearModified() {
    Brindle::CqvAutoLock guard(m_cs);
    // S_FALSE tells the caller there was nothing marked.
    if (m_modified.empty()) return S_FALSE;
    m_modified.clear();
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::EnumModifiedTags(IkzSysEnumPropertyTag** out) {
    Brindle::CqvAutoLock guard(m_cs);
    return enumerate(m_modified, out);
}

HRESULT CkzDynamicPropertyBag::GetTimestamp(std::uint32_t tag, kzSysAttrTimestampUTC* value) {
    return getValue<kzSysAttrTimestampUTC>(tag, value);
}

HRESULT CkzDynamicPropertyBag::SetTimestamp(std::uint32_t tag, const kzSysAttrTimestampUTC* value) {
    if (value == nullptr) return E_POINTER;
    return setValue<kzSysAttrTimestampUTC>(tag, *value);
}

// The section stays entered after this returns, until a matching Unlock; CqvCS does not use the
// timeout passed.
HRESULT CkzDynamicPropertyBag::Lock() {
    m_cs.Lock(-1);
    ++m_lockCount;
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::Unlock() {
    // Explicit holds keep the section entered by the thread that took them,
    // so a thread outside the section holds none. Answering it at once keeps
    // it from releasing a hold that is not its own.
    if (!m_cs.IsHeldByCurrentThread()) return E_FAIL;
    // The guard's own entry is undone when it leaves scope; the Unlock below drops one explicit
    // hold.
    Brindle::CqvAutoLock guard(m_cs);
    if (m_lockCount <= 0) return E_FAIL;
    --m_lockCount;
    m_cs.Unlock();
    return S_OK;
}

HRESULT CkzDynamicPropertyBag::ClearModifiedMark(std::uint32_t tag, std::int32_t* anyMarked) {
    Brindle::CqvAutoLock guard(m_cs);
    HRESULT hr;
    if (m_values.count(tag) == 0)
        hr = KZSYS_E_PROPERTY_NOT_FOUND;
    else
        hr = m_modified.erase(tag) != 0 ? S_OK : S_FALSE;
    // anyMarked reports whether any tags remain marked, even when the tag itself was not found.
    if (anyMarked != nullptr) *anyMarked = m_modified.empty() ? 0 : 1;
    return hr;
}

HRESULT CkzDynamicPropertyBag::MarkModified(std::uint32_t tag) {
    Brindle::CqvAutoLock guard(m_cs);
    if (m_values.count(tag) == 0) return KZSYS_E_PROPERTY_NOT_FOUND;
    try {
        m_modified.insert(tag);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Used for sources without the second interface, whose timestamps can only be reached as local
// calendar fields. Fields of -1, or any year up to 1903, give the zero stamp, meaning no time.
HRESULT CkzDynamicPropertyBag::copyTimestampFromFields(IkzSysPropertyBag* source, std::uint32_t tag) {
    std::int32_t year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    const HRESULT hr = source->GetTimestampFields(tag, &year, &month, &day, &hour, &minute, &second);
    if (FAILED(hr)) return hr;
    kzSysAttrTimestampUTC stamp{0, 0};
    if (year > 1903) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        local.tm_isdst = -1;  // let the system decide on daylight saving
        try {
            const qv::cmn::AbsTime time = qv::cmn::osdep::LocalDateTimeToAbsTime(local);
            // A result equal to AbsTime::minimum is treated as no time and leaves stamp zero.
            if (time != qv::cmn::AbsTime::minimum()) stamp = {time.fraction(), time.seconds()};
        } catch (const qv::cmn::exception::Exception&) {
            // not expressible: no time
        }
    }
    return SetTimestamp(tag, &stamp);
}

HRESULT CkzDynamicPropertyBag::copyFrom(IkzSysPropertyBag* source) {
    if (source == nullptr) return E_POINTER;
    try {
        // Copying a bag into itself would first empty it: it is already
        // its own copy.
        {
            Held<IUnknown> identity;
            const bool known =
                SUCCEEDED(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(identity.out())));
            // Identity is compared through IUnknown; if the source gives no IUnknown, the raw
            // pointers are compared instead.
            const bool same = known && identity.get() != nullptr
                                  ? identity.get() == GetUnknown()
                                  : source == static_cast<IkzSysPropertyBag*>(this);
            if (same) return S_OK;
        }

        // The bag is emptied before copying; a failure part way returns its HRESULT and keeps the
        // tags copied so far.
        RemoveAll();

        Held<IkzSysPropertyBag2> source2;
        if (FAILED(source->QueryInterface(IID_IkzSysPropertyBag2, reinterpret_cast<void**>(source2.out()))))
            *source2.out() = nullptr;
        // The source's marks are read before any value is copied, and only through the second
        // interface; a source without it, or one answering other than S_OK, contributes none.
        std::set<std::uint32_t> sourceMarks;
        if (source2.get() != nullptr) {
            Held<IkzSysEnumPropertyTag> marks;
            if (source2.get()->EnumModifiedTags(marks.out()) == S_OK && marks.get() != nullptr) {
                std::uint32_t tag = 0;
                while (marks.get()->Next(1, &tag, nullptr) == S_OK) sourceMarks.insert(tag);
            }
        }

        Held<IkzSysEnumPropertyTag> tags;
        HRESULT hr = source->EnumTags(tags.out());
        if (FAILED(hr)) return hr;
        std::set<std::uint32_t> copied;
        if (tags.get() != nullptr) {
            std::uint32_t tag = 0;
            // Each tag is read and written with the accessor for its reported type; every setter
            // also marks the tag, which the block after the loop replaces.
            while (tags.get()->Next(1, &tag, nullptr) == S_OK) {
                std::int32_t type = 0;
                hr = source->GetType(tag, &type);
                if (FAILED(hr)) return hr;
                switch (type) {
                    case kzPropertyTypeBool: {
                        std::int32_t v = 0;
                        hr = source->GetBool(tag, &v);
                        if (SUCCEEDED(hr)) hr = SetBool(tag, v);
                        break;
                    }
                    case kzPropertyTypeInt: {
                        std::int32_t v = 0;
                        hr = source->GetInt(tag, &v);
                        if (SUCCEEDED(hr)) hr = SetInt(tag, v);
                        break;
                    }
                    case kzPropertyTypeUInt: {
                        std::uint32_t v = 0;
                        hr = source->GetUInt(tag, &v);
                        if (SUCCEEDED(hr)) hr = SetUInt(tag, v);
                        break;
                    }
                    case kzPropertyTypeDouble: {
                        double v = 0;
                        hr = source->GetDouble(tag, &v);
                        if (SUCCEEDED(hr)) hr = SetDouble(tag, v);
                        break;
                    }
                    case kzPropertyTypeGuid: {
                        _GUID v{};
                        hr = source->GetGuid(tag, &v);
                        if (SUCCEEDED(hr)) hr = SetGuid(tag, v);
                        break;
                    }
                    case kzPropertyTypeString: {
                        HeldText v;
                        hr = source->GetString(tag, v.out());
                        if (SUCCEEDED(hr)) hr = SetString(tag, v.get());
                        break;
                    }
                    case kzPropertyTypeTimestamp:
                        // The second interface gives the stamp directly; otherwise it is rebuilt
                        // from local calendar fields.
                        if (source2.get() != nullptr) {
                            kzSysAttrTimestampUTC v{0, 0};
                            hr = source2.get()->GetTimestamp(tag, &v);
                            if (SUCCEEDED(hr)) hr = SetTimestamp(tag, &v);
                        } else {
                            hr = copyTimestampFromFields(source, tag);
                        }
                        break;
                    // An unknown type aborts the copy with E_FAIL.
                    default:
                        return E_FAIL;
                }
                if (FAILED(hr)) return hr;
                // copied records which tags made it, for the mark filter below.
                copied.insert(tag);
            }
        }

        // The source's marks replace the ones the setters made, but only on
        // tags that were copied: a mark never names a tag the bag lacks.
        Brindle::CqvAutoLock guard(m_cs);
        // Example: source marks {1, 5} and copied {1, 2} leave only tag 1 marked; tag 2, marked by
        // its setter, is cleared.
        std::set<std::uint32_t> marks;
        for (const std::uint32_t tag : sourceMarks)
            if (copied.count(tag) != 0 && m_values.count(tag) != 0) marks.insert(marks.end(), tag);
        m_modified.swap(marks);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
