/*
 * Builds, inside a status payload, a block holding a "translator" name and a "translator_info"
 * object with "is_debug", "version" and an "ordered_data" list, then appends elaboration and usage
 * elements to that list. The constructor finds or creates the block and leaves cursor_ at the end
 * of the list. Each add opens an element at cursor_, and finish moves cursor_ past it, so elements
 * stay in call order. When the payload belongs to another translator or has the wrong shape,
 * cursor_ stays null and the adds leave the payload unchanged. Every insert gets grower_, so the
 * payload can grow as needed.
 */
#include <qvkzl/OrderedDataBuilder.h>
#include <qvsdbg/qvsdbg.h>

#include <cstdarg>
#include <cstring>

namespace qvkzl {

namespace json = qverr::json;

namespace {

// Caps every formatBounded write at 100 bytes, terminator included; the 20 digits of the largest
// uint64 fit easily.
constexpr std::size_t kFormatLimit = 100;

// Where the "is_debug", "version" and "ordered_data" members go, or null when
// the payload is unusable or claimed by another translator.
char* translatorInfoPosition(qverr::Status& status, const char* name, const json::Grower& grower) {
    char* top = status.payloadCursor(2);
    if (top == nullptr) return nullptr;

    // With no "translator" member the payload is unclaimed, so this translator claims it and opens
    // a fresh translator_info.
    const char* translator = json::findMember(status.text, "translator");
    if (translator == nullptr) {
        char* cursor = json::addString(top, "translator", name, grower);
        return json::beginObject(cursor, "translator_info", grower);
    }
    // The claim must match exactly, by length and bytes, so a longer name or a prefix of the name
    // is treated as another translator's.
    std::uint64_t length = 0;
    const char* raw = json::getString(translator, "", &length);
    if (length != std::strlen(name) || std::memcmp(raw, name, length) != 0) return nullptr;

    char* info = json::findMember(status.text, "translator_info");
    // The same translator without translator_info gets the object added at top, after the existing
    // members.
    if (info == nullptr) return json::beginObject(top, "translator_info", grower);
    // Anything but an object here would be corrupted by the inserts below.
    return *info == '{' ? info : nullptr;
}

}  // namespace

// The buffer size is capped at kFormatLimit. Passing a 200-byte buffer still writes at most 99
// characters plus the terminator.
int formatBounded(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = qvsdbg_vformat(buffer, size < kFormatLimit ? size : kFormatLimit, format, args);
    va_end(args);
    return result;
}

OrderedDataBuilder::OrderedDataBuilder(qverr::Status& status, const char* translatorName) noexcept
    : cursor_(nullptr), grower_(status.grower()) {
    // A null name, or a null position below, leaves cursor_ null, so every later add does nothing.
    if (translatorName == nullptr) return;
    char* position = translatorInfoPosition(status, translatorName, grower_);
    if (position == nullptr) return;

    // An existing translator_info object that already has an array "ordered_data" is continued:
    // the new elements go in before its closing bracket. A non-array there disables the builder.
    if (*position == '{') {
        if (char* list = json::findMember(position, "ordered_data")) {
            cursor_ = *list == '[' ? json::containerEnd(list) : nullptr;
            return;
        }
    }
    // Reached both for a fresh object and for an existing one without ordered_data. In the second
    // case the three members go in front of the object's current members.
    char* cursor = json::addString(position, "is_debug", "0", grower_);
    cursor = json::addUInt32(cursor, "version", 1, grower_);
    cursor_ = json::beginArray(cursor, "ordered_data", grower_);
}

// Opens an unnamed object, since it is a list element, at cursor_. The returned cursor lies inside
// it, so callers can add more members before finish.
char* OrderedDataBuilder::beginElement(const char* type, const char* usage) noexcept {
    char* cursor = json::beginObject(cursor_, nullptr, grower_);
    cursor = json::addString(cursor, "type", type, grower_);
    return json::addString(cursor, "usage", usage, grower_);
}

// Closes the element and moves cursor_ past it, so the next element follows this one.
void OrderedDataBuilder::finish(char* cursorInElement) noexcept { cursor_ = json::endObject(cursorInElement); }

OrderedDataBuilder& OrderedDataBuilder::addElaboration(const char* text) noexcept {
    finish(beginElement("elaboration", text));
    return *this;
}

OrderedDataBuilder& OrderedDataBuilder::addStringUsage(const char* usage, const char* value) noexcept {
    char* cursor = json::addString(beginElement("usage", usage), "value", value, grower_);
    finish(json::addString(cursor, "value_type", "string", grower_));
    return *this;
}

// The value is written as a number. The value_type is "uint32_t", as the ElementKinds test
// expects.
OrderedDataBuilder& OrderedDataBuilder::addUInt16Usage(const char* usage, std::uint16_t value) noexcept {
    char* cursor = json::addUInt16(beginElement("usage", usage), "value", value, grower_);
    finish(json::addString(cursor, "value_type", "uint32_t", grower_));
    return *this;
}

OrderedDataBuilder& OrderedDataBuilder::addUInt32Usage(const char* usage, std::uint32_t value) noexcept {
    char* cursor = json::addUInt32(beginElement("usage", usage), "value", value, grower_);
    finish(json::addString(cursor, "value_type", "uint32_t", grower_));
    return *this;
}

OrderedDataBuilder& OrderedDataBuilder::addInt32Usage(const char* usage, std::int32_t value) noexcept {
    char* cursor = json::addInt32(beginElement("usage", usage), "value", value, grower_);
    finish(json::addString(cursor, "value_type", "int32_t", grower_));
    return *this;
}

// The value goes in as a decimal string, not a number. For example, 18446744073709551615 is stored
// as "18446744073709551615".
OrderedDataBuilder& OrderedDataBuilder::addUInt64Usage(const char* usage, std::uint64_t value) noexcept {
    char digits[kFormatLimit];
    formatBounded(digits, sizeof digits, "%lu", static_cast<unsigned long>(value));
    char* cursor = json::addString(beginElement("usage", usage), "value", digits, grower_);
    finish(json::addString(cursor, "value_type", "uint64_t", grower_));
    return *this;
}

}  // namespace qvkzl
