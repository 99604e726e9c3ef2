/*
 * Tests PropertyBagHandle, a reference-holding wrapper over IkzSysPropertyBag4, and TagIterator,
 * an iterator over tag enumerations. The bags under test are real dynamic bags, older-version fake
 * bags and gmock-scripted bags. Helpers build fresh handles, collect every tag of a bag, read a
 * COM-style reference count, and check that a failure surfaces as an HResultException whose error
 * info names the expected file and line. Reference counts are checked after each transfer of
 * ownership, so a leak or an extra release shows up as a wrong number. The list tests check
 * exactly which element and count tags a write leaves behind, including on overflow and partial
 * failure.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvcmn/bstr.h>
#include <qvcmn/exceptions.h>
#include <vudevicpp/propertybag.h>
#include <vudevicpp/propertybaghandle.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "propertybag_fakes.h"

namespace {

using vudevicpp::BagTagList;
using vudevicpp::HResultException;
using vudevicpp::PropertyBagHandle;
using vudevicpp::TagIterator;
namespace bagtags = vudevicpp::bagtags;
using Tags = std::vector<std::uint32_t>;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// Source paths that the error info of a raised HResultException must name; expectRaise defaults to
// the handle's path.
constexpr char kHandleFile[] = "./dep_mirror/deps/vudevicpp/includes/vudevicpp/propbag/PropertyBagHandle";
constexpr char kIteratorFile[] = "./dep_mirror/deps/vudevicpp/includes/vudevicpp/propbag/TagIterator";

std::string errorInfo(const char* file, int line) {
    return std::string("{\"file\":\"") + file + "\",\"line\":" + std::to_string(line) +
           ",\"component\":\"qvorvelvudeviexpert\"}";
}

// Runs f and checks that it raises an HResultException with hr at the given
// raise site of the handle.
void expectRaise(const std::function<void()>& f, HRESULT hr, int line, const char* file = kHandleFile) {
    try {
        f();
        // Reached only when f returns normally; an exception of another type escapes and fails the
        // test through gtest.
        ADD_FAILURE() << "nothing raised";
    } catch (const HResultException& e) {
        EXPECT_EQ(e.hresult(), hr);
        // ASSERT leaves this helper before a std::string is built from a null pointer.
        ASSERT_NE(e.errorInfo(), nullptr);
        EXPECT_EQ(std::string(e.errorInfo()), errorInfo(file, line));
        // what() is expected to be empty; all detail is carried by errorInfo.
        EXPECT_STREQ(e.what(), "");
    }
}

// attach takes over the one reference CreateInstance returns without adding another, so the handle
// is the bag's only owner.
PropertyBagHandle newHandle() {
    return PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance());
}

// Returns an empty list when EnumTags gives anything but S_OK. The test's own enumerator reference
// is released after the walk, because the iterator holds references of its own. Tags come out in
// ascending unsigned order, which the expected Tags lists below rely on.
Tags allTags(const PropertyBagHandle& bag) {
    Tags tags;
    IkzSysEnumPropertyTag* e = nullptr;
    if (bag->EnumTags(&e) != S_OK) return tags;
    for (TagIterator it(e), end; it != end; ++it) tags.push_back(*it);
    e->Release();
    return tags;
}

// AddRef followed by Release leaves the count unchanged and returns the current count, reading it
// without altering ownership.
std::int32_t refsOf(IUnknown* p) {
    p->AddRef();
    return static_cast<std::int32_t>(p->Release());
}

// A bag whose every operation is scripted, for results a real bag never
// gives. It lives on the stack; references are only counted.
class MockBag : public IkzSysPropertyBag4 {
  public:
    // Answers IUnknown and all four bag interface versions with the same object and counts a
    // reference for each; any other IID gets E_NOINTERFACE and a null out pointer.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        if (iid == IID_IUnknown || iid == IID_IkzSysPropertyBag || iid == IID_IkzSysPropertyBag2 ||
            iid == IID_IkzSysPropertyBag3 || iid == IID_IkzSysPropertyBag4) {
            *out = static_cast<IkzSysPropertyBag4*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    // Counts without deleting, because the mock is a stack object. Tests compare refs with 1 to
    // prove the handle released every reference it took.
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    // Starts at 1 for the stack owner's own reference.
    std::int32_t refs = 1;

    // Every bag method is a gmock method; a NiceMock returns the default HRESULT 0, which is S_OK,
    // for any call a test does not script.
    MOCK_METHOD(HRESULT, EnumTags, (IkzSysEnumPropertyTag**), (override));
    MOCK_METHOD(HRESULT, HasTag, (std::uint32_t), (override));
    MOCK_METHOD(HRESULT, GetType, (std::uint32_t, std::int32_t*), (override));
    MOCK_METHOD(HRESULT, Remove, (std::uint32_t), (override));
    MOCK_METHOD(HRESULT, RemoveAll, (), (override));
    MOCK_METHOD(HRESULT, SetBool, (std::uint32_t, std::int32_t), (override));
    MOCK_METHOD(HRESULT, SetInt, (std::uint32_t, std::int32_t), (override));
    MOCK_METHOD(HRESULT, SetUInt, (std::uint32_t, std::uint32_t), (override));
    MOCK_METHOD(HRESULT, SetDouble, (std::uint32_t, double), (override));
    MOCK_METHOD(HRESULT, SetGuid, (std::uint32_t, _GUID), (override));
    MOCK_METHOD(HRESULT, SetString, (std::uint32_t, const wchar_t*), (override));
    MOCK_METHOD(HRESULT, SetTimestampFields,
                (std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t),
                (override));
    MOCK_METHOD(HRESULT, GetBool, (std::uint32_t, std::int32_t*), (override));
    MOCK_METHOD(HRESULT, GetInt, (std::uint32_t, std::int32_t*), (override));
    MOCK_METHOD(HRESULT, GetUInt, (std::uint32_t, std::uint32_t*), (override));
    MOCK_METHOD(HRESULT, GetDouble, (std::uint32_t, double*), (override));
    MOCK_METHOD(HRESULT, GetGuid, (std::uint32_t, _GUID*), (override));
    MOCK_METHOD(HRESULT, GetString, (std::uint32_t, wchar_t**), (override));
    MOCK_METHOD(HRESULT, GetTimestampFields,
                (std::uint32_t, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                 std::int32_t*),
                (override));
    MOCK_METHOD(HRESULT, Clone, (IkzSysPropertyBag**), (override));
    MOCK_METHOD(HRESULT, ClearModified, (), (override));
    MOCK_METHOD(HRESULT, EnumModifiedTags, (IkzSysEnumPropertyTag**), (override));
    MOCK_METHOD(HRESULT, GetTimestamp, (std::uint32_t, kzSysAttrTimestampUTC*), (override));
    MOCK_METHOD(HRESULT, SetTimestamp, (std::uint32_t, const kzSysAttrTimestampUTC*), (override));
    MOCK_METHOD(HRESULT, Lock, (), (override));
    MOCK_METHOD(HRESULT, Unlock, (), (override));
    MOCK_METHOD(HRESULT, ClearModifiedMark, (std::uint32_t, std::int32_t*), (override));
    MOCK_METHOD(HRESULT, MarkModified, (std::uint32_t), (override));
};

// ---------------------------------------------------------------------------
// Holding a bag

TEST(PropertyBagHandleRefs, CopyMoveAttachAndRelease) {
    // raw keeps the creation reference; bag is the interface pointer the handles share.
    CkzDynamicPropertyBagObject* raw = CkzDynamicPropertyBagObject::CreateInstance();
    IkzSysPropertyBag4* bag = raw;
    {
        // Construction from a raw pointer adds a reference, taking the count from 1 to 2, unlike
        // attach.
        PropertyBagHandle held(bag);
        EXPECT_EQ(refsOf(bag), 2);
        PropertyBagHandle copy(held);
        EXPECT_EQ(refsOf(bag), 3);
        // A move transfers the reference, so the count stays at 3 and the moved-from handle is
        // empty (false in a boolean context).
        PropertyBagHandle moved(std::move(copy));
        EXPECT_EQ(refsOf(bag), 3);
        EXPECT_FALSE(copy);
        // Copy-assigning into the emptied handle adds a reference, taking the count from 3 to 4.
        copy = moved;
        EXPECT_EQ(refsOf(bag), 4);
        copy = copy;  // self-assignment keeps the one reference
        EXPECT_EQ(refsOf(bag), 4);
        // addRef hands out an extra reference that the caller owns and must Release.
        IkzSysPropertyBag4* out = held.addRef();
        EXPECT_EQ(out, bag);
        EXPECT_EQ(refsOf(bag), 5);
        out->Release();
        // After out->Release the count is back at 4; reset drops moved's reference, leaving 3.
        moved.reset();
        EXPECT_EQ(refsOf(bag), 3);
    }
    // Leaving the block releases held and copy, leaving only the creation reference.
    EXPECT_EQ(refsOf(bag), 1);
    // attach adopts that last reference without adding one, so the bag goes when last goes.
    PropertyBagHandle last = PropertyBagHandle::attach(bag);
    EXPECT_EQ(last.get(), bag);
    // An empty handle's addRef yields null and adds nothing.
    EXPECT_EQ(PropertyBagHandle().addRef(), nullptr);
}

TEST(PropertyBagHandleRefs, FromInterfaceNeedsTheBagInterface) {
    // fromInterface needs an object that answers the current bag interface. Null and an older fake
    // both raise E_UNEXPECTED from the same site.
    expectRaise([] { PropertyBagHandle::fromInterface(nullptr); }, E_UNEXPECTED, 39);
    auto* old = new bagtest::FakeBag(2);
    expectRaise([old] { PropertyBagHandle::fromInterface(old); }, E_UNEXPECTED, 39);
    // The failed query leaves the fake's count unchanged, so the test still holds the only
    // reference.
    EXPECT_EQ(old->refs(), 1);
    old->Release();

    PropertyBagHandle own = newHandle();
    IkzSysPropertyBag* base = own.get();
    // Given a base-interface pointer to a current bag, fromInterface returns a handle to the same
    // object that holds its own added reference, hence the count of 2.
    PropertyBagHandle asked = PropertyBagHandle::fromInterface(base);
    EXPECT_EQ(asked.get(), own.get());
    EXPECT_EQ(refsOf(own.get()), 2);
}

TEST(PropertyBagHandleRefs, FromForeignBag) {
    // Null raises E_UNEXPECTED here too, but from a different site than fromInterface.
    expectRaise([] { PropertyBagHandle::fromForeignBag(nullptr); }, E_UNEXPECTED, 49);

    // A bag of the current version is used as it is.
    PropertyBagHandle own = newHandle();
    own.setInt(1, 5);
    // A current-version bag is shared, not copied.
    PropertyBagHandle same = PropertyBagHandle::fromForeignBag(own.get());
    EXPECT_EQ(same.get(), own.get());

    // An older bag is copied, marks included.
    auto* old = new bagtest::FakeBag(2);
    old->setUInt(0x1005000, 0x4E02);
    old->setText(0x101F000, L"bb-\u00E9");
    old->marks = {0x101F000};
    // The older bag's values are copied into a new bag, and the source's count is back at 1
    // afterwards.
    PropertyBagHandle copied = PropertyBagHandle::fromForeignBag(old);
    EXPECT_EQ(old->refs(), 1);
    old->Release();
    EXPECT_EQ(copied.getUInt(0x1005000), 0x4E02u);
    // getString returns the copied wide text in its UTF-8 form.
    EXPECT_EQ(copied.getString(0x101F000), "bb-\xC3\xA9");
    IkzSysEnumPropertyTag* marks = nullptr;
    ASSERT_EQ(copied->EnumModifiedTags(&marks), S_OK);
    // Only the tag marked in the source is reported as modified in the copy. Copying keeps the
    // marks rather than marking every tag it writes.
    EXPECT_EQ(std::vector<std::uint32_t>(TagIterator(marks), TagIterator()), Tags{0x101F000});
    marks->Release();

    auto* broken = new bagtest::FakeBag(1);
    // The source holds a value whose type the copy does not handle, so copying fails with E_FAIL
    // and the source's reference is still given back.
    broken->setOddType(3, 12);
    expectRaise([broken] { PropertyBagHandle::fromForeignBag(broken); }, E_FAIL, 53);
    EXPECT_EQ(broken->refs(), 1);
    broken->Release();
}

TEST(PropertyBagHandleRefs, Clone) {
    PropertyBagHandle bag = newHandle();
    bag.setInt(1, 7);
    bag.setString(2, "x");
    PropertyBagHandle clone = bag.clone();
    // clone yields a distinct bag carrying the same values.
    EXPECT_NE(clone.get(), bag.get());
    EXPECT_EQ(clone.getInt(1), 7);
    EXPECT_EQ(clone.getString(2), "x");
    EXPECT_EQ(clone->ClearModified(), S_FALSE);
    // The clone is held by exactly one reference, the handle's.
    EXPECT_EQ(refsOf(clone.get()), 1);

    NiceMock<MockBag> failing;
    // A failing Clone HRESULT passes through unchanged as the exception's code.
    EXPECT_CALL(failing, Clone(_)).WillOnce(Return(E_OUTOFMEMORY));
    expectRaise(
        [&] {
            // The handle is built inside the lambda, so its reference is dropped while the
            // exception unwinds; refs is checked back at 1 below.
            PropertyBagHandle handle(&failing);
            handle.clone();
        },
        E_OUTOFMEMORY, 53);

    // A clone that is only an older bag cannot be held.
    NiceMock<MockBag> oldClone;
    auto* old = new bagtest::FakeBag(2);
    // The scripted Clone hands back an older bag with one reference meant for the caller, which
    // the AddRef below supplies. The handle must release that reference when it refuses the older
    // interface, bringing old back to 1.
    EXPECT_CALL(oldClone, Clone(_)).WillOnce([old](IkzSysPropertyBag** out) {
        *out = old;
        return S_OK;
    });
    old->AddRef();
    expectRaise(
        [&] {
            PropertyBagHandle handle(&oldClone);
            handle.clone();
        },
        E_UNEXPECTED, 39);
    EXPECT_EQ(old->refs(), 1);
    old->Release();
    EXPECT_EQ(failing.refs, 1);
    EXPECT_EQ(oldClone.refs, 1);
}

// ---------------------------------------------------------------------------
// Typed reads and writes

TEST(PropertyBagHandleAccess, RoundTrips) {
    PropertyBagHandle bag = newHandle();
    bag.setBool(1, true);
    // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit an int literal; the
    // int and uint extremes must round-trip unchanged.
    bag.setInt(2, -2147483647 - 1);
    bag.setUInt(3, 0xFFFFFFFFu);
    bag.setDouble(4, 0.125);
    bag.setString(5, std::string("Ger\xC3\xA4t \xF0\x9F\x98\x80"));  // two-byte and four-byte forms
    bag.setString(6, "");
    bag.setString(7, "plain");
    EXPECT_TRUE(bag.getBool(1));
    EXPECT_EQ(bag.getInt(2), -2147483647 - 1);
    EXPECT_EQ(bag.getUInt(3), 0xFFFFFFFFu);
    double d = 0;
    // The double is read through the raw interface that operator-> exposes.
    EXPECT_EQ(bag->GetDouble(4, &d), S_OK);
    EXPECT_EQ(d, 0.125);
    EXPECT_EQ(bag.getString(5), "Ger\xC3\xA4t \xF0\x9F\x98\x80");
    // getSecretString returns the same text as getString for the same tag.
    EXPECT_EQ(bag.getSecretString(5), "Ger\xC3\xA4t \xF0\x9F\x98\x80");
    wchar_t* wide = nullptr;
    ASSERT_EQ(bag->GetString(5, &wide), S_OK);
    EXPECT_STREQ(wide, L"Ger\u00E4t \U0001F600");  // one wide character per code point
    // GetString hands out a BSTR-style allocation that the caller frees with bstrFree.
    qv::cmn::bstrFree(wide);
    ASSERT_EQ(bag->GetString(6, &wide), S_OK);
    ASSERT_NE(wide, nullptr);  // the empty text, not null
    EXPECT_EQ(qv::cmn::bstrLength(wide), 0u);
    qv::cmn::bstrFree(wide);
    EXPECT_EQ(bag.getString(6), "");
    EXPECT_EQ(bag.getString(7), "plain");
    bag.setBool(1, false);
    EXPECT_FALSE(bag.getBool(1));
    // A raw SetString with null is accepted and reads back as the empty string.
    ASSERT_EQ(bag->SetString(8, nullptr), S_OK);
    EXPECT_EQ(bag.getString(8), "");
}

TEST(PropertyBagHandleAccess, TimestampsFromAbsoluteTime) {
    PropertyBagHandle bag = newHandle();
    // The time has a nonzero fraction, so both fields of the stored timestamp are checked.
    const qv::cmn::AbsTime t(qv::cmn::AbsTime::kUnixEpochSeconds + 1700000000, 1ull << 62);
    bag.setTimestamp(0x1011000, t);
    kzSysAttrTimestampUTC out{0, 0};
    ASSERT_EQ(bag->GetTimestamp(0x1011000, &out), S_OK);
    EXPECT_EQ(out.seconds, t.seconds());
    EXPECT_EQ(out.fraction, t.fraction());
    // The kzSysAttrTimestampUTC overload stores the fields as given, zeros included.
    bag.setTimestamp(0x1011000, kzSysAttrTimestampUTC{0, 0});
    ASSERT_EQ(bag->GetTimestamp(0x1011000, &out), S_OK);
    EXPECT_EQ(out.seconds, 0);
    bag.setInt(0x1011000 + 1, 1);
    // The tag already holds an int, so writing a timestamp raises a type mismatch from the
    // setters' shared site.
    expectRaise([&] { bag.setTimestamp(0x1011000 + 1, t); }, KZSYS_E_PROPERTY_TYPE_MISMATCH, 285);
}

TEST(PropertyBagHandleAccess, GetterFailuresRaiseAtTheGetterSite) {
    PropertyBagHandle bag = newHandle();
    // Tag 1 holds a double and tag 2 is absent, so every getter must raise PROPERTY_NOT_FOUND for
    // 2 and TYPE_MISMATCH for 1, all from one site.
    bag.setDouble(1, 1.0);
    const std::function<void(std::uint32_t)> getters[] = {
        [&](std::uint32_t t) { bag.getString(t); },
        [&](std::uint32_t t) { bag.getSecretString(t); },
        [&](std::uint32_t t) { bag.getInt(t); },
        [&](std::uint32_t t) { bag.getUInt(t); },
        [&](std::uint32_t t) { bag.getBool(t); },
    };
    for (const auto& get : getters) {
        expectRaise([&] { get(2); }, KZSYS_E_PROPERTY_NOT_FOUND, 298);
        expectRaise([&] { get(1); }, KZSYS_E_PROPERTY_TYPE_MISMATCH, 298);
    }
}

TEST(PropertyBagHandleAccess, SetterFailuresRaiseAtTheSetterSite) {
    PropertyBagHandle bag = newHandle();
    // Tag 1 holds a GUID, so every typed setter below conflicts with it.
    ASSERT_EQ(bag->SetGuid(1, GUID{}), S_OK);
    struct Case {
        const char* what;
        std::function<void()> set;
        int line;
    };
    const Case cases[] = {
        {"setBool", [&] { bag.setBool(1, true); }, 285},
        {"setInt", [&] { bag.setInt(1, 1); }, 285},
        {"setUInt", [&] { bag.setUInt(1, 1); }, 285},
        {"setDouble", [&] { bag.setDouble(1, 1); }, 285},
        {"setString from std::string", [&] { bag.setString(1, std::string("a")); }, 285},
        {"setString from a NUL-terminated text", [&] { bag.setString(1, "a"); }, 291},
        {"setTimestamp",
         [&] {
             bag.setTimestamp(1, kzSysAttrTimestampUTC{0, 1});
         },
         285},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectRaise(c.set, KZSYS_E_PROPERTY_TYPE_MISMATCH, c.line);
    }
    // g starts nonzero so the check shows GetGuid overwrote it; the GUID written first survives
    // every failed write.
    GUID g{1, 1, 1, {1}};
    ASSERT_EQ(bag->GetGuid(1, &g), S_OK);
    EXPECT_EQ(g, GUID{});
}

TEST(PropertyBagHandleAccess, InvalidUtf8IsRefusedBeforeWriting) {
    PropertyBagHandle bag = newHandle();
    const std::string bad[] = {"\xC3", "a\xFF", "\x80", "ok \xE2\x82"};
    // Each text is malformed UTF-8. setString and setIndexedString must both throw InvalidSequence
    // before touching the bag, so no tag appears.
    for (const std::string& text : bad) {
        EXPECT_THROW(bag.setString(1, text), qv::cmn::exception::InvalidSequence);
        EXPECT_THROW(bag.setIndexedString(text, 0), qv::cmn::exception::InvalidSequence);
    }
    EXPECT_TRUE(allTags(bag).empty());
}

TEST(PropertyBagHandleAccess, SuccessCodesOtherThanSOkNeverRaise) {
    NiceMock<MockBag> bag;
    // S_FALSE and other success codes count as success for reads and writes alike.
    EXPECT_CALL(bag, GetString(9, _)).WillOnce([](std::uint32_t, wchar_t** out) {
        *out = qv::cmn::bstrAlloc(L"not for the caller");  // must still be freed
        return S_FALSE;
    });
    EXPECT_CALL(bag, GetInt(9, _)).WillOnce([](std::uint32_t, std::int32_t* out) {
        *out = 12;
        return S_FALSE;
    });
    EXPECT_CALL(bag, SetInt(9, 3)).WillOnce(Return(S_FALSE));
    EXPECT_CALL(bag, SetString(9, _)).WillOnce(Return(KZSYS_S_SELFTEST_RAN_MODE0));
    {
        PropertyBagHandle handle(&bag);
        // With S_FALSE the allocated text is freed and not used, so the result is empty, whereas
        // GetInt's value of 12 is returned.
        EXPECT_EQ(handle.getString(9), "");
        EXPECT_EQ(handle.getInt(9), 12);
        EXPECT_NO_THROW(handle.setInt(9, 3));
        EXPECT_NO_THROW(handle.setString(9, "x"));
    }
    // Once the handle is gone, every reference it took has been given back.
    EXPECT_EQ(bag.refs, 1);
}

// ---------------------------------------------------------------------------
// Lists

TEST(PropertyBagHandleLists, IndexedStringBounds) {
    PropertyBagHandle bag = newHandle();
    // An indexed string goes to base tag 0x10B4000 plus the index, so 4094 maps to 0x10B4FFE. 4094
    // is the highest index accepted, and larger ones raise E_FAIL without writing anything.
    bag.setIndexedString("last", 4094);
    EXPECT_EQ(bag.getString(0x10B4FFE), "last");
    expectRaise([&] { bag.setIndexedString("past", 4095); }, E_FAIL, 306);
    expectRaise([&] { bag.setIndexedString("far", 0xFFFFFFFFu); }, E_FAIL, 306);
    EXPECT_EQ(allTags(bag), Tags{0x10B4FFE});
}

TEST(PropertyBagHandleLists, DoubleListBounds) {
    {
        PropertyBagHandle bag = newHandle();
        // 4095 elements, the most a list may hold; together with the count tag that is 4096 tags
        // in all.
        std::vector<double> values(4095);
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i) / 4;
        bag.setDoubleList(values);
        const Tags tags = allTags(bag);
        EXPECT_EQ(tags.size(), 4096u);
        // The count tag 0x1064000 holds the number of elements written.
        EXPECT_EQ(bag.getInt(0x1064000), 4095);
        double last = 0;
        EXPECT_EQ(bag->GetDouble(0x102E000 + 4094, &last), S_OK);
        EXPECT_EQ(last, 4094.0 / 4);
    }
    {
        PropertyBagHandle bag = newHandle();
        // One element over the limit is refused before any write, for double and string lists
        // alike.
        expectRaise([&] { bag.setDoubleList(std::vector<double>(4096, 1.0)); }, E_FAIL, 326);
        expectRaise([&] { bag.setList(bagtags::kStringList1065, std::vector<std::string>(4096, "x")); },
                    E_FAIL, 326);
        EXPECT_TRUE(allTags(bag).empty());
    }
    {
        PropertyBagHandle bag = newHandle();
        // An empty list still writes the count tag, with 0.
        bag.setDoubleList({});
        EXPECT_EQ(allTags(bag), Tags{0x1064000});
        EXPECT_EQ(bag.getInt(0x1064000), 0);
    }
}

TEST(PropertyBagHandleLists, EveryListWritesItsBlock) {
    struct Case {
        const char* what;
        BagTagList list;
        std::function<void(const PropertyBagHandle&, const BagTagList&)> write;
        Tags tags;
    };
    const auto doubles = [](const PropertyBagHandle& b, const BagTagList& l) {
        b.setList(l, std::vector<double>{64.0, 60.0});
    };
    const auto texts = [](const PropertyBagHandle& b, const BagTagList& l) {
        b.setList(l, std::vector<std::string>{"RF In Signal Path", "RF Out Signal Path"});
    };
    const auto single = [](const PropertyBagHandle& b, const BagTagList& l) {
        b.setListElement(l, 0, "/dev/x");
    };
    // Each BagTagList gives a base tag, an optional count tag and a highest index. Each entry
    // lists the exact tags its write must leave.
    const Case cases[] = {
        {"temperatures", bagtags::kDoubleList, doubles, {0x102E000, 0x102E001, 0x1064000}},
        {"limits 0x1066000", bagtags::kDoubleList1066, doubles, {0x1064000, 0x1066000, 0x1066001}},
        {"limits 0x1067000", bagtags::kDoubleList1067, doubles, {0x1064000, 0x1067000, 0x1067001}},
        {"signal-path names", bagtags::kStringList1065, texts, {0x1064000, 0x1065000, 0x1065001}},
        {"port names", bagtags::kIndexedStrings, texts, {0x10B4000, 0x10B4001}},
        {"0x10A0000", bagtags::kIndexedString10A0, single, {0x10A0000}},
        {"0x16002000", bagtags::kIndexedString16002, single, {0x16002000}},
        {"0x16003000", bagtags::kIndexedString16003, single, {0x16003000}},
        {"0x1070000", bagtags::kIndexedString1070, single, {0x1070000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PropertyBagHandle bag = newHandle();
        c.write(bag, c.list);
        EXPECT_EQ(allTags(bag), c.tags);
        // Only counted lists get the count tag; the port names and the single-tag lists leave
        // none.
        if (c.list.counted()) {
            EXPECT_EQ(bag.getInt(c.list.countTag()), 2);
        }
        // A single-slot list (highest index 0) refuses index 1 from the element site and a
        // two-element list from the list site, and the bag stays as it was.
        if (c.list.highestIndex() == 0) {
            expectRaise([&] { bag.setListElement(c.list, 1, "x"); }, E_FAIL, 306);
            expectRaise([&] { bag.setList(c.list, std::vector<double>{1.0, 2.0}); }, E_FAIL, 326);
            EXPECT_EQ(allTags(bag), c.tags);
        }
    }
    PropertyBagHandle bag = newHandle();
    // Writing one element by index writes only that element.
    bag.setListElement(bagtags::kStringList1065, 4094, "last signal path");
    EXPECT_EQ(bag.getString(0x1065000 + 4094), "last signal path");
    EXPECT_EQ(bag->HasTag(0x1064000), S_FALSE);  // one element leaves the count alone
}

TEST(PropertyBagHandleLists, SharedCountTagFollowsTheLastList) {
    PropertyBagHandle bag = newHandle();
    // The count tag is shared by several lists, so it holds the count of whichever list was
    // written last: 1, then 3.
    bag.setList(bagtags::kDoubleList1067, std::vector<double>{88.0});
    bag.setList(bagtags::kDoubleList1066, std::vector<double>{0.0});
    EXPECT_EQ(bag.getInt(0x1064000), 1);
    bag.setList(bagtags::kStringList1065, std::vector<std::string>{"a", "b", "c"});
    EXPECT_EQ(bag.getInt(0x1064000), 3);
}

TEST(PropertyBagHandleLists, FailingElementKeepsTheWritesBeforeIt) {
    PropertyBagHandle bag = newHandle();
    bag.setInt(0x102E000 + 2, 0);  // an element tag already holding another type
    // The count (5) is written first, then elements 0 and 1; the write stops at element 2, which
    // keeps its int.
    expectRaise([&] { bag.setDoubleList({1, 2, 3, 4, 5}); }, KZSYS_E_PROPERTY_TYPE_MISMATCH, 285);
    EXPECT_EQ(allTags(bag), (Tags{0x102E000, 0x102E001, 0x102E002, 0x1064000}));
    EXPECT_EQ(bag.getInt(0x1064000), 5);
    // A count tag of another type stops the list before any element.
    PropertyBagHandle other = newHandle();
    // A double in the count tag makes the count write fail first, so no element is written.
    other->SetDouble(0x1064000, 1.0);
    expectRaise([&] { other.setDoubleList({1}); }, KZSYS_E_PROPERTY_TYPE_MISMATCH, 285);
    EXPECT_EQ(allTags(other), Tags{0x1064000});
}

// ---------------------------------------------------------------------------
// Tag iteration

IkzSysEnumPropertyTag* enumOf(const Tags& tags) {
    // The enumeration owns its tag set, which reports tags in ascending unsigned order, as the
    // walk below shows.
    return CkzSysEnumPropertyTags::CreateOwning(
        std::make_unique<CkzSysPropertyTagSet>(tags.begin(), tags.end()));
}

TEST(TagIteratorWalk, EndsAndEmptyEnumerations) {
    // A default iterator and one over null are both end iterators and compare equal.
    EXPECT_TRUE(TagIterator() == TagIterator(nullptr));
    IkzSysEnumPropertyTag* empty = enumOf({});
    // Over an empty enumeration the iterator starts at its end.
    TagIterator it(empty);
    EXPECT_TRUE(it == TagIterator());
    EXPECT_TRUE(TagIterator(it) == TagIterator());
    ++it;  // an end iterator stays at its end
    EXPECT_TRUE(it == TagIterator());
    EXPECT_EQ(empty->Release(), 2u);  // the iterator still holds its two
}

TEST(TagIteratorWalk, CopiesContinueIndependently) {
    IkzSysEnumPropertyTag* e = enumOf({3, 1, 0x80000000u, 2});
    {
        TagIterator it(e);
        EXPECT_EQ(refsOf(e), 3);  // the enumeration and the working enumerator
        ASSERT_EQ(*it, 1u);
        ++it;
        TagIterator copy(it);
        // The copy walks a clone of its own, so draining it below leaves it at 2.
        EXPECT_TRUE(copy == it);  // same enumeration, both going
        EXPECT_EQ(std::vector<std::uint32_t>(copy, TagIterator()), (Tags{2, 3, 0x80000000u}));
        EXPECT_EQ(*it, 2u);
        ++it;
        TagIterator assigned;
        // Assignment also clones: assigned stays at 3 while it moves on.
        assigned = it;
        ++it;
        EXPECT_EQ(*it, 0x80000000u);
        EXPECT_EQ(*assigned, 3u);
        ++it;
        EXPECT_TRUE(it == TagIterator());
        EXPECT_FALSE(assigned == it);
        IkzSysEnumPropertyTag* otherEnum = enumOf({3});
        EXPECT_FALSE(TagIterator(otherEnum) == assigned);  // another enumeration
        // Release returns 0 because the temporary iterator has already dropped its references.
        EXPECT_EQ(otherEnum->Release(), 0u);
    }
    // Every reference the iterators took has been released, so the test's own is the last.
    EXPECT_EQ(e->Release(), 0u);
}

// An enumerator over 1, 2, 3 whose Clone fails.
class UncloneableTags : public IkzSysEnumPropertyTag {
  public:
    // Answers only IUnknown and the enumerator interface, returning this object with a counted
    // reference.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IkzSysEnumPropertyTag) return E_NOINTERFACE;
        *out = this;
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
    std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
    // Yields 1, 2 and 3, one per call, then S_FALSE; the requested count and the fetched-count
    // pointer are ignored.
    HRESULT Next(std::uint32_t, std::uint32_t* elements, std::uint32_t*) override {
        if (next > 3) return S_FALSE;
        *elements = next++;
        return S_OK;
    }
    HRESULT Skip(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    // Clone always fails, so copying an iterator that is not at its end must raise.
    HRESULT Clone(IkzSysEnumPropertyTag** out) override {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    std::int32_t refs = 1;
    std::uint32_t next = 1;
};

TEST(TagIteratorWalk, FailingCloneRaisesAtTheIteratorSite) {
    UncloneableTags tags;
    {
        TagIterator it(&tags);
        // Copy construction and assignment both raise E_OUTOFMEMORY from the iterator's clone
        // site.
        expectRaise([&] { TagIterator copy(it); }, E_OUTOFMEMORY, 35, kIteratorFile);
        TagIterator target;
        expectRaise([&] { target = it; }, E_OUTOFMEMORY, 35, kIteratorFile);
        // A failed assignment leaves the target at its end.
        EXPECT_TRUE(target == TagIterator());
        // Three references: the test's own plus the two that it holds.
        EXPECT_EQ(tags.refs, 3);
        // At its end an iterator copies without cloning.
        ++it, ++it, ++it;
        TagIterator copy(it);
        EXPECT_TRUE(copy == TagIterator());
    }
    // it and copy have released all their references.
    EXPECT_EQ(tags.refs, 1);
}

}  // namespace
