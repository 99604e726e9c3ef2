// Message parameters for the error translator, written into a status
// payload.
//
// After a raise, the builder makes sure the payload holds
//
//     "translator": <name>,
//     "translator_info": {"is_debug":"0","version":1,"ordered_data":[...]}
//
// and appends one element to "ordered_data" per add call, in call order:
//
//     addElaboration   {"type":"elaboration","usage":<text>}
//     addStringUsage   {"type":"usage","usage":<name>,"value":"<text>","value_type":"string"}
//     addUInt16Usage   {"type":"usage","usage":<name>,"value":<n>,"value_type":"uint32_t"}
//     addUInt32Usage   {"type":"usage","usage":<name>,"value":<n>,"value_type":"uint32_t"}
//     addInt32Usage    {"type":"usage","usage":<name>,"value":<n>,"value_type":"int32_t"}
//     addUInt64Usage   {"type":"usage","usage":<name>,"value":"<digits>","value_type":"uint64_t"}
//
// A payload that already names another translator is left untouched (the
// first translator to claim a status keeps it), and every add is then a
// no-op, as after an allocation failure. The builder does not own the
// status: it must not outlive it, and no other payload writes may happen
// while it is in use.
#ifndef QVKZL_ORDEREDDATABUILDER_H
#define QVKZL_ORDEREDDATABUILDER_H

#include <qverr/json.h>
#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace qvkzl {

// The translator every raise site of this system names.
constexpr char kTranslatorName[] = "kzlator_qvOrvelVudEVIExpert";

// Usage names of this system's message parameters.
constexpr char kUsageTypeToken[] = "kUsageTypeToken";
constexpr char kUsageTypeFilePath[] = "kUsageTypeFilePath";
constexpr char kUsageTypeFileVersion[] = "kUsageTypeFileVersion";
constexpr char kUsageTypeSupportedVersion[] = "kUsageTypeSupportedVersion";
constexpr char kUsageTypeOldestCompatibleVersion[] = "kUsageTypeOldestCompatibleVersion";
constexpr char kUsageTypeDuplicateAlias[] = "kUsageTypeDuplicateAlias";
constexpr char kUsageTypeInvalidString[] = "kUsageTypeInvalidString";
constexpr char kUsageTypePositionOfInvalidCharacter[] = "kUsageTypePositionOfInvalidCharacter";
constexpr char kUsageTypeMaxLength[] = "kUsageTypeMaxLength";
constexpr char kUsageTypeValue[] = "kUsageTypeValue";

// Formats like printf through the debug library's format hook, writing at
// most min(size, 100) bytes including the NUL. Returns the hook's result.
int formatBounded(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

class OrderedDataBuilder {
public:
    OrderedDataBuilder(qverr::Status& status, const char* translatorName) noexcept;
    OrderedDataBuilder(const OrderedDataBuilder&) = delete;
    OrderedDataBuilder& operator=(const OrderedDataBuilder&) = delete;

    OrderedDataBuilder& addElaboration(const char* text) noexcept;
    OrderedDataBuilder& addStringUsage(const char* usage, const char* value) noexcept;
    OrderedDataBuilder& addUInt16Usage(const char* usage, std::uint16_t value) noexcept;
    OrderedDataBuilder& addUInt32Usage(const char* usage, std::uint32_t value) noexcept;
    OrderedDataBuilder& addInt32Usage(const char* usage, std::int32_t value) noexcept;
    OrderedDataBuilder& addUInt64Usage(const char* usage, std::uint64_t value) noexcept;

private:
    // Opens a new element with its "type" and "usage", returning the cursor
    // inside it; finish() steps past it.
    char* beginElement(const char* type, const char* usage) noexcept;
    void finish(char* cursorInElement) noexcept;

    char* cursor_;  // on the closing bracket of "ordered_data", or null
    qverr::json::Grower grower_;
};

}  // namespace qvkzl

#endif
