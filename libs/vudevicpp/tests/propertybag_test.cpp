/*
 * Exercises the dynamic property bag with GoogleTest through all its interface versions: typed set
 * and get rules, modified marks, tag enumeration, the counted explicit lock, calendar conversion
 * of time stamps, and Clone and copyFrom. Each bag comes from newBag and is held by a BagPtr,
 * whose deleter drops one COM reference, so a test's bag goes away when its pointer leaves scope
 * unless another reference is still held. The kTypes table drives most typed tests by pairing each
 * value type's setter with a checking getter and a failing-read getter. Helpers such as holds,
 * isMarked, allTags and markedTags turn enumerators into plain tag vectors for comparison. Copy
 * tests feed copyFrom either another bag or a bagtest::FakeBag, and check the fake's reference
 * count after each copy.
 */
#include <gtest/gtest.h>
#include <qvcmn/abstime.h>
#include <qvcmn/bstr.h>
#include <vudevicpp/propertybag.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "propertybag_fakes.h"

namespace {

using Tags = std::vector<std::uint32_t>;

// A unique_ptr deleter that drops one COM reference instead of deleting. The bag therefore lives
// on while any other reference, such as one returned by QueryInterface, is still held.
struct Releaser {
    void operator()(IUnknown* p) const {
        if (p != nullptr) p->Release();
    }
};
using BagPtr = std::unique_ptr<IkzSysPropertyBag4, Releaser>;

// CreateInstance hands over a pointer that already counts one reference, and the BagPtr then owns
// it. The interface test's AddRef returning 2 relies on this count.
BagPtr newBag() { return BagPtr(CkzDynamicPropertyBagObject::CreateInstance()); }

// Reads the enumerator one tag at a time until Next stops returning S_OK, then releases it, so
// this consumes the caller's reference. A null enumerator, which an empty set gives, yields an
// empty vector.
Tags drain(IkzSysEnumPropertyTag* e) {
    Tags tags;
    if (e == nullptr) return tags;
    std::uint32_t tag = 0;
    while (e->Next(1, &tag, nullptr) == S_OK) tags.push_back(tag);
    e->Release();
    return tags;
}

// The HRESULT of EnumTags is dropped: an empty bag answers S_FALSE with a null enumerator, which
// drain turns into an empty vector.
Tags allTags(IkzSysPropertyBag* bag) {
    IkzSysEnumPropertyTag* e = nullptr;
    bag->EnumTags(&e);
    return drain(e);
}

// The same as allTags, but over the modified marks only, in the order the enumerator gives them.
Tags markedTags(IkzSysPropertyBag2* bag) {
    IkzSysEnumPropertyTag* e = nullptr;
    bag->EnumModifiedTags(&e);
    return drain(e);
}

// Two GUIDs that differ in every field, so a read that returns the wrong variant is caught.
constexpr GUID kGuid0 = {0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 4, 5, 6, 7}};
constexpr GUID kGuid1 = {0xFFFFFFFF, 0, 0xFFFF, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}};
// Stamps are {fraction, seconds}. Variant 0 sets the top fraction bit and has seconds above the
// signed 32-bit range, and variant 1 has negative seconds, so a round trip must keep both members
// at full width and sign.
constexpr kzSysAttrTimestampUTC kStamp0 = {1ull << 63, 3500000000};
constexpr kzSysAttrTimestampUTC kStamp1 = {1, -5};

// Compares the two members one by one.
bool sameStamp(const kzSysAttrTimestampUTC& a, const kzSysAttrTimestampUTC& b) {
    return a.fraction == b.fraction && a.seconds == b.seconds;
}

// One row per value type: two distinct values (variant 0 and 1) to write and
// read back, and a read whose out value shows the type's failure rule.
struct TypeCase {
    // The label that SCOPED_TRACE shows when a row fails.
    const char* name;
    // The code that GetType must report for a tag stored through this row's setter;
    // TypeMismatchChangesNothing skips pairs with equal codes.
    std::int32_t code;
    // The variant, 0 or 1, picks one of the row's two values.
    HRESULT (*set)(IkzSysPropertyBag4* bag, std::uint32_t tag, int variant);
    // *matches: the value read equals the variant.
    HRESULT (*get)(IkzSysPropertyBag4* bag, std::uint32_t tag, int variant, bool* matches);
    // *outOk: after a failed read the out value was cleared (bool, text) or
    // left untouched (all others).
    HRESULT (*getFailing)(IkzSysPropertyBag4* bag, std::uint32_t tag, bool* outOk);
};

// Texts for the string row. Variant 0 mixes non-ASCII characters, one of them above U+FFFF, and
// variant 1 is empty, so a zero-length value must also round-trip.
const wchar_t* const kTexts[2] = {L"\u00C4nderung \u20AC \U0001F600", L""};

// The row order sets filledBag's layout: row n is at tag n + 1, so kTypes[1] is the int row at tag
// 2, and the codes run 1 to 7 in row order.
const TypeCase kTypes[] = {
    {"bool", 1, [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetBool(t, v == 0 ? -1 : 0); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Variant 0 stores -1 and must read back as 1, which shows that the getter normalises.
         // The start value 7 matches neither variant, so a read that leaves out alone cannot pass.
         std::int32_t out = 7;
         const HRESULT hr = b->GetBool(t, &out);
         *m = out == (v == 0 ? 1 : 0);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // After a failed read, the bool getter must write 0 over the 7 rather than leave it.
         std::int32_t out = 7;
         const HRESULT hr = b->GetBool(t, &out);
         *ok = out == 0;
         return hr;
     }},
    {"int", 2,
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetInt(t, v == 0 ? -7 : 0x7FFFFFFF); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Variant 1 is INT32_MAX, the top of the signed range.
         std::int32_t out = 0;
         const HRESULT hr = b->GetInt(t, &out);
         *m = out == (v == 0 ? -7 : 0x7FFFFFFF);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // A failed int read must leave 4711 untouched.
         std::int32_t out = 4711;
         const HRESULT hr = b->GetInt(t, &out);
         *ok = out == 4711;
         return hr;
     }},
    {"unsigned", 3,
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetUInt(t, v == 0 ? 0xFFFFFFFFu : 3u); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Variant 0 is 0xFFFFFFFF, so a store that went through a signed type would read back as
         // a different value.
         std::uint32_t out = 0;
         const HRESULT hr = b->GetUInt(t, &out);
         *m = out == (v == 0 ? 0xFFFFFFFFu : 3u);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // A failed unsigned read must leave 4711 untouched.
         std::uint32_t out = 4711;
         const HRESULT hr = b->GetUInt(t, &out);
         *ok = out == 4711;
         return hr;
     }},
    {"double", 4,
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetDouble(t, v == 0 ? -0.5 : 1e300); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Exact == is intended: the bag must give back the very double it was given.
         double out = 0;
         const HRESULT hr = b->GetDouble(t, &out);
         *m = out == (v == 0 ? -0.5 : 1e300);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // A failed double read must leave 47.11 untouched.
         double out = 47.11;
         const HRESULT hr = b->GetDouble(t, &out);
         *ok = out == 47.11;
         return hr;
     }},
    {"GUID", 5,
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetGuid(t, v == 0 ? kGuid0 : kGuid1); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Starts zeroed, which differs from both GUID variants.
         GUID out{};
         const HRESULT hr = b->GetGuid(t, &out);
         *m = out == (v == 0 ? kGuid0 : kGuid1);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // A failed GUID read must leave kGuid1 in place.
         GUID out = kGuid1;
         const HRESULT hr = b->GetGuid(t, &out);
         *ok = out == kGuid1;
         return hr;
     }},
    {"string", 6, [](IkzSysPropertyBag4* b, std::uint32_t t, int v) { return b->SetString(t, kTexts[v]); },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // The copy must match kTexts by content, and bstrLength must equal wcslen, so the stored
         // length agrees with the terminator. The caller frees the copy with bstrFree.
         wchar_t* out = nullptr;
         const HRESULT hr = b->GetString(t, &out);
         *m = out != nullptr && std::wcscmp(out, kTexts[v]) == 0 &&
              qv::cmn::bstrLength(out) == std::wcslen(kTexts[v]);
         qv::cmn::bstrFree(out);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // out starts at a live local buffer, so a getter that leaves it untouched fails the
         // check. The string getter must null it on failure, and nothing is freed here.
         wchar_t dummy[] = L"x";
         wchar_t* out = dummy;
         const HRESULT hr = b->GetString(t, &out);
         *ok = out == nullptr;
         return hr;
     }},
    {"timestamp", 7,
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v) {
         return b->SetTimestamp(t, v == 0 ? &kStamp0 : &kStamp1);
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, int v, bool* m) {
         // Starts {0, 0}, which differs from both stamp variants.
         kzSysAttrTimestampUTC out{0, 0};
         const HRESULT hr = b->GetTimestamp(t, &out);
         *m = sameStamp(out, v == 0 ? kStamp0 : kStamp1);
         return hr;
     },
     [](IkzSysPropertyBag4* b, std::uint32_t t, bool* ok) {
         // A failed stamp read must leave kStamp1 in place.
         kzSysAttrTimestampUTC out = kStamp1;
         const HRESULT hr = b->GetTimestamp(t, &out);
         *ok = sameStamp(out, kStamp1);
         return hr;
     }},
};

// True only when the read returns S_OK and the value equals the variant; S_OK with a wrong value
// counts as false.
bool holds(IkzSysPropertyBag4* bag, const TypeCase& type, std::uint32_t tag, int variant) {
    bool matches = false;
    return type.get(bag, tag, variant, &matches) == S_OK && matches;
}

// Takes a fresh enumeration of the marks on every call.
bool isMarked(IkzSysPropertyBag4* bag, std::uint32_t tag) {
    const Tags marked = markedTags(bag);
    return std::find(marked.begin(), marked.end(), tag) != marked.end();
}

// Calendar conversions in these tests read UTC, also when the binary runs
// outside ctest.
class UtcTime : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the suite's first test. setenv followed by tzset makes the
    // C library's local-time conversions use UTC, and the variable stays set for the rest of the
    // process.
    static void SetUpTestSuite() {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

// ---------------------------------------------------------------------------
// Set and get rules

TEST(PropertyBagTypes, SetNewTagStoresTypeValueAndMark) {
    // Each row gets a fresh bag, so the tag 0x100 left by an earlier row cannot cause a type
    // mismatch. HasTag answers S_FALSE, not an error, for an absent tag. The first set must store
    // the type code, the value and a mark at once, and the mark set must be exactly this one tag.
    for (const TypeCase& type : kTypes) {
        SCOPED_TRACE(type.name);
        BagPtr bag = newBag();
        EXPECT_EQ(bag->HasTag(0x100), S_FALSE);
        ASSERT_EQ(type.set(bag.get(), 0x100, 0), S_OK);
        EXPECT_EQ(bag->HasTag(0x100), S_OK);
        std::int32_t code = 0;
        EXPECT_EQ(bag->GetType(0x100, &code), S_OK);
        EXPECT_EQ(code, type.code);
        EXPECT_TRUE(holds(bag.get(), type, 0x100, 0));
        EXPECT_EQ(markedTags(bag.get()), Tags{0x100});
    }
}

// ClearModified before each write makes sure any mark seen afterwards comes from that write.
// Writing variant 1 a second time shows that a write marks even when the value is equal. allTags
// of {7} shows that overwriting adds no second entry.
TEST(PropertyBagTypes, OverwriteSameTypeMarksEvenWhenUnchanged) {
    for (const TypeCase& type : kTypes) {
        SCOPED_TRACE(type.name);
        BagPtr bag = newBag();
        ASSERT_EQ(type.set(bag.get(), 7, 0), S_OK);
        ASSERT_EQ(bag->ClearModified(), S_OK);
        EXPECT_EQ(type.set(bag.get(), 7, 1), S_OK);
        EXPECT_TRUE(holds(bag.get(), type, 7, 1));
        EXPECT_TRUE(isMarked(bag.get(), 7));
        ASSERT_EQ(bag->ClearModified(), S_OK);
        EXPECT_EQ(type.set(bag.get(), 7, 1), S_OK);
        EXPECT_TRUE(isMarked(bag.get(), 7));
        EXPECT_EQ(allTags(bag.get()), Tags{7});
    }
}

// Covers every ordered pair of distinct types, 7 times 6 makes 42. The mismatching write and read
// both return KZSYS_E_PROPERTY_TYPE_MISMATCH, and the read follows its own type's out rule. The
// stored type, the stored value and the empty mark set all stay as they were.
TEST(PropertyBagTypes, TypeMismatchChangesNothing) {
    for (const TypeCase& stored : kTypes) {
        for (const TypeCase& other : kTypes) {
            if (stored.code == other.code) continue;
            SCOPED_TRACE(std::string(stored.name) + " set as " + other.name);
            BagPtr bag = newBag();
            ASSERT_EQ(stored.set(bag.get(), 5, 0), S_OK);
            ASSERT_EQ(bag->ClearModified(), S_OK);

            EXPECT_EQ(other.set(bag.get(), 5, 1), KZSYS_E_PROPERTY_TYPE_MISMATCH);
            bool outOk = false;
            EXPECT_EQ(other.getFailing(bag.get(), 5, &outOk), KZSYS_E_PROPERTY_TYPE_MISMATCH);
            EXPECT_TRUE(outOk);

            std::int32_t code = 0;
            EXPECT_EQ(bag->GetType(5, &code), S_OK);
            EXPECT_EQ(code, stored.code);
            EXPECT_TRUE(holds(bag.get(), stored, 5, 0));
            EXPECT_TRUE(markedTags(bag.get()).empty());
        }
    }
}

// Code 4 is the double row's code in kTypes. A tag keeps its type until Remove drops the tag, and
// after that any type may take it.
TEST(PropertyBagTypes, TypeChangesOnlyThroughRemove) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetInt(9, 1), S_OK);
    EXPECT_EQ(bag->SetDouble(9, 2.5), KZSYS_E_PROPERTY_TYPE_MISMATCH);
    EXPECT_EQ(bag->Remove(9), S_OK);
    EXPECT_EQ(bag->SetDouble(9, 2.5), S_OK);
    std::int32_t code = 0;
    EXPECT_EQ(bag->GetType(9, &code), S_OK);
    EXPECT_EQ(code, 4);
}

// For an absent tag, every getter returns KZSYS_E_PROPERTY_NOT_FOUND with the same out rule as a
// type mismatch. GetType fails the same way and leaves 99 in place, and so does Remove.
TEST(PropertyBagTypes, AbsentTagFollowsEachGettersOutRule) {
    for (const TypeCase& type : kTypes) {
        SCOPED_TRACE(type.name);
        BagPtr bag = newBag();
        bool outOk = false;
        EXPECT_EQ(type.getFailing(bag.get(), 0x42, &outOk), KZSYS_E_PROPERTY_NOT_FOUND);
        EXPECT_TRUE(outOk);
    }
    BagPtr bag = newBag();
    std::int32_t code = 99;
    EXPECT_EQ(bag->GetType(0x42, &code), KZSYS_E_PROPERTY_NOT_FOUND);
    EXPECT_EQ(code, 99);
    EXPECT_EQ(bag->Remove(0x42), KZSYS_E_PROPERTY_NOT_FOUND);
}

// The same tag is rewritten with each input. Any non-zero value, negative or INT32_MAX included,
// reads back as 1, and 0 reads back as 0 even after a 1 was stored.
TEST(PropertyBagTypes, BoolNormalisesAnyNonZero) {
    BagPtr bag = newBag();
    const std::int32_t inputs[] = {-1, 2, 0x7FFFFFFF, 1, 0};
    for (const std::int32_t in : inputs) {
        ASSERT_EQ(bag->SetBool(1, in), S_OK);
        std::int32_t out = 5;
        EXPECT_EQ(bag->GetBool(1, &out), S_OK);
        EXPECT_EQ(out, in != 0 ? 1 : 0) << in;
    }
}

// A null text is stored as its own value and reads back as null with S_OK, while an empty text
// reads back as a non-null string of length zero. out starts at a non-null marker, so a getter
// that left it alone would be caught.
TEST(PropertyBagTypes, NullAndEmptyTextsStayDistinct) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetString(1, nullptr), S_OK);
    ASSERT_EQ(bag->SetString(2, L""), S_OK);
    wchar_t* out = reinterpret_cast<wchar_t*>(1);
    EXPECT_EQ(bag->GetString(1, &out), S_OK);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(bag->GetString(2, &out), S_OK);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(qv::cmn::bstrLength(out), 0u);
    qv::cmn::bstrFree(out);
    // Every read is a fresh copy the caller owns.
    ASSERT_EQ(bag->SetString(3, L"abc"), S_OK);
    wchar_t* first = nullptr;
    wchar_t* second = nullptr;
    ASSERT_EQ(bag->GetString(3, &first), S_OK);
    ASSERT_EQ(bag->GetString(3, &second), S_OK);
    EXPECT_NE(first, second);
    qv::cmn::bstrFree(first);
    qv::cmn::bstrFree(second);
}

// SetTimestampFields answers E_NOTIMPL and stores nothing, and a null input or out pointer gives
// E_POINTER. copyFrom is on no interface, so the test reaches it by casting to the implementing
// class. None of these calls leaves a tag behind.
TEST(PropertyBagTypes, UnsupportedAndNullArguments) {
    BagPtr bag = newBag();
    EXPECT_EQ(bag->SetTimestampFields(1, 2020, 1, 1, 0, 0, 0), E_NOTIMPL);
    EXPECT_EQ(bag->HasTag(1), S_FALSE);
    EXPECT_EQ(bag->SetTimestamp(1, nullptr), E_POINTER);
    EXPECT_EQ(bag->EnumTags(nullptr), E_POINTER);
    EXPECT_EQ(bag->EnumModifiedTags(nullptr), E_POINTER);
    EXPECT_EQ(bag->Clone(nullptr), E_POINTER);
    EXPECT_EQ(bag->GetType(1, nullptr), E_POINTER);
    EXPECT_EQ(bag->GetInt(1, nullptr), E_POINTER);
    EXPECT_EQ(bag->GetString(1, nullptr), E_POINTER);
    EXPECT_EQ(static_cast<CkzDynamicPropertyBagObject*>(bag.get())->copyFrom(nullptr), E_POINTER);
    EXPECT_TRUE(allTags(bag.get()).empty());
}

// For IUnknown and all four bag versions, QueryInterface must return the very pointer the bag
// already is, with a reference that Release then drops. An interface the bag lacks gives
// E_NOINTERFACE and sets the out pointer to null. The counts 2 and then 1 show that only the
// BagPtr's reference remains.
TEST(PropertyBagInterfaces, EveryVersionAnswersWithTheOneTable) {
    BagPtr bag = newBag();
    const IID* iids[] = {&IID_IUnknown, &IID_IkzSysPropertyBag, &IID_IkzSysPropertyBag2,
                         &IID_IkzSysPropertyBag3, &IID_IkzSysPropertyBag4};
    for (const IID* iid : iids) {
        void* p = nullptr;
        ASSERT_EQ(bag->QueryInterface(*iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<void*>(bag.get()));
        static_cast<IUnknown*>(p)->Release();
    }
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(bag->QueryInterface(IID_IkzSysEnumPropertyTag, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(bag->AddRef(), 2u);
    EXPECT_EQ(bag->Release(), 1u);
}

// ---------------------------------------------------------------------------
// Enumeration and modified marks

TEST(PropertyBagEnumeration, EmptyBagGivesNoEnumerator) {
    // An empty set answers S_FALSE, not an error, and sets the out pointer to null rather than
    // leaving its marker; drain relies on this.
    BagPtr bag = newBag();
    IkzSysEnumPropertyTag* e = reinterpret_cast<IkzSysEnumPropertyTag*>(1);
    EXPECT_EQ(bag->EnumTags(&e), S_FALSE);
    EXPECT_EQ(e, nullptr);
    e = reinterpret_cast<IkzSysEnumPropertyTag*>(1);
    EXPECT_EQ(bag->EnumModifiedTags(&e), S_FALSE);
    EXPECT_EQ(e, nullptr);
}

// 0x80000000 sorts after 0x7FFFFFFF, so the order is by unsigned value; a signed order would put
// it first. Both enumerators are taken before the later writes and before the last BagPtr
// reference goes, yet they still list the original three tags.
TEST(PropertyBagEnumeration, UnsignedOrderAndPrivateSnapshot) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetInt(0x80000000u, 1), S_OK);
    ASSERT_EQ(bag->SetInt(0x7FFFFFFFu, 1), S_OK);
    ASSERT_EQ(bag->SetInt(0, 1), S_OK);
    IkzSysEnumPropertyTag* all = nullptr;
    IkzSysEnumPropertyTag* marked = nullptr;
    ASSERT_EQ(bag->EnumTags(&all), S_OK);
    ASSERT_EQ(bag->EnumModifiedTags(&marked), S_OK);
    // Later changes, and the bag's end, do not reach enumerators taken before.
    ASSERT_EQ(bag->SetInt(5, 1), S_OK);
    ASSERT_EQ(bag->Remove(0), S_OK);
    bag.reset();
    EXPECT_EQ(drain(all), (Tags{0, 0x7FFFFFFFu, 0x80000000u}));
    EXPECT_EQ(drain(marked), (Tags{0, 0x7FFFFFFFu, 0x80000000u}));
}

// Remove drops the tag's mark as well. ClearModified answers S_OK when it cleared something and
// S_FALSE when nothing was marked. MarkModified can be repeated on a present tag but refuses an
// absent one, and RemoveAll succeeds even on an empty bag.
TEST(PropertyBagMarks, RemoveAndClear) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->SetInt(1, 1), S_OK);
    ASSERT_EQ(bag->SetInt(2, 2), S_OK);
    EXPECT_EQ(bag->Remove(1), S_OK);
    EXPECT_EQ(markedTags(bag.get()), Tags{2});
    EXPECT_EQ(bag->ClearModified(), S_OK);
    EXPECT_EQ(bag->ClearModified(), S_FALSE);
    EXPECT_EQ(bag->MarkModified(2), S_OK);
    EXPECT_EQ(bag->MarkModified(2), S_OK);
    EXPECT_EQ(markedTags(bag.get()), Tags{2});
    EXPECT_EQ(bag->MarkModified(3), KZSYS_E_PROPERTY_NOT_FOUND);
    EXPECT_EQ(markedTags(bag.get()), Tags{2});
    EXPECT_EQ(bag->RemoveAll(), S_OK);
    EXPECT_EQ(bag->RemoveAll(), S_OK);
    EXPECT_TRUE(allTags(bag.get()).empty());
    EXPECT_TRUE(markedTags(bag.get()).empty());
}

// hr reports the named tag's state before the call: S_OK if it was marked, S_FALSE if it is
// present but unmarked, and KZSYS_E_PROPERTY_NOT_FOUND if it is absent. anyMarked tells whether
// any mark remains afterwards and is written even in the not-found rows. With a null out pointer
// the call returns the same result and any keeps 77.
TEST(PropertyBagMarks, ClearModifiedMarkTable) {
    struct Case {
        const char* what;
        std::uint32_t tag;
        Tags marksBefore;  // of tags 1 (present) and 2 (present)
        HRESULT hr;
        std::int32_t anyMarked;
        Tags marksAfter;
    };
    const Case cases[] = {
        {"marked, others remain", 1, {1, 2}, S_OK, 1, {2}},
        {"marked, last one", 1, {1}, S_OK, 0, {}},
        {"present, unmarked, others marked", 1, {2}, S_FALSE, 1, {2}},
        {"present, nothing marked", 1, {}, S_FALSE, 0, {}},
        {"absent, others marked", 3, {2}, KZSYS_E_PROPERTY_NOT_FOUND, 1, {2}},
        {"absent, nothing marked", 3, {}, KZSYS_E_PROPERTY_NOT_FOUND, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool withOut : {true, false}) {
            BagPtr bag = newBag();
            ASSERT_EQ(bag->SetInt(1, 1), S_OK);
            ASSERT_EQ(bag->SetInt(2, 2), S_OK);
            // Drops the marks that both SetInt calls left, so only marksBefore is marked.
            bag->ClearModified();
            for (const std::uint32_t t : c.marksBefore) ASSERT_EQ(bag->MarkModified(t), S_OK);
            std::int32_t any = 77;
            EXPECT_EQ(bag->ClearModifiedMark(c.tag, withOut ? &any : nullptr), c.hr);
            EXPECT_EQ(any, withOut ? c.anyMarked : 77);
            EXPECT_EQ(markedTags(bag.get()), c.marksAfter);
        }
    }
}

// ---------------------------------------------------------------------------
// Explicit lock

TEST(PropertyBagLock, CountedHolds) {
    // Holds are counted: two Locks need two Unlocks, and an Unlock with no hold left fails with
    // E_FAIL.
    BagPtr bag = newBag();
    EXPECT_EQ(bag->Unlock(), E_FAIL);
    EXPECT_EQ(bag->Lock(), S_OK);
    EXPECT_EQ(bag->Lock(), S_OK);
    // The locking thread keeps using the bag.
    EXPECT_EQ(bag->SetInt(1, 1), S_OK);
    EXPECT_EQ(bag->Unlock(), S_OK);
    EXPECT_EQ(bag->Unlock(), S_OK);
    EXPECT_EQ(bag->Unlock(), E_FAIL);
}

// While the main thread holds the lock, SetInt on another thread stays blocked. The holder's own
// HasTag still runs and shows that the write has not happened. After Unlock the writer finishes;
// the 60 seconds only bound a hang.
TEST(PropertyBagLock, OtherThreadsWaitForTheMatchingUnlock) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->Lock(), S_OK);
    auto writer = std::async(std::launch::async, [&] { return bag->SetInt(1, 42); });
    // Not a timing assertion: the write cannot finish while the hold lasts.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(bag->HasTag(1), S_FALSE);
    ASSERT_EQ(bag->Unlock(), S_OK);
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(writer.get(), S_OK);
    EXPECT_EQ(bag->HasTag(1), S_OK);
}

// A thread that holds nothing gets E_FAIL from Unlock at once. The final Unlock fails because the
// holder's single hold was already given back.
TEST(PropertyBagLock, ForeignUnlockFailsAndLeavesTheHoldIntact) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->Lock(), S_OK);
    // A thread without a hold is answered at once and releases nothing.
    auto foreign = std::async(std::launch::async, [&] { return bag->Unlock(); });
    ASSERT_EQ(foreign.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(foreign.get(), E_FAIL);
    // The holder's hold is still counted and still excludes other threads.
    auto writer = std::async(std::launch::async, [&] { return bag->SetInt(1, 1); });
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_EQ(bag->Unlock(), S_OK);
    ASSERT_EQ(writer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(writer.get(), S_OK);
    // And the section is free: another thread gets through at once.
    auto reader = std::async(std::launch::async, [&] { return bag->HasTag(1); });
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(reader.get(), S_OK);
    EXPECT_EQ(bag->Unlock(), E_FAIL);
}

// Dropping the last reference while the bag's own thread still holds two locks must neither hang
// nor crash. SUCCEED only records that reset returned.
TEST(PropertyBagLock, ReleasedWhileHeldByItsOwnThread) {
    BagPtr bag = newBag();
    ASSERT_EQ(bag->Lock(), S_OK);
    ASSERT_EQ(bag->Lock(), S_OK);
    bag.reset();  // must not destroy a held section
    SUCCEED();
}

// Four threads write disjoint tags t*1000+i with i below 200, so 800 distinct tags must all land
// and all be marked. As CountedHolds shows, the holding thread's own setters still run inside its
// hold. Return values are not checked; the two counts are the check.
TEST(PropertyBagLock, ConcurrentWritersAllLand) {
    BagPtr bag = newBag();
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&bag, t] {
            for (std::uint32_t i = 0; i < 200; ++i) {
                bag->Lock();
                bag->SetUInt(t * 1000 + i, i);
                bag->MarkModified(t * 1000 + i);
                bag->Unlock();
            }
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(allTags(bag.get()).size(), 800u);
    EXPECT_EQ(markedTags(bag.get()).size(), 800u);
}

// ---------------------------------------------------------------------------
// Time stamps

TEST_F(UtcTime, TimestampFieldsTable) {
    using qv::cmn::AbsTime;
    // Stamp seconds count from the start of 1904: the {0, 1} row reads 1904-01-01 00:00:01, and
    // unix0 is the Unix epoch on that scale. half is exactly half a second and rounds to the even
    // second, so 10 stays 10 and 11 becomes 12. The leap-day row puts 2024-02-29 00:00:00 at unix0
    // + 1709164800, so unix0 + 1709251199 is 23:59:59 that day, and half + 1 rounds it into March
    // 1st. A stamp beyond the calendar's range reads back as -1 in all six fields with S_OK.
    const std::int64_t unix0 = AbsTime::kUnixEpochSeconds;
    const std::uint64_t half = 1ull << 63;
    struct Case {
        const char* what;
        kzSysAttrTimestampUTC stamp;
        std::int32_t fields[6];
    };
    const Case cases[] = {
        {"Unix epoch", {0, unix0}, {1970, 1, 1, 0, 0, 0}},
        {"half second rounds to even (down)", {half, unix0 + 10}, {1970, 1, 1, 0, 0, 10}},
        {"half second rounds to even (up)", {half, unix0 + 11}, {1970, 1, 1, 0, 0, 12}},
        {"rounding crosses into the next day", {half + 1, unix0 + 1709251199}, {2024, 3, 1, 0, 0, 0}},
        {"leap day", {0, unix0 + 1709164800}, {2024, 2, 29, 0, 0, 0}},
        {"first second of 1904", {0, 1}, {1904, 1, 1, 0, 0, 1}},
        {"beyond the calendar", {~0ull, INT64_MAX}, {-1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BagPtr bag = newBag();
        ASSERT_EQ(bag->SetTimestamp(1, &c.stamp), S_OK);
        std::int32_t f[6] = {0, 0, 0, 0, 0, 0};
        EXPECT_EQ(bag->GetTimestampFields(1, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), S_OK);
        EXPECT_EQ(std::vector<std::int32_t>(f, f + 6), std::vector<std::int32_t>(c.fields, c.fields + 6));
    }
}

// A stored all-zero stamp counts as no time: S_OK, with every field -1. Absent and mismatched tags
// fail with their usual codes but still write -1 over all six zeros.
TEST_F(UtcTime, TimestampFieldsWithoutATime) {
    struct Case {
        const char* what;
        HRESULT (*prepare)(IkzSysPropertyBag4*);
        HRESULT hr;
    };
    const Case cases[] = {
        {"stored all-zero",
         [](IkzSysPropertyBag4* b) {
             const kzSysAttrTimestampUTC zero{0, 0};
             return b->SetTimestamp(1, &zero);
         },
         S_OK},
        {"absent", [](IkzSysPropertyBag4*) { return S_OK; }, KZSYS_E_PROPERTY_NOT_FOUND},
        {"other type", [](IkzSysPropertyBag4* b) { return b->SetDouble(1, 1.0); },
         KZSYS_E_PROPERTY_TYPE_MISMATCH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BagPtr bag = newBag();
        ASSERT_EQ(c.prepare(bag.get()), S_OK);
        std::int32_t f[6] = {0, 0, 0, 0, 0, 0};
        EXPECT_EQ(bag->GetTimestampFields(1, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]), c.hr);
        for (const std::int32_t v : f) EXPECT_EQ(v, -1);
    }
}

// ---------------------------------------------------------------------------
// Clone and copyFrom

// A bag holding one tag of every type (tags 1 to 7, variant 0), all marked.
BagPtr filledBag() {
    BagPtr bag = newBag();
    std::uint32_t tag = 1;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a function
    // that returns a value. A failing row is reported and the bag is still returned.
    for (const TypeCase& type : kTypes) EXPECT_EQ(type.set(bag.get(), tag++, 0), S_OK);
    return bag;
}

// Checks tags 1 to 7 against filledBag's layout, with each row's type code and its variant 0
// value.
void expectFilled(IkzSysPropertyBag4* bag) {
    std::uint32_t tag = 1;
    for (const TypeCase& type : kTypes) {
        SCOPED_TRACE(type.name);
        std::int32_t code = 0;
        EXPECT_EQ(bag->GetType(tag, &code), S_OK);
        EXPECT_EQ(code, type.code);
        EXPECT_TRUE(holds(bag, type, tag, 0));
        ++tag;
    }
}

// Clone hands back an IkzSysPropertyBag reference. This swaps it for an IkzSysPropertyBag4
// reference from QueryInterface and releases the first, so the BagPtr holds the only one. A null
// clone becomes a null BagPtr, which the caller's ASSERT_NE reports.
BagPtr cloneOf(IkzSysPropertyBag4* bag) {
    IkzSysPropertyBag* clone = nullptr;
    EXPECT_EQ(bag->Clone(&clone), S_OK);
    if (clone == nullptr) return nullptr;
    void* p = nullptr;
    EXPECT_EQ(clone->QueryInterface(IID_IkzSysPropertyBag4, &p), S_OK);
    clone->Release();
    return BagPtr(static_cast<IkzSysPropertyBag4*>(p));
}

// Cloning while the same thread holds the source's lock must work. The clone copies the values and
// tag order but no marks, and carries no hold, so its Unlock fails. Later writes on either side do
// not reach the other: the source's tag 2 keeps the int row's variant 0, -7, and the clone keeps
// tag 1.
TEST(PropertyBagClone, SameValuesNoMarksNoLockIndependent) {
    BagPtr bag = filledBag();
    ASSERT_EQ(bag->Lock(), S_OK);
    BagPtr clone = cloneOf(bag.get());
    ASSERT_EQ(bag->Unlock(), S_OK);
    ASSERT_NE(clone, nullptr);
    expectFilled(clone.get());
    EXPECT_EQ(allTags(clone.get()), allTags(bag.get()));
    EXPECT_TRUE(markedTags(clone.get()).empty());
    EXPECT_EQ(markedTags(bag.get()).size(), 7u);
    EXPECT_EQ(clone->Unlock(), E_FAIL);

    ASSERT_EQ(clone->SetInt(2, 1), S_OK);
    ASSERT_EQ(bag->Remove(1), S_OK);
    EXPECT_TRUE(holds(bag.get(), kTypes[1], 2, 0));
    EXPECT_EQ(clone->HasTag(1), S_OK);
}

// An empty source still yields a clone, not a null pointer.
TEST(PropertyBagClone, EmptyBag) {
    BagPtr bag = newBag();
    BagPtr clone = cloneOf(bag.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(allTags(clone.get()).empty());
}

// The source's unsigned replaces the target's int at tag 3 with no type-mismatch error, and the
// stale tag 100 is gone, so copyFrom replaces the content rather than merging. The marks end up
// exactly the source's {3, 6}, not the marks each copied tag's setter would leave.
TEST(PropertyBagCopy, ReplacesContentAndTakesTheSourcesMarksExactly) {
    BagPtr source = filledBag();
    source->ClearModified();
    ASSERT_EQ(source->MarkModified(3), S_OK);
    ASSERT_EQ(source->MarkModified(6), S_OK);
    BagPtr target = newBag();
    ASSERT_EQ(target->SetInt(3, 1), S_OK);  // an int where the source has an unsigned
    ASSERT_EQ(target->SetString(100, L"stale"), S_OK);
    auto* object = static_cast<CkzDynamicPropertyBagObject*>(target.get());
    EXPECT_EQ(object->copyFrom(source.get()), S_OK);
    expectFilled(target.get());
    EXPECT_EQ(allTags(target.get()), (Tags{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(markedTags(target.get()), (Tags{3, 6}));
}

// A copy into itself, through either pointer, must leave all seven values and the single mark on
// tag 2 exactly as they were.
TEST(PropertyBagCopy, IntoItselfChangesNothing) {
    BagPtr bag = filledBag();
    bag->ClearModified();
    ASSERT_EQ(bag->MarkModified(2), S_OK);
    auto* object = static_cast<CkzDynamicPropertyBagObject*>(bag.get());
    // Through the bag's own pointer and through each of its interface views.
    EXPECT_EQ(object->copyFrom(bag.get()), S_OK);
    EXPECT_EQ(object->copyFrom(static_cast<IkzSysPropertyBag*>(object)), S_OK);
    expectFilled(bag.get());
    EXPECT_EQ(allTags(bag.get()).size(), 7u);
    EXPECT_EQ(markedTags(bag.get()), Tags{2});
}

// A time stamp the fake reports as fields {2020-02-29 12:34:56} and as the
// 16-byte value {fraction 5, seconds 77}; which one arrives shows the path.
constexpr std::int64_t kLeapNoon2020 = 2082844800LL + 1582979696LL;

// Per the test's name, the fake built with 2 is a version-2 source. Its stamp at tag 7 must arrive
// as the stored value {5, 77}, not rebuilt from its fields, and its marks {2, 7} are taken over.
// The null text at tag 8 stays null.
TEST_F(UtcTime, CopyFromVersion2BagReadsStampsAndMarks) {
    auto* fake = new bagtest::FakeBag(2);
    fake->setBool(1, true);
    fake->setInt(2, -3);
    fake->setUInt(3, 0xFFFFFFFFu);
    fake->setDouble(4, 6.25);
    fake->setGuid(5, kGuid1);
    fake->setText(6, L"\U0001F600");
    fake->setStamp(7, {5, 77}, 2020, 2, 29, 12, 34, 56);
    fake->setText(8, nullptr);
    fake->marks = {2, 7};
    BagPtr target = newBag();
    auto* object = static_cast<CkzDynamicPropertyBagObject*>(target.get());
    EXPECT_EQ(object->copyFrom(fake), S_OK);
    EXPECT_EQ(fake->refs(), 1);  // every reference taken was given back
    fake->Release();

    std::int32_t b = 0, i = 0;
    std::uint32_t u = 0;
    double d = 0;
    GUID g{};
    wchar_t* s = nullptr;
    kzSysAttrTimestampUTC t{0, 0};
    EXPECT_EQ(target->GetBool(1, &b), S_OK);
    EXPECT_EQ(target->GetInt(2, &i), S_OK);
    EXPECT_EQ(target->GetUInt(3, &u), S_OK);
    EXPECT_EQ(target->GetDouble(4, &d), S_OK);
    EXPECT_EQ(target->GetGuid(5, &g), S_OK);
    EXPECT_EQ(target->GetString(6, &s), S_OK);
    EXPECT_EQ(target->GetTimestamp(7, &t), S_OK);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(d, 6.25);
    EXPECT_EQ(g, kGuid1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, L"\U0001F600");
    qv::cmn::bstrFree(s);
    EXPECT_TRUE(sameStamp(t, {5, 77}));
    EXPECT_EQ(target->GetString(8, &s), S_OK);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(markedTags(target.get()), (Tags{2, 7}));
}

// Per the test's name, the fake built with 1 is a base-only source, so the stamp is rebuilt from
// its calendar fields as whole seconds with fraction 0, and {5, 77} never shows. Fields that are
// all -1, fall in 1903, or fall before the Unix epoch become the all-zero stamp, so 1950 gives {0,
// 0} even though it lies after 1904. The 1970-01-01 00:00:01 row gives 2082844801, one past the
// Unix epoch on the bag's scale.
TEST_F(UtcTime, CopyFromBaseOnlyBagRebuildsStampsFromFields) {
    struct Case {
        const char* what;
        std::int32_t fields[6];
        kzSysAttrTimestampUTC expected;
    };
    const Case cases[] = {
        {"calendar time", {2020, 2, 29, 12, 34, 56}, {0, kLeapNoon2020}},
        {"one second after the Unix epoch", {1970, 1, 1, 0, 0, 1}, {0, 2082844801}},
        {"no time", {-1, -1, -1, -1, -1, -1}, {0, 0}},
        {"year 1903", {1903, 12, 31, 23, 59, 59}, {0, 0}},
        {"before the Unix epoch", {1950, 6, 1, 0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fake = new bagtest::FakeBag(1);
        const std::int32_t* f = c.fields;
        fake->setStamp(7, {5, 77}, f[0], f[1], f[2], f[3], f[4], f[5]);
        fake->setInt(8, 1);
        fake->marks = {7, 8};  // a base-only bag cannot pass its marks on
        BagPtr target = newBag();
        EXPECT_EQ(static_cast<CkzDynamicPropertyBagObject*>(target.get())->copyFrom(fake), S_OK);
        EXPECT_EQ(fake->refs(), 1);
        fake->Release();
        // The start value {9, 9} shows that the read writes both members.
        kzSysAttrTimestampUTC t{9, 9};
        EXPECT_EQ(target->GetTimestamp(7, &t), S_OK);
        EXPECT_TRUE(sameStamp(t, c.expected)) << t.seconds << " " << t.fraction;
        EXPECT_TRUE(markedTags(target.get()).empty());
    }
}

// Marks that name tags the source does not hold, 50 and 0xFFFFFFFF, are dropped; only the copied
// tag 1 ends up marked.
TEST(PropertyBagCopy, MarksOnlyForTagsThatWereCopied) {
    auto* fake = new bagtest::FakeBag(2);
    fake->setInt(1, 1);
    fake->setInt(2, 2);
    fake->marks = {1, 50, 0xFFFFFFFFu};  // the source names tags it does not hold
    BagPtr target = newBag();
    EXPECT_EQ(static_cast<CkzDynamicPropertyBagObject*>(target.get())->copyFrom(fake), S_OK);
    fake->Release();
    EXPECT_EQ(allTags(target.get()), (Tags{1, 2}));
    EXPECT_EQ(markedTags(target.get()), Tags{1});
    // Every mark can be cleared through the tag it names.
    EXPECT_EQ(target->ClearModifiedMark(1, nullptr), S_OK);
    EXPECT_EQ(target->ClearModified(), S_FALSE);
}

// Target tag 99 is gone in every row, so the target is emptied before the source is read, even
// when EnumTags fails. Tags are copied in order until the first failure: a bad type at tag 3 stops
// the copy before tag 4, and a failing GetType on tag 2 leaves only tag 1. On failure the source's
// marks are not applied, and the failure's HRESULT is returned; unknown code 8 and code 0 both
// give E_FAIL.
TEST(PropertyBagCopy, FailuresStopTheCopy) {
    struct Case {
        const char* what;
        void (*prepare)(bagtest::FakeBag*);
        HRESULT hr;
        Tags tagsAfter;
        Tags marksAfter;  // the setters' marks: the source's are not taken over
    };
    const Case cases[] = {
        {"unknown type code", [](bagtest::FakeBag* f) { f->setOddType(3, 8); }, E_FAIL, {1, 2}, {1, 2}},
        {"type code 0", [](bagtest::FakeBag* f) { f->setOddType(3, 0); }, E_FAIL, {1, 2}, {1, 2}},
        {"GetType fails",
         [](bagtest::FakeBag* f) { f->getTypeFailures[2] = E_UNEXPECTED; },
         E_UNEXPECTED,
         {1},
         {1}},
        {"EnumTags fails",
         [](bagtest::FakeBag* f) { f->enumTagsFailure = E_OUTOFMEMORY; },
         E_OUTOFMEMORY,
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* fake = new bagtest::FakeBag(2);
        fake->setInt(1, 1);
        fake->setInt(2, 2);
        fake->setInt(4, 4);
        fake->marks = {1};
        c.prepare(fake);
        BagPtr target = newBag();
        ASSERT_EQ(target->SetInt(99, 9), S_OK);
        EXPECT_EQ(static_cast<CkzDynamicPropertyBagObject*>(target.get())->copyFrom(fake), c.hr);
        // Even a failed copy must give back every reference it took on the fake.
        EXPECT_EQ(fake->refs(), 1);
        fake->Release();
        EXPECT_EQ(allTags(target.get()), c.tagsAfter);
        EXPECT_EQ(markedTags(target.get()), c.marksAfter);
    }
}

}  // namespace
