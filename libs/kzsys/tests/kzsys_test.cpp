// The interface declarations are a binary contract: the slot of every
// operation and the identifier of every interface must stay as the host
// expects them.
#include <gtest/gtest.h>
#include <kzsys/kzsys.h>

#include <cstring>
#include <vector>

namespace {

// Under the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its slot in the table.
template <class F>
long slotOf(F f) {
    // Holds only under the Itanium layout, where a member-function pointer is two words: the
    // function field, then the adjustment of this. Any other layout stops the build here rather
    // than giving wrong slots.
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t), "Itanium member-function pointer");
    std::ptrdiff_t raw[2];
    // Copying the bytes out is the only portable way to read the representation, since a
    // member-function pointer cannot be cast to an integer; raw[0] is the function field.
    std::memcpy(raw, &f, sizeof(raw));
    // An odd raw[0] is the 1 + offset form of a virtual entry, so a plain function address fails
    // here.
    EXPECT_EQ(raw[0] & 1, 1) << "not a virtual function";
    // Example with 8-byte pointers: slot 3 sits at byte offset 24, is stored as 25, and (25 - 1) /
    // 8 gives 3.
    return static_cast<long>((raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

// Pairs the slot computed from the declaration with the slot the host's table uses; name labels
// the entry in a failure message.
struct Slot {
    const char* name;
    long actual;
    long expected;
};

// Operations are taken through the most derived version of each interface, so a pass also proves
// that derivation kept the base slots, e.g. GetGuid through IkzSysExpert2 still at 3 and Clone
// through IkzSysPropertyBag4 at 22.
TEST(KzSysInterfaces, OperationsSitInTheirSlots) {
    const Slot slots[] = {
        {"QueryInterface", slotOf(&IUnknown::QueryInterface), 0},
        {"AddRef", slotOf(&IUnknown::AddRef), 1},
        {"Release", slotOf(&IUnknown::Release), 2},
        {"GetGuid", slotOf(&IkzSysExpert2::GetGuid), 3},
        {"GetSecondaryName", slotOf(&IkzSysExpert2::GetSecondaryName), 6},
        {"Initialize", slotOf(&IkzSysExpert2::Initialize), 7},
        {"Uninitialize", slotOf(&IkzSysExpert2::Uninitialize), 8},
        {"GetAllItems", slotOf(&IkzSysExpert2::GetAllItems), 9},
        {"EnumItemNames", slotOf(&IkzSysExpert2::EnumItemNames), 10},
        {"GetItem", slotOf(&IkzSysExpert2::GetItem), 11},
        {"GetItemProperties", slotOf(&IkzSysExpert2::GetItemProperties), 12},
        {"SetLocale", slotOf(&IkzSysExpert2::SetLocale), 13},
        {"RenameItem", slotOf(&IkzSysExpert2::RenameItem), 14},
        {"ValidateItemChanges", slotOf(&IkzSysExpert2::ValidateItemChanges), 15},
        {"ApplyItemChanges", slotOf(&IkzSysExpert2::ApplyItemChanges), 16},
        {"SetNotificationSink", slotOf(&IkzSysExpertPlugPlay::SetNotificationSink), 3},
        {"ResetItem", slotOf(&IkzSysExpertDiagnostic2::ResetItem), 3},
        {"SelfCalibrateItem", slotOf(&IkzSysExpertDiagnostic2::SelfCalibrateItem), 5},
        {"ResetItem2", slotOf(&IkzSysExpertDiagnostic2::ResetItem2), 6},
        {"ValidateCreateItem", slotOf(&IkzSysExpertCreateDelete::ValidateCreateItem), 3},
        {"DeleteItem", slotOf(&IkzSysExpertCreateDelete::DeleteItem), 5},
        {"FirmwareQuery", slotOf(&IkzSysExpertFirmware2::FirmwareQuery), 3},
        {"FirmwareStatus", slotOf(&IkzSysExpertFirmware2::FirmwareStatus), 7},
        {"FirmwareOp8", slotOf(&IkzSysExpertFirmware2::FirmwareOp8), 8},
        {"EnumExportableTags", slotOf(&IkzSysExpertImportExport::EnumExportableTags), 3},
        {"ImportItemProperties", slotOf(&IkzSysExpertImportExport::ImportItemProperties), 5},
        {"EnumTags", slotOf(&IkzSysPropertyBag4::EnumTags), 3},
        {"SetString", slotOf(&IkzSysPropertyBag4::SetString), 13},
        {"SetTimestampFields", slotOf(&IkzSysPropertyBag4::SetTimestampFields), 14},
        {"GetTimestampFields", slotOf(&IkzSysPropertyBag4::GetTimestampFields), 21},
        {"Clone (bag)", slotOf(&IkzSysPropertyBag4::Clone), 22},
        {"EnumModifiedTags", slotOf(&IkzSysPropertyBag4::EnumModifiedTags), 24},
        {"GetTimestamp", slotOf(&IkzSysPropertyBag4::GetTimestamp), 25},
        {"SetTimestamp", slotOf(&IkzSysPropertyBag4::SetTimestamp), 26},
        {"Lock", slotOf(&IkzSysPropertyBag4::Lock), 27},
        {"MarkModified", slotOf(&IkzSysPropertyBag4::MarkModified), 30},
        {"Add", slotOf(&IkzSysPropertyBagCollection::Add), 3},
        {"Next (names)", slotOf(&IkzSysEnumStringList::Next), 3},
        {"Clone (names)", slotOf(&IkzSysEnumStringList::Clone), 6},
        {"Next (tags)", slotOf(&IkzSysEnumPropertyTag::Next), 3},
        {"Clone (tags)", slotOf(&IkzSysEnumPropertyTag::Clone), 6},
        {"Notify", slotOf(&IkzSysFrameworkNotificationHandler::Notify), 3},
        {"GetSize", slotOf(&IkzSysBinaryImage2::GetSize), 3},
        {"GetFileName", slotOf(&IkzSysBinaryImage2::GetFileName), 5},
    };
    // EXPECT rather than ASSERT lets every wrong slot be reported by name in one run instead of
    // stopping at the first.
    for (const Slot& s : slots) EXPECT_EQ(s.actual, s.expected) << s.name;
}

// Checks that no two interface identifiers are equal, so QueryInterface cannot confuse two
// interfaces, and that IID_IUnknown has the published bytes.
TEST(KzSysInterfaces, IdentifiersAreDistinctAndIUnknownIsThePublishedOne) {
    const std::vector<const IID*> ids = {
        &IID_IUnknown,
        &IID_IkzSysExpertInfo,
        &IID_IkzSysExpert,
        &IID_IkzSysExpert2,
        &IID_IkzSysExpertPlugPlay,
        &IID_IkzSysExpertDiagnostic,
        &IID_IkzSysExpertDiagnostic2,
        &IID_IkzSysExpertCreateDelete,
        &IID_IkzSysExpertFirmware,
        &IID_IkzSysExpertFirmware2,
        &IID_IkzSysExpertImportExport,
        &IID_IkzSysPropertyBag,
        &IID_IkzSysPropertyBag2,
        &IID_IkzSysPropertyBag3,
        &IID_IkzSysPropertyBag4,
        &IID_IkzSysPropertyBagCollection,
        &IID_IkzSysEnumStringList,
        &IID_IkzSysEnumPropertyTag,
        &IID_IkzSysFrameworkNotificationHandler,
        &IID_IkzSysBinaryImage,
        &IID_IkzSysBinaryImage2,
    };
    // Each unordered pair is compared once, 210 comparisons for the 21 identifiers; the indices in
    // a failure refer to the list order above.
    for (size_t i = 0; i < ids.size(); ++i)
        for (size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(*ids[i], *ids[j]) << i << " vs " << j;

    // Data1 to Data3 are all zero, so this byte image is the same in either machine byte order;
    // only Data4 carries the nonzero bytes.
    const unsigned char published[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    // A byte comparison tests the stored layout as well as the field values, so padding or
    // reordered fields would also fail.
    EXPECT_EQ(std::memcmp(&IID_IUnknown, published, 16), 0);
}

}  // namespace
