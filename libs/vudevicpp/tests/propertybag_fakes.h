// Test doubles for the property-bag tests: a bag of an older interface
// version, as other experts hand in, with knobs for the failures a foreign
// bag can show.
#ifndef VUDEVICPP_TESTS_PROPERTYBAG_FAKES_H
#define VUDEVICPP_TESTS_PROPERTYBAG_FAKES_H

#include <kzsys/kzsys.h>
#include <qvcmn/bstr.h>
#include <vudevicpp/enumerators.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace bagtest {

// A bag answering IkzSysPropertyBag and, at version 2, IkzSysPropertyBag2,
// never IkzSysPropertyBag3 or 4. Time stamps keep their calendar fields
// apart from the 16-byte value, so that a copy through either path can be
// told from the other. Created with one reference.
class FakeBag : public IkzSysPropertyBag2 {
  public:
    // One stored property, where type picks the member read: 1 bool, 2 int, 3 unsigned, 4 double,
    // 5 GUID, 6 text, 7 time stamp, as the setters assign them.
    struct Value {
        std::int32_t type = 0;
        std::int64_t integer = 0;  // bool, int and unsigned
        double real = 0;
        GUID guid{};
        bool nullText = false;
        std::wstring text;
        kzSysAttrTimestampUTC stamp{0, 0};
        // Calendar fields default to -1, so they read as -1 until setStamp sets them.
        std::int32_t fields[6] = {-1, -1, -1, -1, -1, -1};
    };

    // A version below 2 makes QueryInterface refuse IkzSysPropertyBag2.
    explicit FakeBag(int version) : version_(version) {}

    // Knobs.
    std::map<std::uint32_t, Value> values;
    // Tags reported by EnumModifiedTags, kept apart from values.
    std::set<std::uint32_t> marks;
    // A per-tag HRESULT that GetType returns before any lookup.
    std::map<std::uint32_t, HRESULT> getTypeFailures;
    // A failing HRESULT here makes EnumTags fail before listing any tags.
    HRESULT enumTagsFailure = S_OK;

    void setInt(std::uint32_t tag, std::int32_t v) { values[tag] = make(2, v); }
    // Bools are stored in integer as 1 or 0.
    void setBool(std::uint32_t tag, bool v) { values[tag] = make(1, v ? 1 : 0); }
    void setUInt(std::uint32_t tag, std::uint32_t v) { values[tag] = make(3, v); }
    void setDouble(std::uint32_t tag, double v) {
        Value value = make(4, 0);
        value.real = v;
        values[tag] = value;
    }
    void setGuid(std::uint32_t tag, const GUID& g) {
        Value value = make(5, 0);
        value.guid = g;
        values[tag] = value;
    }
    void setText(std::uint32_t tag, const wchar_t* t) {
        Value value = make(6, 0);
        // A null pointer is kept as nullText, so GetString can hand back a null string for a tag
        // that exists.
        value.nullText = t == nullptr;
        if (t != nullptr) value.text = t;
        values[tag] = value;
    }
    void setStamp(std::uint32_t tag, kzSysAttrTimestampUTC stamp, std::int32_t y, std::int32_t mo,
                  std::int32_t d, std::int32_t h, std::int32_t mi, std::int32_t s) {
        Value value = make(7, 0);
        value.stamp = stamp;
        const std::int32_t f[6] = {y, mo, d, h, mi, s};
        for (int i = 0; i < 6; ++i) value.fields[i] = f[i];
        values[tag] = value;
    }
    // Stores any type code with no value, so no typed getter matches it.
    void setOddType(std::uint32_t tag, std::int32_t type) { values[tag] = make(type, 0); }

    std::int32_t refs() const { return refs_.load(); }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        // IUnknown and IkzSysPropertyBag always answer; IkzSysPropertyBag2 answers only from
        // version 2.
        if (iid == IID_IUnknown || iid == IID_IkzSysPropertyBag ||
            (version_ >= 2 && iid == IID_IkzSysPropertyBag2)) {
            *out = static_cast<IkzSysPropertyBag2*>(this);
            // Each successful query adds a reference the caller must release.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs_); }
    std::uint32_t Release() override {
        const std::int32_t n = --refs_;
        // The object deletes itself at zero, so it must be heap-allocated; the protected
        // destructor keeps outside code from deleting it directly.
        if (n == 0) delete this;
        return static_cast<std::uint32_t>(n);
    }

    // Output is set to null first, so every failing or empty path leaves no enumerator.
    HRESULT EnumTags(IkzSysEnumPropertyTag** out) override {
        *out = nullptr;
        if (FAILED(enumTagsFailure)) return enumTagsFailure;
        auto tags = std::make_unique<CkzSysPropertyTagSet>();
        for (const auto& v : values) tags->insert(v.first);
        // An empty bag gives S_FALSE and a null enumerator.
        if (tags->empty()) return S_FALSE;
        *out = CkzSysEnumPropertyTags::CreateOwning(std::move(tags));
        return S_OK;
    }
    HRESULT HasTag(std::uint32_t tag) override { return values.count(tag) != 0 ? S_OK : S_FALSE; }
    HRESULT GetType(std::uint32_t tag, std::int32_t* type) override {
        const auto f = getTypeFailures.find(tag);
        // An injected failure wins even for tags that exist.
        if (f != getTypeFailures.end()) return f->second;
        const Value* v = find(tag);
        if (v == nullptr) return KZSYS_E_PROPERTY_NOT_FOUND;
        *type = v->type;
        return S_OK;
    }
    // Removing, setting, cloning and clearing marks all return E_NOTIMPL.
    HRESULT Remove(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT RemoveAll() override { return E_NOTIMPL; }
    HRESULT SetBool(std::uint32_t, std::int32_t) override { return E_NOTIMPL; }
    HRESULT SetInt(std::uint32_t, std::int32_t) override { return E_NOTIMPL; }
    HRESULT SetUInt(std::uint32_t, std::uint32_t) override { return E_NOTIMPL; }
    HRESULT SetDouble(std::uint32_t, double) override { return E_NOTIMPL; }
    HRESULT SetGuid(std::uint32_t, _GUID) override { return E_NOTIMPL; }
    HRESULT SetString(std::uint32_t, const wchar_t*) override { return E_NOTIMPL; }
    HRESULT SetTimestampFields(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t, std::int32_t) override {
        return E_NOTIMPL;
    }
    HRESULT GetBool(std::uint32_t tag, std::int32_t* value) override {
        // GetBool writes 0 when the tag is missing or of another type, while GetInt, GetUInt,
        // GetDouble, GetGuid and GetTimestamp leave their output untouched then.
        const Value* v = typed(tag, 1);
        *value = v != nullptr ? static_cast<std::int32_t>(v->integer) : 0;
        return result(tag, 1);
    }
    HRESULT GetInt(std::uint32_t tag, std::int32_t* value) override {
        if (const Value* v = typed(tag, 2)) *value = static_cast<std::int32_t>(v->integer);
        return result(tag, 2);
    }
    HRESULT GetUInt(std::uint32_t tag, std::uint32_t* value) override {
        if (const Value* v = typed(tag, 3)) *value = static_cast<std::uint32_t>(v->integer);
        return result(tag, 3);
    }
    HRESULT GetDouble(std::uint32_t tag, double* value) override {
        if (const Value* v = typed(tag, 4)) *value = v->real;
        return result(tag, 4);
    }
    HRESULT GetGuid(std::uint32_t tag, _GUID* value) override {
        if (const Value* v = typed(tag, 5)) *value = v->guid;
        return result(tag, 5);
    }
    HRESULT GetString(std::uint32_t tag, wchar_t** value) override {
        *value = nullptr;
        const Value* v = typed(tag, 6);
        // A real text is copied into a string from bstrAlloc; a null text leaves value null and
        // still returns S_OK.
        if (v != nullptr && !v->nullText) *value = qv::cmn::bstrAlloc(v->text.c_str());
        return result(tag, 6);
    }
    HRESULT GetTimestampFields(std::uint32_t tag, std::int32_t* y, std::int32_t* mo, std::int32_t* d,
                               std::int32_t* h, std::int32_t* mi, std::int32_t* s) override {
        std::int32_t* out[6] = {y, mo, d, h, mi, s};
        const Value* v = typed(tag, 7);
        // All six fields are written, each -1 when the tag is missing or not a stamp.
        for (int i = 0; i < 6; ++i) *out[i] = v != nullptr ? v->fields[i] : -1;
        return result(tag, 7);
    }
    HRESULT Clone(IkzSysPropertyBag**) override { return E_NOTIMPL; }
    HRESULT ClearModified() override { return E_NOTIMPL; }
    HRESULT EnumModifiedTags(IkzSysEnumPropertyTag** out) override {
        *out = nullptr;
        // With no marks, the result is S_FALSE and a null enumerator.
        if (marks.empty()) return S_FALSE;
        *out = CkzSysEnumPropertyTags::CreateOwning(std::make_unique<CkzSysPropertyTagSet>(marks));
        return S_OK;
    }
    HRESULT GetTimestamp(std::uint32_t tag, kzSysAttrTimestampUTC* value) override {
        // Copies only stamp; the calendar fields play no part here.
        if (const Value* v = typed(tag, 7)) *value = v->stamp;
        return result(tag, 7);
    }

  protected:
    virtual ~FakeBag() = default;

  private:
    static Value make(std::int32_t type, std::int64_t integer) {
        Value v;
        v.type = type;
        v.integer = integer;
        return v;
    }
    const Value* find(std::uint32_t tag) const {
        const auto it = values.find(tag);
        return it == values.end() ? nullptr : &it->second;
    }
    // Non-null only when the tag exists with the requested type.
    const Value* typed(std::uint32_t tag, std::int32_t type) const {
        const Value* v = find(tag);
        return v != nullptr && v->type == type ? v : nullptr;
    }
    // A missing tag gives not-found and a wrong type gives a type mismatch, for example GetInt on
    // a tag set by setDouble.
    HRESULT result(std::uint32_t tag, std::int32_t type) const {
        const Value* v = find(tag);
        if (v == nullptr) return KZSYS_E_PROPERTY_NOT_FOUND;
        return v->type == type ? S_OK : KZSYS_E_PROPERTY_TYPE_MISMATCH;
    }

    const int version_;
    // Starts at 1 for the creator's reference.
    std::atomic<std::int32_t> refs_{1};
};

}  // namespace bagtest

#endif  // VUDEVICPP_TESTS_PROPERTYBAG_FAKES_H
