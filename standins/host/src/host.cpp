/*
 * Loads a plug-in with dlopen, resolves its factory and wraps the expert it returns in a reference
 * holder. A reference-counted bag collection is filled by the expert through Add. readBag walks a
 * bag's tag enumeration, asks each tag's type and reads the value with the matching typed getter;
 * a failed read becomes "<error ...>" text instead of an exception. Texts the expert hands back go
 * through takeText, which copies and frees them, and utf8 and wide convert between the expert's
 * wide strings and printable UTF-8.
 */
#include <dlfcn.h>
#include <qvcmn/bstr.h>
#include <qvcmn/unicode.h>
#include <qvhost/host.h>

#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <stdexcept>

namespace qvhost {
namespace {

// Seconds from 1904-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kSeconds1904To1970 = 2082844800;

// Gives 0x plus eight upper-case hex digits, zero padded; 5 becomes "0x00000005". Those ten
// characters and the NUL fit in the 16-byte buffer.
std::string hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Braced registry form, 38 characters plus NUL in a 48-byte buffer. The first two Data4 bytes make
// the fourth group and the other six make the fifth.
std::string guidText(const GUID& g) {
    char text[48];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

// Both fields zero means no time was set. The fraction is never shown, and when gmtime_r cannot
// convert, the raw seconds are printed instead.
std::string timestampText(const kzSysAttrTimestampUTC& t) {
    if (t.seconds == 0 && t.fraction == 0) return "<no time>";
    // Moves seconds counted from 1904 onto the Unix epoch. For example, 2082844800 becomes 0,
    // which prints as 1970-01-01T00:00:00Z.
    const std::time_t unixSeconds = static_cast<std::time_t>(t.seconds - kSeconds1904To1970);
    std::tm utc{};
    if (gmtime_r(&unixSeconds, &utc) == nullptr) return std::to_string(t.seconds) + " s since 1904";
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// hr starts as E_NOTIMPL. An unknown type, or a time stamp on a bag without IkzSysPropertyBag2,
// therefore comes out as an E_NOTIMPL error text rather than an empty value.
std::string readValue(IkzSysPropertyBag* bag, IkzSysPropertyBag2* bag2, std::uint32_t tag, std::int32_t type) {
    HRESULT hr = E_NOTIMPL;
    std::string value;
    switch (type) {
        case 1: {
            std::int32_t v = 0;
            hr = bag->GetBool(tag, &v);
            value = v != 0 ? "true" : "false";
            break;
        }
        case 2: {
            std::int32_t v = 0;
            hr = bag->GetInt(tag, &v);
            value = std::to_string(v);
            break;
        }
        case 3: {
            std::uint32_t v = 0;
            hr = bag->GetUInt(tag, &v);
            value = std::to_string(v);
            break;
        }
        case 4: {
            double v = 0;
            hr = bag->GetDouble(tag, &v);
            char text[32];
            // %g keeps at most six significant digits, so 25.5 prints as "25.5" and 1234567.0 as
            // "1.23457e+06".
            std::snprintf(text, sizeof(text), "%g", v);
            value = text;
            break;
        }
        case 5: {
            GUID v{};
            hr = bag->GetGuid(tag, &v);
            value = guidText(v);
            break;
        }
        case 6: {
            wchar_t* v = nullptr;
            hr = bag->GetString(tag, &v);
            // takeText frees the returned text. A null text gives the empty string, so the value
            // is just two quotes.
            value = "\"" + utf8(takeText(v)) + "\"";
            break;
        }
        case 7: {
            if (bag2 == nullptr) break;
            kzSysAttrTimestampUTC v{};
            hr = bag2->GetTimestamp(tag, &v);
            value = timestampText(v);
            break;
        }
        default:
            break;
    }
    // A failure replaces whatever was formatted from the zero-initialised output variable.
    if (FAILED(hr)) return "<error " + hresultText(hr) + ">";
    return value;
}

}  // namespace

std::wstring takeText(wchar_t* text) {
    if (text == nullptr) return std::wstring();
    // The characters are copied using the length bstrLength gives, before bstrFree releases the
    // expert's text, so the result outlives it.
    std::wstring result(text, qv::cmn::bstrLength(text));
    qv::cmn::bstrFree(text);
    return result;
}

std::string utf8(const std::wstring& text) {
    // The buffer is sized by utf8LengthOfWide and then filled up to the first NUL. An empty result
    // skips the conversion, so &result[0] is never used on an empty string.
    std::string result(qv::cmn::utf8LengthOfWide(text.c_str()), '\0');
    if (!result.empty())
        qv::cmn::wideToUtf8(text.c_str(), text.c_str() + std::wcslen(text.c_str()), &result[0],
                            &result[0] + result.size());
    return result;
}

// Any std::exception from the length or conversion step is rethrown as std::invalid_argument
// carrying the input text, which is the only error the header names.
std::wstring wide(const std::string& text) {
    try {
        const char* const first = text.data();
        const char* const last = first + text.size();
        std::wstring result(qv::cmn::wideLengthOfUtf8(first, last), L'\0');
        if (!result.empty()) qv::cmn::utf8ToWide(first, last, &result[0], &result[0] + result.size());
        return result;
    } catch (const std::exception&) {
        throw std::invalid_argument("not UTF-8: " + text);
    }
}

// Matches the code exactly against the table. E_FAIL gives "0x80004005 (E_FAIL)", and an unlisted
// 5 gives "0x00000005".
std::string hresultText(HRESULT hr) {
    struct Name {
        HRESULT hr;
        const char* name;
    };
    static const Name kNames[] = {
        {S_OK, "S_OK"},
        {S_FALSE, "S_FALSE"},
        {E_NOTIMPL, "E_NOTIMPL"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {KZSYS_S_SELFTEST_RAN_MODE0, "self-test ran in mode 0"},
        {KZSYS_E_PROPERTY_TYPE_MISMATCH, "property of another type"},
        {KZSYS_E_PROPERTY_NOT_FOUND, "property not found"},
        {KZSYS_E_ITEM_NOT_EXIST, "item does not exist"},
        {KZSYS_E_INVALID_MODE, "invalid mode"},
        {KZSYS_E_REFRESH_PENDING, "refresh pending"},
        {static_cast<HRESULT>(0x8004037Au), "name not valid"},
        {KZSYS_E_NAME_COLLISION, "name in use"},
        {KZSYS_E_NAME_HAS_DEPENDENCIES, "name has dependencies"},
        {KZSYS_E_VALIDATION_VALUE, "value not valid"},
        {KZSYS_E_INV_CAL_CREDENTIALS, "calibration credentials not valid"},
    };
    const std::string code = hex32(static_cast<std::uint32_t>(hr));
    for (const Name& n : kNames)
        if (n.hr == hr) return code + " (" + n.name + ")";
    return code;
}

// Values 1 to 3 are the added, removed and changed notifications the tests check; any other kind
// keeps its number.
std::string notificationKindName(std::uint32_t kind) {
    switch (kind) {
        case 1:
            return "added";
        case 2:
            return "removed";
        case 3:
            return "changed";
        default:
            return "kind " + std::to_string(kind);
    }
}

// With RTLD_NOW, unresolved symbols fail the load here instead of at their first call. RTLD_LOCAL
// keeps the library's symbols away from later loads. dlerror is read at once because the next dl
// call replaces its text.
PluginLibrary::PluginLibrary(const std::string& path) : path_(path), handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) {
        const char* why = dlerror();
        throw std::runtime_error("cannot load " + path + ": " + (why != nullptr ? why : "unknown reason"));
    }
}

// handle_ is never null here, because the constructor throws instead of keeping a null handle.
// Objects made by the library run its code, so they are released before this unloads it.
PluginLibrary::~PluginLibrary() { dlclose(handle_); }

// Clearing dlerror first lets a caller tell a failed lookup from a symbol whose address is null,
// by calling dlerror afterwards.
void* PluginLibrary::symbol(const char* name) const noexcept {
    dlerror();
    return dlsym(handle_, name);
}

PluginLibrary::Factory PluginLibrary::factory(const char* name) const {
    void* const address = symbol(name);
    if (address == nullptr) throw std::runtime_error(path_ + " does not export " + name);
    return reinterpret_cast<Factory>(address);
}

// The holder takes over the factory's reference without an AddRef. A failing HRESULT and a success
// with no object both throw, so the returned holder is never null.
Ref<IkzSysExpert2> createExpert(PluginLibrary::Factory factory) {
    void* out = nullptr;
    const HRESULT hr = factory(&out);
    if (FAILED(hr)) throw std::runtime_error("the expert factory failed: " + hresultText(hr));
    if (out == nullptr) throw std::runtime_error("the expert factory gave no expert");
    return Ref<IkzSysExpert2>(static_cast<IkzSysExpert2*>(out));
}

// The constructor starts references_ at 1, which is the caller's reference.
BagCollection* BagCollection::create() { return new BagCollection(); }

// Reached only from Release at zero. Drops the reference Add took on each bag.
BagCollection::~BagCollection() {
    for (IkzSysPropertyBag4* bag : bags_) bag->Release();
}

// IUnknown and the collection interface are answered with the same pointer plus a reference; for
// any other iid, *out is cleared.
HRESULT BagCollection::QueryInterface(const IID& iid, void** out) {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IkzSysPropertyBagCollection) {
        AddRef();
        *out = static_cast<IkzSysPropertyBagCollection*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The host calls its own collection from one thread at a time.
std::uint32_t BagCollection::AddRef() { return ++references_; }

// The count is a plain integer. The object deletes itself when the count reaches zero, so nothing
// may touch it after a call that returns 0.
std::uint32_t BagCollection::Release() {
    const std::uint32_t count = --references_;
    if (count == 0) delete this;
    return count;
}

// This AddRef balances the Release in the destructor, so the expert may drop its own reference
// once Add returns.
HRESULT BagCollection::Add(IkzSysPropertyBag4* bag) {
    if (bag == nullptr) return E_POINTER;
    bag->AddRef();
    bags_.push_back(bag);
    return S_OK;
}

// Each element gets an AddRef that its Ref releases later, which leaves the collection's own
// references unchanged.
std::vector<Ref<IkzSysPropertyBag4>> BagCollection::bags() const {
    std::vector<Ref<IkzSysPropertyBag4>> result;
    for (IkzSysPropertyBag4* bag : bags_) {
        bag->AddRef();
        result.emplace_back(bag);
    }
    return result;
}

// EnumTags may succeed without an enumerator; that case is read as an empty bag. A tag whose type
// cannot be read still gets a row, with the error text as its value.
std::vector<Property> readBag(IkzSysPropertyBag* bag) {
    Ref<IkzSysEnumPropertyTag> tags;
    const HRESULT hr = bag->EnumTags(tags.out());
    if (FAILED(hr)) throw std::runtime_error("the bag cannot list its tags: " + hresultText(hr));
    // IkzSysPropertyBag2 is optional and only needed to read time stamps.
    const Ref<IkzSysPropertyBag2> bag2 = query<IkzSysPropertyBag2>(bag, IID_IkzSysPropertyBag2);
    std::vector<Property> properties;
    if (!tags) return properties;  // an empty bag
    for (const std::uint32_t tag : readTags(tags.get())) {
        Property p;
        p.tag = tag;
        const HRESULT typed = bag->GetType(tag, &p.type);
        p.value = FAILED(typed) ? "<error " + hresultText(typed) + ">" : readValue(bag, bag2.get(), tag, p.type);
        properties.push_back(std::move(p));
    }
    return properties;
}

// The index is type minus one, valid for 1 to 7. Zero, negatives and 8 or more fall to the numeric
// form, so 9 gives "type 9".
std::string propertyTypeName(std::int32_t type) {
    static const char* const kNames[] = {"bool", "int", "uint", "double", "guid", "string", "timestamp"};
    if (type >= 1 && type <= 7) return kNames[type - 1];
    return "type " + std::to_string(type);
}

// Asks for one element at a time and stops at the first result other than S_OK. S_FALSE at the end
// and any failure both end the list. Each text is freed by takeText.
std::vector<std::wstring> readNames(IkzSysEnumStringList* names) {
    std::vector<std::wstring> result;
    for (;;) {
        wchar_t* name = nullptr;
        if (names->Next(1, &name, nullptr) != S_OK) break;
        result.push_back(takeText(name));
    }
    return result;
}

// One tag per Next call, stopping at the first result other than S_OK, the same way readNames
// does.
std::vector<std::uint32_t> readTags(IkzSysEnumPropertyTag* tags) {
    std::vector<std::uint32_t> result;
    for (;;) {
        std::uint32_t tag = 0;
        if (tags->Next(1, &tag, nullptr) != S_OK) break;
        result.push_back(tag);
    }
    return result;
}

}  // namespace qvhost
