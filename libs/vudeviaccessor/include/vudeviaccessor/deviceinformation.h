// Reading item names and item property bags from another expert.
//
// Both calls run on the caller's thread and take no lock; the other expert
// synchronises itself. Failures of the other expert are raised as
// vudevicpp::HResultException subclasses at the raise sites of file
// "VudEVIDeviceInformationAccessor", component "qvorvelvudeviexpert".
#ifndef VUDEVIACCESSOR_DEVICEINFORMATION_H
#define VUDEVIACCESSOR_DEVICEINFORMATION_H

#include <kzsys/kzsys.h>
#include <qvcmn/string.h>
#include <vudeviaccessor/cqvcomptr.h>

#include <cstdint>
#include <vector>

namespace VudEVIAccessor {

// Item names as the other expert reports them.
typedef std::vector<qv::cmn::WideString> ItemNameList;

// Raise sites.
constexpr char kDeviceInformationFile[] = "VudEVIDeviceInformationAccessor";
constexpr std::int32_t kLineEnumItemNamesFailed = 46;
constexpr std::int32_t kLineItemNotExist = 79;
constexpr std::int32_t kLineGetItemFailed = 83;

// The named item's bag as IkzSysPropertyBag3 (one reference), or empty: for
// a null expert, and for a bag that does not offer that interface.
// Throws vudevicpp::ItemNotExistException when the expert does not know the
// name (0x80040375), vudevicpp::FailException (E_FAIL; the expert's own code
// is dropped) for any other failure of its GetItem.
CQVComPtr<IkzSysPropertyBag3> getItemPropertyBag(IkzSysExpert* expert, const qv::cmn::WideString& name);

// Appends the expert's item names in its enumeration order; nothing for a
// null expert or an expert without items. A failed EnumItemNames throws
// vudevicpp::FailException (E_FAIL); names appended before an exception of
// the conversion stay appended.
void getItemNames(IkzSysExpert* expert, ItemNameList& out);

}  // namespace VudEVIAccessor

#endif  // VUDEVIACCESSOR_DEVICEINFORMATION_H
