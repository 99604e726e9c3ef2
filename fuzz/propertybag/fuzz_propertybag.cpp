// Random operation sequences on a property bag, checked step by step against
// a model built on std::map: values with their types, the modified marks and
// the explicit lock count. Clones and copies are checked against the model
// too, and copying a bag into itself must change nothing.
#include <fuzzer/FuzzedDataProvider.h>
#include <qvcmn/bstr.h>
#include <vudevicpp/propertybag.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Printing the condition text and line before aborting makes each failure report which check
// tripped, and the do-while wrapper lets the macro stand as a single statement after an unbraced
// if.
#define CHECK(cond)                                                             \
    do {                                                                        \
        if (!(cond)) {                                                          \
            __builtin_printf("check failed at line %d: %s\n", __LINE__, #cond); \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// Types 1 to 7 stand for bool, int, unsigned, double, GUID, string and timestamp, as the getters
// in checkValue show; only the member that the type selects is meaningful.
struct ModelValue {
    std::int32_t type = 0;
    // A double is kept as its raw 64-bit pattern so that NaN payloads and negative zero round-trip
    // and compare exactly.
    std::uint64_t bits = 0;  // bool, int, unsigned, double (bit pattern), GUID part
    // makeValue sets only Data1, Data2 and Data4[7]; every other byte stays zero.
    GUID guid{};
    // An empty optional models a null string passed to SetString, which is distinct from an empty
    // but present string.
    std::optional<std::wstring> text;
    kzSysAttrTimestampUTC stamp{0, 0};
};

// Because values is a std::map keyed by unsigned tag, its iteration order is ascending unsigned,
// which is the order checkAll requires from enumeration; locks counts Lock calls not yet undone.
struct Model {
    std::map<std::uint32_t, ModelValue> values;
    std::set<std::uint32_t> marks;
    std::int32_t locks = 0;
};

// Tags are pulled one at a time until Next stops returning S_OK, and the enumerator is then
// released, so the caller must not use it again; a null enumerator gives an empty list.
std::vector<std::uint32_t> drain(IkzSysEnumPropertyTag* e) {
    std::vector<std::uint32_t> tags;
    if (e == nullptr) return tags;
    std::uint32_t tag = 0;
    while (e->Next(1, &tag, nullptr) == S_OK) tags.push_back(tag);
    e->Release();
    return tags;
}

std::vector<std::uint32_t> keys(const std::map<std::uint32_t, ModelValue>& m) {
    std::vector<std::uint32_t> out;
    for (const auto& entry : m) out.push_back(entry.first);
    return out;
}

// Reads the tag with the getter of its model type and compares.
void checkValue(IkzSysPropertyBag4* bag, std::uint32_t tag, const ModelValue& v) {
    std::int32_t type = 0;
    // The type is checked first, so a wrong stored type fails before the typed getter runs.
    CHECK(bag->GetType(tag, &type) == S_OK && type == v.type);
    switch (v.type) {
        case 1: {
            // The preset 7 can never equal a stored bool (0 or 1), so a getter that returns S_OK
            // without writing fails the check.
            std::int32_t out = 7;
            // setValue passes -1 for true, so this requires GetBool to report true as 1.
            CHECK(bag->GetBool(tag, &out) == S_OK && out == static_cast<std::int32_t>(v.bits));
            break;
        }
        case 2: {
            std::int32_t out = 0;
            CHECK(bag->GetInt(tag, &out) == S_OK && out == static_cast<std::int32_t>(v.bits));
            break;
        }
        case 3: {
            std::uint32_t out = 0;
            CHECK(bag->GetUInt(tag, &out) == S_OK && out == static_cast<std::uint32_t>(v.bits));
            break;
        }
        case 4: {
            double out = 0;
            CHECK(bag->GetDouble(tag, &out) == S_OK);
            std::uint64_t bits = 0;
            // Comparing bit patterns rather than doubles keeps NaN equal to itself and tells 0.0
            // from -0.0.
            std::memcpy(&bits, &out, sizeof bits);
            CHECK(bits == v.bits);
            break;
        }
        case 5: {
            GUID out{};
            CHECK(bag->GetGuid(tag, &out) == S_OK && out == v.guid);
            break;
        }
        case 6: {
            wchar_t* out = nullptr;
            CHECK(bag->GetString(tag, &out) == S_OK);
            if (!v.text) {
                CHECK(out == nullptr);
            } else {
                // The length check is needed as well, because comparing with the wstring stops at
                // the first NUL and would miss extra trailing units.
                CHECK(out != nullptr && qv::cmn::bstrLength(out) == v.text->size() && *v.text == out);
            }
            // The caller owns the returned string and frees it whether or not it is null.
            qv::cmn::bstrFree(out);
            break;
        }
        case 7: {
            kzSysAttrTimestampUTC out{1, 1};
            CHECK(bag->GetTimestamp(tag, &out) == S_OK);
            CHECK(out.fraction == v.stamp.fraction && out.seconds == v.stamp.seconds);
            break;
        }
        default:
            // makeValue only produces types 1 to 7, so reaching this means the model itself is
            // corrupt.
            CHECK(false);
    }
}

void checkAll(IkzSysPropertyBag4* bag, const Model& model, bool withMarks) {
    IkzSysEnumPropertyTag* e = nullptr;
    const HRESULT hr = bag->EnumTags(&e);
    // An empty bag must answer S_FALSE rather than S_OK, while still handing back an enumerator
    // that drains to nothing.
    CHECK(hr == (model.values.empty() ? S_FALSE : S_OK));
    CHECK(drain(e) == keys(model.values));
    for (const auto& entry : model.values) checkValue(bag, entry.first, entry.second);
    if (withMarks) {
        e = nullptr;
        CHECK(bag->EnumModifiedTags(&e) == (model.marks.empty() ? S_FALSE : S_OK));
        CHECK(drain(e) == std::vector<std::uint32_t>(model.marks.begin(), model.marks.end()));
    }
}

std::uint32_t pickTag(FuzzedDataProvider& in) {
    // 224 of the 256 byte values map to tags 0 to 7; the rest give 0x7FFFFFFE to 0x80000001, for
    // example 230 & 3 = 2, giving 0x80000000.
    const std::uint8_t b = in.ConsumeIntegral<std::uint8_t>();
    // Mostly a few small tags, so that operations meet; sometimes tags
    // around the sign bit, whose order must stay unsigned.
    if (b < 224) return b & 7u;
    return 0x7FFFFFFEu + (b & 3u);
}

ModelValue makeValue(FuzzedDataProvider& in, std::int32_t type) {
    ModelValue v;
    v.type = type;
    switch (type) {
        case 1:
            // Any nonzero input becomes 1, so the model holds bools only as 0 or 1.
            v.bits = in.ConsumeIntegral<std::int32_t>() != 0 ? 1 : 0;
            break;
        case 2:
        case 3:
            // Int and unsigned share the same 32 raw bits; the casts in setValue and checkValue
            // reinterpret them.
            v.bits = in.ConsumeIntegral<std::uint32_t>();
            break;
        case 4:
            // Any 64-bit pattern is allowed, including NaNs and infinities.
            v.bits = in.ConsumeIntegral<std::uint64_t>();
            break;
        case 5:
            v.guid.Data1 = in.ConsumeIntegral<std::uint32_t>();
            v.guid.Data2 = in.ConsumeIntegral<std::uint16_t>();
            v.guid.Data4[7] = in.ConsumeIntegral<std::uint8_t>();
            break;
        case 6:
            // A true bool leaves text empty, which models a null string; otherwise 0 to 8 code
            // units are built.
            if (!in.ConsumeBool()) {
                std::wstring text;
                const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8);
                for (std::size_t i = 0; i < n; ++i)
                    text.push_back(
                        static_cast<wchar_t>(in.ConsumeIntegralInRange<std::uint32_t>(1, 0x10FFFF)));
                v.text = text;
            }
            break;
        case 7:
            // Half the time the fraction is zero, so the all-zero stamp that GetTimestampFields
            // treats as no time can come up.
            v.stamp.fraction = in.ConsumeBool() ? 0 : in.ConsumeIntegral<std::uint64_t>();
            // Seconds run from slightly negative to 6000000000, which is beyond the 32-bit range,
            // so both ends of the conversion get exercised.
            v.stamp.seconds = in.ConsumeIntegralInRange<std::int64_t>(-4, 6000000000);
            break;
        default:
            break;
    }
    return v;
}

HRESULT setValue(IkzSysPropertyBag4* bag, std::uint32_t tag, const ModelValue& v) {
    switch (v.type) {
        case 1:
            // True is passed as -1; checkValue then expects it to read back as 1.
            return bag->SetBool(tag, v.bits != 0 ? -1 : 0);
        case 2:
            return bag->SetInt(tag, static_cast<std::int32_t>(v.bits));
        case 3:
            return bag->SetUInt(tag, static_cast<std::uint32_t>(v.bits));
        case 4: {
            double d = 0;
            std::memcpy(&d, &v.bits, sizeof d);
            return bag->SetDouble(tag, d);
        }
        case 5:
            return bag->SetGuid(tag, v.guid);
        case 6:
            return bag->SetString(tag, v.text ? v.text->c_str() : nullptr);
        default:
            // Type 7, the timestamp, is the only type that reaches default.
            return bag->SetTimestamp(tag, &v.stamp);
    }
}

// A getter of the given type on a tag the model says is absent or of
// another type; checks the result and the out-value rule.
void checkFailingGet(IkzSysPropertyBag4* bag, std::uint32_t tag, std::int32_t type, HRESULT expected) {
    // The out-value rule differs by getter: GetBool must zero its output, GetString must null it,
    // and every other getter must leave the preset 5 untouched.
    switch (type) {
        case 1: {
            std::int32_t out = 5;
            CHECK(bag->GetBool(tag, &out) == expected && out == 0);
            break;
        }
        case 2: {
            std::int32_t out = 5;
            CHECK(bag->GetInt(tag, &out) == expected && out == 5);
            break;
        }
        case 3: {
            std::uint32_t out = 5;
            CHECK(bag->GetUInt(tag, &out) == expected && out == 5);
            break;
        }
        case 4: {
            double out = 5;
            CHECK(bag->GetDouble(tag, &out) == expected && out == 5);
            break;
        }
        case 5: {
            GUID out{5, 0, 0, {0}};
            CHECK(bag->GetGuid(tag, &out) == expected && out.Data1 == 5);
            break;
        }
        case 6: {
            wchar_t dummy[] = L"x";
            // The pointer is preset to a local buffer, so the check proves that the getter
            // overwrote it with null.
            wchar_t* out = dummy;
            CHECK(bag->GetString(tag, &out) == expected && out == nullptr);
            break;
        }
        default: {
            kzSysAttrTimestampUTC out{5, 5};
            CHECK(bag->GetTimestamp(tag, &out) == expected && out.fraction == 5 && out.seconds == 5);
            break;
        }
    }
}

IkzSysPropertyBag4* cloneOf(IkzSysPropertyBag4* bag) {
    IkzSysPropertyBag* clone = nullptr;
    // Clone yields the base interface; the query adds a reference to the version-4 interface and
    // the base one is released, leaving the caller with exactly one reference.
    CHECK(bag->Clone(&clone) == S_OK && clone != nullptr);
    void* p = nullptr;
    CHECK(clone->QueryInterface(IID_IkzSysPropertyBag4, &p) == S_OK);
    clone->Release();
    return static_cast<IkzSysPropertyBag4*>(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // With a fixed UTC zone, any local-time conversion inside the bag gives the same calendar
    // fields on every host.
    setenv("TZ", "UTC", 1);
    tzset();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    CkzDynamicPropertyBagObject* object = CkzDynamicPropertyBagObject::CreateInstance();
    // object and bag are the same instance seen through two types; copyFrom goes through object,
    // so both must be replaced together, as the clone case does.
    IkzSysPropertyBag4* bag = object;
    Model model;

    while (in.remaining_bytes() > 0) {
        // Op 15 has no case of its own and reaches the GetType check in default.
        const std::uint8_t op = in.ConsumeIntegralInRange<std::uint8_t>(0, 15);
        const std::uint32_t tag = pickTag(in);
        const auto found = model.values.find(tag);
        const bool present = found != model.values.end();
        switch (op) {
            case 0: {  // set
                const ModelValue v = makeValue(in, in.ConsumeIntegralInRange<std::int32_t>(1, 7));
                const HRESULT hr = setValue(bag, tag, v);
                // A set with another type on an existing tag must be refused and must change
                // neither the value nor the marks; a new tag or the same type stores the value and
                // marks it modified.
                if (present && found->second.type != v.type) {
                    CHECK(hr == KZSYS_E_PROPERTY_TYPE_MISMATCH);
                } else {
                    CHECK(hr == S_OK);
                    model.values[tag] = v;
                    model.marks.insert(tag);
                }
                break;
            }
            case 1: {  // get with some type
                const std::int32_t type = in.ConsumeIntegralInRange<std::int32_t>(1, 7);
                if (!present)
                    checkFailingGet(bag, tag, type, KZSYS_E_PROPERTY_NOT_FOUND);
                else if (found->second.type != type)
                    checkFailingGet(bag, tag, type, KZSYS_E_PROPERTY_TYPE_MISMATCH);
                else
                    checkValue(bag, tag, found->second);
                break;
            }
            case 2:
                CHECK(bag->HasTag(tag) == (present ? S_OK : S_FALSE));
                break;
            case 3:
                // Removing an absent tag is an error, and erasing it from the model is then
                // harmless.
                CHECK(bag->Remove(tag) == (present ? S_OK : KZSYS_E_PROPERTY_NOT_FOUND));
                model.values.erase(tag);
                model.marks.erase(tag);
                break;
            case 4:
                // Only about one byte value in eight clears the whole bag, so content can build up
                // across many operations.
                if (in.ConsumeIntegral<std::uint8_t>() < 32) {
                    CHECK(bag->RemoveAll() == S_OK);
                    model.values.clear();
                    model.marks.clear();
                }
                break;
            case 5:
                CHECK(bag->ClearModified() == (model.marks.empty() ? S_FALSE : S_OK));
                model.marks.clear();
                break;
            case 6: {
                std::int32_t any = 9;
                const bool withOut = in.ConsumeBool();
                // The optional out-parameter reports whether any marks remain after clearing: 0 if
                // none, 1 otherwise; without it, the local keeps 9.
                const HRESULT hr = bag->ClearModifiedMark(tag, withOut ? &any : nullptr);
                HRESULT expected = KZSYS_E_PROPERTY_NOT_FOUND;
                // An absent tag gives not-found; a present tag gives S_OK if it was marked and
                // S_FALSE if not.
                if (present) expected = model.marks.erase(tag) != 0 ? S_OK : S_FALSE;
                CHECK(hr == expected);
                CHECK(any == (withOut ? (model.marks.empty() ? 0 : 1) : 9));
                break;
            }
            case 7:
                CHECK(bag->MarkModified(tag) == (present ? S_OK : KZSYS_E_PROPERTY_NOT_FOUND));
                if (present) model.marks.insert(tag);
                break;
            case 8:
                checkAll(bag, model, true);
                break;
            case 9: {  // clone: same content, no marks; sometimes go on with it
                IkzSysPropertyBag4* clone = cloneOf(bag);
                checkAll(clone, Model{model.values, {}, 0}, true);
                // The swap happens only with no outstanding locks, since the model's lock count
                // belongs to the original bag.
                if (in.ConsumeBool() && model.locks == 0) {
                    bag->Release();
                    bag = clone;
                    object = static_cast<CkzDynamicPropertyBagObject*>(clone);
                    // A clone carries no marks, so the model's marks are dropped when work goes on
                    // with it.
                    model.marks.clear();
                } else {
                    clone->Release();
                }
                break;
            }
            case 10:  // into itself: nothing changes
                CHECK(object->copyFrom(bag) == S_OK);
                checkAll(bag, model, true);
                break;
            case 11: {  // from another bag: its content and exactly its marks
                CkzDynamicPropertyBagObject* other = CkzDynamicPropertyBagObject::CreateInstance();
                Model otherModel;
                const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 4);
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint32_t t = pickTag(in);
                    // Repeated tags are skipped so that every set succeeds and the other model
                    // stays exact.
                    if (otherModel.values.count(t) != 0) continue;
                    const ModelValue v = makeValue(in, in.ConsumeIntegralInRange<std::int32_t>(1, 7));
                    CHECK(setValue(other, t, v) == S_OK);
                    otherModel.values[t] = v;
                    if (in.ConsumeBool()) otherModel.marks.insert(t);
                }
                // Setting marked every tag, so all marks are cleared and then only the chosen ones
                // are marked again.
                other->ClearModified();
                for (const std::uint32_t t : otherModel.marks) CHECK(other->MarkModified(t) == S_OK);
                CHECK(object->copyFrom(other) == S_OK);
                other->Release();
                // After copyFrom the model takes the other bag's values and marks wholesale,
                // replacing the old content rather than merging with it.
                model.values = otherModel.values;
                model.marks = otherModel.marks;
                checkAll(bag, model, true);
                break;
            }
            case 12:
                // The cap keeps at most 8 locks outstanding.
                if (model.locks < 8) {
                    CHECK(bag->Lock() == S_OK);
                    ++model.locks;
                }
                break;
            case 13:
                // Unlock with no outstanding lock must fail with E_FAIL.
                CHECK(bag->Unlock() == (model.locks > 0 ? S_OK : E_FAIL));
                if (model.locks > 0) --model.locks;
                break;
            case 14: {
                std::int32_t f[6] = {0, 0, 0, 0, 0, 0};
                const HRESULT hr = bag->GetTimestampFields(tag, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
                const bool stamp = present && found->second.type == 7;
                CHECK(hr == (!present ? KZSYS_E_PROPERTY_NOT_FOUND
                             : stamp  ? S_OK
                                      : KZSYS_E_PROPERTY_TYPE_MISMATCH));
                // A missing tag, a non-timestamp or the all-zero stamp must give -1 in all six
                // fields; a stamp the bag could not convert may also report -1, as long as all six
                // fields agree.
                const bool none =
                    !stamp || (found->second.stamp.fraction == 0 && found->second.stamp.seconds == 0);
                if (none || f[0] == -1) {
                    for (const std::int32_t v : f) CHECK(v == -1);
                } else {
                    // Otherwise month, day, hour, minute and second must be in calendar ranges,
                    // with a second of 60 allowed; the year in f[0] is not range-checked.
                    CHECK(f[1] >= 1 && f[1] <= 12 && f[2] >= 1 && f[2] <= 31 && f[3] >= 0 && f[3] <= 23);
                    CHECK(f[4] >= 0 && f[4] <= 59 && f[5] >= 0 && f[5] <= 60);
                }
                break;
            }
            default: {
                // The preset 99 shows whether a failing GetType leaves its output untouched.
                std::int32_t type = 99;
                const HRESULT hr = bag->GetType(tag, &type);
                CHECK(hr == (present ? S_OK : KZSYS_E_PROPERTY_NOT_FOUND));
                CHECK(type == (present ? found->second.type : 99));
                break;
            }
        }
    }
    checkAll(bag, model, true);
    // Leave some holds to the final Release, which must cope with them.
    while (model.locks > 1) {
        // This loop stops with one lock still held whenever any were taken, so Release meets at
        // most one.
        CHECK(bag->Unlock() == S_OK);
        --model.locks;
    }
    // After a clone swap, this releases the clone's single reference; the original was already
    // released at the swap.
    bag->Release();
    return 0;
}
