/*
 * Implements an expert that reports a fixed name, version and secondary name, a zero GUID and no
 * items. Its listing calls leave their output untouched, every call that names an item throws
 * ItemNotExistException, and the creation and import calls throw NotImplException. Two local
 * helpers raise both exceptions and stamp them with this file, the caller's line and the component
 * name. The object keeps no state and ignores the notification handler it is given, so its methods
 * may be called in any order and every call gives the same result.
 */
#include "PlaceholderExpert.h"

#include <qvapal/status.h>
#include <vudevicpp/hresultexception.h>

#include <cstring>

namespace OrvelVudEVIExpert {

namespace {

// The caller passes its own __LINE__, so the exception points at the refusing method rather than
// at this helper. Being [[noreturn]], it lets value-returning methods end on this call with no
// return statement.
[[noreturn]] void unknownItem(std::int32_t line) {
    throw vudevicpp::ItemNotExistException({__FILE__, line, qvapal::kComponentName});
}

// Used only by the calls that need no existing item (validateCreateItem, createItem,
// importItemList), so a host can tell "not implemented" apart from "no such item".
[[noreturn]] void notImplemented(std::int32_t line) {
    throw vudevicpp::NotImplException({__FILE__, line, qvapal::kComponentName});
}

}  // namespace

PlaceholderExpert::PlaceholderExpert(vudevicpp::NotificationHandler*) noexcept {}

// The caller must pass a valid pointer, since every byte of *guid is overwritten with zero.
void PlaceholderExpert::getGuid(GUID* guid) { std::memset(guid, 0, sizeof *guid); }

std::string PlaceholderExpert::getName() { return kPlaceholderName; }

std::string PlaceholderExpert::getVersion() { return "1.0"; }

std::string PlaceholderExpert::getSecondaryName() { return kPlaceholderName; }

// The list is left as the caller passed it and nothing is appended, so a host that starts with an
// empty list gets an empty list back.
void PlaceholderExpert::getItemNames(vudevicpp::TextList&) {}

void PlaceholderExpert::getAllItemBags(vudevicpp::PropertyBagList&) {}

vudevicpp::PropertyBagHandle PlaceholderExpert::getItem(const std::string&) { unknownItem(__LINE__); }

vudevicpp::PropertyBagHandle PlaceholderExpert::getItemProperties(const std::string&,
                                                                  const vudevicpp::PropertyTagList&, bool) {
    unknownItem(__LINE__);
}

// The locale is ignored because no text here depends on it.
void PlaceholderExpert::setLocale(std::uint32_t) {}

void PlaceholderExpert::renameItem(const std::string&, const std::string&, std::int32_t, std::string&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::validateItemChanges(const std::string&, const vudevicpp::PropertyBagHandle&,
                                            vudevicpp::PropertyTagSet&, std::string&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::applyItemChanges(const std::string&, const vudevicpp::PropertyBagHandle&, bool&,
                                         std::string&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::resetItem(const std::string&, std::int32_t, bool&, std::string&) { unknownItem(__LINE__); }

void PlaceholderExpert::selfTestItem(const std::string&, std::int32_t, std::string&) { unknownItem(__LINE__); }

void PlaceholderExpert::selfCalibrateItem(const std::string&, std::string&) { unknownItem(__LINE__); }

std::string PlaceholderExpert::firmwareOp8(const std::string&, bool, std::int32_t, const std::string&,
                                           std::uint32_t, const vudevicpp::BinaryImageHandle&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::updateFirmwareFromImage(const std::string&, const std::string&, bool, const std::string&,
                                                const vudevicpp::BinaryImageHandle&, bool&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::firmwareOp5(const std::string&, const std::string&, bool, const std::string&, bool&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::firmwareOp6(const std::string&, const std::string&) { unknownItem(__LINE__); }

void PlaceholderExpert::getFirmwareStatus(const std::string&, std::int32_t&, std::int32_t&, std::string&) {
    unknownItem(__LINE__);
}

void PlaceholderExpert::validateCreateItem(const vudevicpp::PropertyBagHandle&, vudevicpp::PropertyTagSet&,
                                           std::string&) {
    notImplemented(__LINE__);
}

vudevicpp::PropertyBagHandle PlaceholderExpert::createItem(const vudevicpp::PropertyBagHandle&, std::string&) {
    notImplemented(__LINE__);
}

void PlaceholderExpert::deleteItem(const std::string&, std::int32_t, bool&, std::string&) { unknownItem(__LINE__); }

void PlaceholderExpert::getExportableTags(const std::string&, vudevicpp::PropertyTagSet&) { unknownItem(__LINE__); }

void PlaceholderExpert::importItemList(const vudevicpp::PropertyBagHandle&, std::string&, vudevicpp::TextList&,
                                       std::int32_t&) {
    notImplemented(__LINE__);
}

// Nothing here throws a status-carrying exception: whatever is in flight
// goes on as it came.
HRESULT PlaceholderExpert::translateError(std::string*) { throw; }

std::string PlaceholderExpert::firmwareQuery(const std::string&, bool, std::int32_t) { unknownItem(__LINE__); }

}  // namespace OrvelVudEVIExpert
