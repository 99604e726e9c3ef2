/*
 * Tests getItemNames and getItemPropertyBag against a fake expert whose items, enumeration result
 * and GetItem result each test sets. They check that names are appended in the expert's order
 * after what the list already held, and that a null expert or an empty or S_FALSE enumeration adds
 * nothing. They check that a returned bag carries exactly one reference of its own. They also
 * check which exception, with which recorded raise site, each failure of the expert becomes.
 */
#include "fakehostexpert.h"

#include <vudeviaccessor/deviceinformation.h>
#include <vudevicpp/hresultexception.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using accessortest::BagWithoutVersion3;
using accessortest::FakeExpertRef;
using accessortest::newBag;
using accessortest::refCount;
using VudEVIAccessor::getItemNames;
using VudEVIAccessor::getItemPropertyBag;
using VudEVIAccessor::ItemNameList;

// Copied with its length, so an empty name compares equal to an empty std::wstring.
std::wstring text(const qv::cmn::WideString& s) { return std::wstring(s.c_str(), s.size()); }

// The raise site recorded in the exception's error information.
void expectRaiseSite(const vudevicpp::HResultException& e, int line) {
    ASSERT_NE(e.errorInfo(), nullptr);
    // The raise site is recorded as JSON text of file, line and component; between the accessor's
    // raise sites only the line differs.
    EXPECT_EQ(std::string(e.errorInfo()), "{\"file\":\"VudEVIDeviceInformationAccessor\",\"line\":" +
                                              std::to_string(line) + ",\"component\":\"qvorvelvudeviexpert\"}");
}

TEST(VudEviItemNames, AppendsTheNamesInEnumerationOrderAndReleasesTheEnumerator) {
    FakeExpertRef<> expert;
    // An empty name and a name with a supplementary character check that names pass through
    // unchanged and that an empty element does not end the enumeration.
    expert->names = {L"FPGA-2", L"FPGA-10", L"", L"fpga-\U0001D11E"};
    ItemNameList names;
    // Already in the list: getItemNames appends and does not clear.
    names.push_back(qv::cmn::WideString(L"kept"));
    getItemNames(expert.expert(), names);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(text(names[0]), L"kept");
    EXPECT_EQ(text(names[1]), L"FPGA-2");
    EXPECT_EQ(text(names[2]), L"FPGA-10");
    EXPECT_EQ(text(names[3]), L"");
    EXPECT_EQ(text(names[4]), L"fpga-\U0001D11E");

    // The enumerator is gone: a fresh enumeration made the only one.
    IkzSysEnumStringList* enumerator = nullptr;
    ASSERT_EQ(expert.expert()->EnumItemNames(&enumerator), S_OK);
    EXPECT_EQ(refCount(enumerator), 1u);
    enumerator->Release();
}

TEST(VudEviItemNames, NothingForANullExpertOrAnExpertWithoutItems) {
    ItemNameList names;
    getItemNames(nullptr, names);
    EXPECT_TRUE(names.empty());

    FakeExpertRef<> expert;
    // S_FALSE is a success code, so no exception is raised and the list stays empty.
    expert->enumResult = S_FALSE;
    getItemNames(expert.expert(), names);
    EXPECT_TRUE(names.empty());

    expert->enumResult = S_OK;  // an enumeration of no names
    getItemNames(expert.expert(), names);
    EXPECT_TRUE(names.empty());
}

TEST(VudEviItemNames, AFailedEnumerationRaisesFailException) {
    FakeExpertRef<> expert;
    // Every failure, the item-not-exist code included, becomes FailException with E_FAIL; only
    // getItemPropertyBag treats item-not-exist apart.
    for (const HRESULT failure : {E_FAIL, E_OUTOFMEMORY, KZSYS_E_ITEM_NOT_EXIST}) {
        expert->enumResult = failure;
        ItemNameList names;
        try {
            getItemNames(expert.expert(), names);
            ADD_FAILURE() << "no exception for " << failure;
        } catch (const vudevicpp::FailException& e) {
            EXPECT_EQ(e.hresult(), E_FAIL);
            // Every enumeration failure shares this one raise site.
            expectRaiseSite(e, 46);
        }
        // A throw leaves the list as it was.
        EXPECT_TRUE(names.empty());
    }
}

TEST(VudEviItemBag, ReturnsTheItemBagWithOneReference) {
    FakeExpertRef<> expert;
    IkzSysPropertyBag4* const bag = newBag();
    ASSERT_EQ(bag->SetUInt(0x1005000, 0x4E02), S_OK);
    // newBag's reference passes to the fake, so the bag's count is 1 before the lookup.
    expert->addItem(L"FPGA-\U0001D11E", bag);  // the fake keeps this reference

    {
        const CQVComPtr<IkzSysPropertyBag3> found =
            getItemPropertyBag(expert.expert(), qv::cmn::WideString(L"FPGA-\U0001D11E"));
        ASSERT_TRUE(found);
        EXPECT_EQ(static_cast<IUnknown*>(found.get()), static_cast<IUnknown*>(bag));
        std::uint32_t productId = 0;
        EXPECT_EQ(found->GetUInt(0x1005000, &productId), S_OK);
        EXPECT_EQ(productId, 0x4E02u);
        // The fake's reference plus the one found holds: 2. Leaving the scope drops found's.
        EXPECT_EQ(refCount(bag), 2u);
    }
    EXPECT_EQ(refCount(bag), 1u);
}

TEST(VudEviItemBag, NullForANullExpertAndForABagWithoutVersion3) {
    EXPECT_FALSE(getItemPropertyBag(nullptr, qv::cmn::WideString(L"any")));

    FakeExpertRef<> expert;
    BagWithoutVersion3* const old = new BagWithoutVersion3;
    // This AddRef gives the reference that addItem keeps.
    old->AddRef();
    expert->addItem(L"old", old);
    EXPECT_FALSE(getItemPropertyBag(expert.expert(), qv::cmn::WideString(L"old")));
    // Back to the fake's single reference: the reference GetItem handed out was released after the
    // failed version-3 query.
    EXPECT_EQ(refCount(old), 1u);

    // S_OK with a null bag gives an empty result, not an exception.
    expert->addItem(L"null", nullptr);  // an expert answering S_OK without a bag
    EXPECT_FALSE(getItemPropertyBag(expert.expert(), qv::cmn::WideString(L"null")));
}

TEST(VudEviItemBag, AnUnknownNameRaisesItemNotExistOtherFailuresFail) {
    FakeExpertRef<> expert;
    try {
        // The fake answers an unknown name with the item-not-exist code, which becomes
        // ItemNotExistException.
        getItemPropertyBag(expert.expert(), qv::cmn::WideString(L"FPGA-9"));
        ADD_FAILURE() << "no exception";
    } catch (const vudevicpp::ItemNotExistException& e) {
        EXPECT_EQ(e.hresult(), KZSYS_E_ITEM_NOT_EXIST);
        expectRaiseSite(e, 79);
    }

    // The other expert's own code is not passed on.
    for (const HRESULT failure : {E_OUTOFMEMORY, E_POINTER, KZSYS_E_INVALID_MODE}) {
        // Each other code becomes FailException with E_FAIL. ItemNotExistException is caught
        // first, so a wrong mapping is reported rather than taken for a pass.
        expert->getItemResult = failure;
        try {
            getItemPropertyBag(expert.expert(), qv::cmn::WideString(L"FPGA-9"));
            ADD_FAILURE() << "no exception for " << failure;
        } catch (const vudevicpp::ItemNotExistException&) {
            ADD_FAILURE() << "item-not-exist for " << failure;
        } catch (const vudevicpp::FailException& e) {
            EXPECT_EQ(e.hresult(), E_FAIL);
            // All failures other than item-not-exist share this raise site.
            expectRaiseSite(e, 83);
        }
    }
}

}  // namespace
