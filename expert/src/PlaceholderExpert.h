// The expert the product library serves until its expert core is built: it
// starts, names itself as not built, knows no items and refuses every item
// operation, so that a host sees plainly that nothing is behind it.
#ifndef ORVELEXPERT_SRC_PLACEHOLDEREXPERT_H
#define ORVELEXPERT_SRC_PLACEHOLDEREXPERT_H

#include <vudevicpp/expert.h>
#include <vudevicpp/notificationhandler.h>

#include <cstdint>
#include <string>

namespace OrvelVudEVIExpert {

// What the expert's name and secondary name say.
constexpr char kPlaceholderName[] = "qv-orvel (the expert core is not built)";

class PlaceholderExpert final : public vudevicpp::Expert {
  public:
    explicit PlaceholderExpert(vudevicpp::NotificationHandler* sink) noexcept;
    PlaceholderExpert(const PlaceholderExpert&) = delete;
    PlaceholderExpert& operator=(const PlaceholderExpert&) = delete;

    // A zero GUID: no product identity stands behind this expert.
    void getGuid(GUID* guid) override;
    std::string getName() override;
    std::string getVersion() override;
    std::string getSecondaryName() override;

    // No items: the lists stay empty and every named item is unknown
    // (ItemNotExistException); what needs no item is not implemented
    // (NotImplException).
    void getItemNames(vudevicpp::TextList& names) override;
    void getAllItemBags(vudevicpp::PropertyBagList& bags) override;
    vudevicpp::PropertyBagHandle getItem(const std::string& name) override;
    vudevicpp::PropertyBagHandle getItemProperties(const std::string& name, const vudevicpp::PropertyTagList& tags,
                                                   bool allowAsync) override;
    void setLocale(std::uint32_t localeId) override;
    void renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                    std::string& newId) override;
    void validateItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes,
                             vudevicpp::PropertyTagSet& invalidTags, std::string& message) override;
    void applyItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes, bool& result,
                          std::string& message) override;
    void resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void selfTestItem(const std::string& name, std::int32_t mode, std::string& message) override;
    void selfCalibrateItem(const std::string& name, std::string& message) override;
    std::string firmwareOp8(const std::string& name, bool flag, std::int32_t value, const std::string& text,
                            std::uint32_t value2, const vudevicpp::BinaryImageHandle& image) override;
    void updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                 const std::string& text2, const vudevicpp::BinaryImageHandle& image,
                                 bool& result) override;
    void firmwareOp5(const std::string& name, const std::string& text, bool flag, const std::string& text2,
                     bool& result) override;
    void firmwareOp6(const std::string& name, const std::string& text) override;
    void getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                           std::string& message) override;
    void validateCreateItem(const vudevicpp::PropertyBagHandle& request, vudevicpp::PropertyTagSet& invalidTags,
                            std::string& message) override;
    vudevicpp::PropertyBagHandle createItem(const vudevicpp::PropertyBagHandle& request,
                                            std::string& message) override;
    void deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void getExportableTags(const std::string& name, vudevicpp::PropertyTagSet& tags) override;
    void importItemList(const vudevicpp::PropertyBagHandle& request, std::string& message,
                        vudevicpp::TextList& names, std::int32_t& result) override;
    HRESULT translateError(std::string* message) override;
    std::string firmwareQuery(const std::string& name, bool flag, std::int32_t value) override;
};

}  // namespace OrvelVudEVIExpert

#endif  // ORVELEXPERT_SRC_PLACEHOLDEREXPERT_H
