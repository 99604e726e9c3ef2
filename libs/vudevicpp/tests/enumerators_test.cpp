/*
 * Tests the enumerators over item names and property tags, and the CQVComEnumOnSTL template
 * beneath them. makeNames and makeTags build owning enumerators from a list or a set. nextNames
 * reads one batch, copies the names out and frees the host strings. The cases cover Next's results
 * and fetched counts, Skip, Reset, the positions and lifetimes of clones, concurrent reads by
 * clones and unsigned tag order. A custom copy policy shows how Next cleans up when copying one
 * element fails.
 */
#include <gtest/gtest.h>
#include <qvcmn/bstr.h>
#include <vudevicpp/enumerators.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The enumerator takes ownership of the list; the returned pointer carries its one reference, so a
// single Release frees it (NextTable checks that it returns 0).
IkzSysEnumStringList* makeNames(const std::vector<std::wstring>& names) {
    auto list = std::make_unique<CkzSysItemNameList>();
    for (const std::wstring& n : names) list->push_back(qv::cmn::WideString(n.c_str()));
    return CkzSysEnumItemNames::CreateOwning(std::move(list));
}

IkzSysEnumPropertyTag* makeTags(const std::set<std::uint32_t>& tags) {
    return CkzSysEnumPropertyTags::CreateOwning(std::make_unique<CkzSysPropertyTagSet>(tags));
}

// Reads up to count names with one Next call; frees what it read.
struct NextResult {
    HRESULT hr;
    std::uint32_t fetched;
    std::vector<std::wstring> names;
};

NextResult nextNames(IkzSysEnumStringList* e, std::uint32_t count) {
    // One slot more than asked keeps out.data() valid when count is 0.
    std::vector<wchar_t*> out(count + 1, nullptr);
    // A value Next must overwrite, so a count it never writes shows up in the results.
    std::uint32_t fetched = 0xDEAD;
    NextResult r{e->Next(count, out.data(), &fetched), fetched, {}};
    // Also bounded by count, so a wrong fetched value cannot read past the array.
    for (std::uint32_t i = 0; i < fetched && i < count; ++i) {
        // The stored length of each host string must match its terminated length.
        EXPECT_EQ(qv::cmn::bstrLength(out[i]), std::wcslen(out[i]));
        r.names.emplace_back(out[i]);
        qv::cmn::bstrFree(out[i]);
    }
    return r;
}

using Names = std::vector<std::wstring>;

TEST(StringEnumerator, NextTable) {
    struct Step {
        std::uint32_t count;
        HRESULT hr;
        Names names;
    };
    // Over three names: asking for 0 gives S_OK and nothing; 1 gives the first name; 5 with 2 left
    // gives those 2 and S_FALSE. Once at the end, every call gives S_FALSE and 0.
    const Step steps[] = {
        {0, S_OK, {}},    {1, S_OK, {L"PXI1Slot2"}}, {5, S_FALSE, {L"RH-1", L"\u00C4nderung"}},
        {5, S_FALSE, {}}, {1, S_FALSE, {}},
    };
    IkzSysEnumStringList* e = makeNames({L"PXI1Slot2", L"RH-1", L"\u00C4nderung"});
    for (const Step& s : steps) {
        const NextResult r = nextNames(e, s.count);
        EXPECT_EQ(r.hr, s.hr) << s.count;
        EXPECT_EQ(r.fetched, s.names.size());
        EXPECT_EQ(r.names, s.names);
    }
    EXPECT_EQ(e->Release(), 0u);
}

TEST(StringEnumerator, ArgumentChecks) {
    IkzSysEnumStringList* e = makeNames({L"a", L"b"});
    wchar_t* one = nullptr;
    // Count 1 needs no fetched count; any other count does.
    EXPECT_EQ(e->Next(1, &one, nullptr), S_OK);
    EXPECT_STREQ(one, L"a");
    qv::cmn::bstrFree(one);
    wchar_t* two[2] = {};
    // Count 2 without a fetched pointer is refused, as is a null array.
    EXPECT_EQ(e->Next(2, two, nullptr), E_POINTER);
    EXPECT_EQ(e->Next(1, nullptr, nullptr), E_POINTER);
    EXPECT_EQ(e->Clone(nullptr), E_POINTER);
    // The refused calls did not move the position, so "b" still comes next.
    EXPECT_EQ(nextNames(e, 1).names, Names{L"b"});
    e->Release();
}

TEST(StringEnumerator, SkipAndReset) {
    struct Case {
        Names list;
        std::uint32_t skip;
        HRESULT hr;
        Names rest;
    };
    // Skipping past the end gives S_FALSE and leaves the enumerator at the end, so no names
    // follow. Reset always returns to the first name, also for an empty list.
    const Case cases[] = {
        {{L"a"}, 2, S_FALSE, {}},
        {{L"a", L"b", L"c"}, 2, S_OK, {L"c"}},
        {{L"a", L"b"}, 0, S_OK, {L"a", L"b"}},
        {{}, 1, S_FALSE, {}},
    };
    for (const Case& c : cases) {
        IkzSysEnumStringList* e = makeNames(c.list);
        EXPECT_EQ(e->Skip(c.skip), c.hr);
        EXPECT_EQ(nextNames(e, 10).names, c.rest);
        EXPECT_EQ(e->Reset(), S_OK);
        EXPECT_EQ(nextNames(e, 10).names, c.list);
        e->Release();
    }
}

TEST(StringEnumerator, ClonesMoveIndependentlyAndOutliveTheirSource) {
    IkzSysEnumStringList* source = makeNames({L"first", L"second", L"third"});
    EXPECT_EQ(nextNames(source, 1).names, Names{L"first"});

    IkzSysEnumStringList* clone = nullptr;
    // The clone starts at the source's current position, just after "first".
    ASSERT_EQ(source->Clone(&clone), S_OK);
    ASSERT_NE(clone, nullptr);
    IkzSysEnumStringList* cloneOfClone = nullptr;
    // Cloned before the clone moved, so it too starts at "second". Each clone takes a reference on
    // the owning source, which now counts 3.
    ASSERT_EQ(clone->Clone(&cloneOfClone), S_OK);

    // The clone starts where the source stood.
    EXPECT_EQ(nextNames(clone, 1).names, Names{L"second"});
    EXPECT_EQ(nextNames(source, 5).names, (Names{L"second", L"third"}));

    // Both clones (the second one too) hold the owning source, so releasing
    // it keeps the shared container alive.
    EXPECT_EQ(source->Release(), 2u);
    EXPECT_EQ(nextNames(clone, 5).names, Names{L"third"});
    EXPECT_EQ(clone->Reset(), S_OK);
    EXPECT_EQ(nextNames(clone, 5).names, (Names{L"first", L"second", L"third"}));
    // The clone's count is its own, so its Release returns 0, while cloneOfClone still keeps the
    // shared container.
    EXPECT_EQ(clone->Release(), 0u);
    EXPECT_EQ(nextNames(cloneOfClone, 5).names, (Names{L"second", L"third"}));

    // Clones answer only their interface (and IUnknown).
    void* out = nullptr;
    EXPECT_EQ(cloneOfClone->QueryInterface(IID_IkzSysEnumPropertyTag, &out), E_NOINTERFACE);
    ASSERT_EQ(cloneOfClone->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<void*>(cloneOfClone));
    static_cast<IUnknown*>(out)->Release();
    EXPECT_EQ(cloneOfClone->Release(), 0u);
}

TEST(StringEnumerator, ClonesReadOnOtherThreads) {
    IkzSysEnumStringList* source = makeNames({L"a", L"b", L"c", L"d"});
    // The source is released right after cloning. From then on only the clones keep the container
    // alive, while each thread reads all four names and resets, 200 times.
    std::vector<IkzSysEnumStringList*> clones(4);
    for (auto& c : clones) ASSERT_EQ(source->Clone(&c), S_OK);
    source->Release();
    std::vector<std::thread> threads;
    for (auto* c : clones)
        threads.emplace_back([c] {
            for (int round = 0; round < 200; ++round) {
                EXPECT_EQ(nextNames(c, 4).names.size(), 4u);
                c->Reset();
            }
            c->Release();
        });
    for (auto& t : threads) t.join();
}

TEST(TagEnumerator, TagsInUnsignedOrderWithClones) {
    // 0x80000000 comes after 0x7FFFFFFF, so the order is that of unsigned values; asking for 4 of
    // 3 gives S_FALSE.
    IkzSysEnumPropertyTag* e = makeTags({0x80000000u, 0x7FFFFFFFu, 0x1005000u});
    std::uint32_t tags[4] = {};
    std::uint32_t fetched = 0;
    EXPECT_EQ(e->Next(4, tags, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(tags[0], 0x1005000u);
    EXPECT_EQ(tags[1], 0x7FFFFFFFu);
    EXPECT_EQ(tags[2], 0x80000000u);

    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(1), S_OK);
    IkzSysEnumPropertyTag* clone = nullptr;
    // Cloned after Reset and Skip(1), so the clone starts at the second tag, and it outlives the
    // source's Release.
    ASSERT_EQ(e->Clone(&clone), S_OK);
    e->Release();
    std::uint32_t tag = 0;
    EXPECT_EQ(clone->Next(1, &tag, nullptr), S_OK);
    EXPECT_EQ(tag, 0x7FFFFFFFu);
    // One tag remains after the clone's Next, so skipping 3 gives S_FALSE, and the next read finds
    // nothing and reports 0.
    EXPECT_EQ(clone->Skip(3), S_FALSE);
    EXPECT_EQ(clone->Next(1, &tag, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(clone->Release(), 0u);
}

// A copy policy that fails on a chosen element shows how Next gives up: the
// strings copied by the failing call are freed and the position stays past
// them.
int g_failAt = -1;
int g_copies = 0;
int g_destroyed = 0;

// Copy and destroy policy for the int enumerator. copy allocates a new int for each element and
// counts it, failing with E_OUTOFMEMORY on g_failAt; destroy frees an element and nulls it.
struct FlakyCopy {
    static HRESULT copy(int** dest, const int* src) {
        if (*src == g_failAt) return E_OUTOFMEMORY;
        *dest = new int(*src);
        ++g_copies;
        return S_OK;
    }
    static void destroy(int** p) {
        delete *p;
        *p = nullptr;
        ++g_destroyed;
    }
};

constexpr IID IID_ITestEnumInts = {0xABCDEF01, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

// An enumerator interface over int pointers with the same four methods as the library's
// enumerators, which CQVComEnumOnSTL implements below.
struct ITestEnumInts : IUnknown {
    virtual HRESULT Next(std::uint32_t count, int** elements, std::uint32_t* fetched) = 0;
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(ITestEnumInts** out) = 0;

  protected:
    ~ITestEnumInts() = default;
};

using IntEnum = CQVComObject<CQVComEnumOnSTL<ITestEnumInts, &IID_ITestEnumInts, int*, FlakyCopy,
                                             std::vector<int>, CQVComMultiThreadModelNoCS>>;

TEST(EnumeratorCopyFailure, FreesThisCallsCopiesAndKeepsThePositionPastThem) {
    std::vector<int> values = {1, 2, 3, 4, 5};
    IntEnum* e = IntEnum::CreateInstance();
    // The vector is given by address and stays alive for the whole use of the enumerator.
    e->Init(nullptr, &values);

    g_failAt = 3;
    int* out[5] = {};
    std::uint32_t fetched = 99;
    // Failing at 3: elements 1 and 2 were copied and then destroyed again, their out slots
    // cleared, and fetched set to 0.
    EXPECT_EQ(e->Next(5, out, &fetched), E_OUTOFMEMORY);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(g_copies, 2);
    EXPECT_EQ(g_destroyed, 2);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);

    g_failAt = -1;
    // The position stayed past 1 and 2, so the next call returns 3, 4 and 5, three of the five
    // asked for, hence S_FALSE.
    EXPECT_EQ(e->Next(5, out, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 3u);
    EXPECT_EQ(*out[0], 3);
    // The caller owns the copies Next returned and frees them through the same policy.
    for (std::uint32_t i = 0; i < fetched; ++i) FlakyCopy::destroy(&out[i]);
    e->Release();
}

TEST(EnumeratorWithoutContainer, ReportsFailure) {
    // Without Init there is no container, and Next, Reset and Skip each answer E_FAIL.
    IntEnum* e = IntEnum::CreateInstance();
    int* out[1] = {};
    std::uint32_t fetched = 0;
    EXPECT_EQ(e->Next(1, out, &fetched), E_FAIL);
    EXPECT_EQ(e->Reset(), E_FAIL);
    EXPECT_EQ(e->Skip(1), E_FAIL);
    e->Release();
}

}  // namespace
