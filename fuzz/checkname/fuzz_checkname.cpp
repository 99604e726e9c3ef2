// Device-name validation on arbitrary bytes, against a plain reading of its
// rules: the first rule a name breaks is the code raised, a valid name
// leaves the status alone, the payload stays one well-formed object, and an
// earlier error is never replaced.
//
// Input: a flag byte (bit 0: inner spaces allowed), a maximum length byte,
// then the name (up to its first NUL).
#include <qvcheckname/checkName.h>

#include <qverr/json.h>
#include <qverr/status.h>
#include <qvkzl/errors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool forbidden(unsigned char c) {
    if (c >= 0x80) return false;
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
             c == '_');
}

std::int32_t expectedCode(const std::string& name, bool allowInnerSpaces, std::size_t maxLength) {
    if (name.empty()) return static_cast<std::int32_t>(qvkzl::kErrorEmptyString);
    for (const char c : name) {
        if (forbidden(static_cast<unsigned char>(c))) return static_cast<std::int32_t>(qvkzl::kErrorInvalidCharInString);
    }
    if (allowInnerSpaces) {
        if (name.front() == ' ') return static_cast<std::int32_t>(qvkzl::kErrorLeadingSpaceInString);
        if (name.back() == ' ') return static_cast<std::int32_t>(qvkzl::kErrorTrailingSpaceInString);
    } else if (name.find(' ') != std::string::npos) {
        return static_cast<std::int32_t>(qvkzl::kErrorInvalidCharInString);
    }
    if (name.front() == '_') return static_cast<std::int32_t>(qvkzl::kErrorLeadingUnderscoreInString);
    if (name.size() > maxLength) return static_cast<std::int32_t>(qvkzl::kErrorNameTooLong);
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool allowInnerSpaces = (data[0] & 1) != 0;
    const std::size_t maxLength = data[1] == 0xFF ? qvcheckname::kDefaultMaxLength : data[1];
    // The name in a block of its own exact size, so that any overread shows.
    const std::size_t length = strnlen(reinterpret_cast<const char*>(data + 2), size - 2);
    char* text = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(text, data + 2, length);
    text[length] = '\0';

    qverr::Status status;
    qvcheckname::checkName(text, allowInnerSpaces, maxLength, status);
    const std::int32_t expected = expectedCode(std::string(text, length), allowInnerSpaces, maxLength);
    check(status.code == expected);
    if (status.code != 0) check(qverr::json::containerEnd(status.payload()) != nullptr);

    // An error already held stays, payload and all.
    qverr::Status earlier;
    earlier.setCode(-52005);
    const std::string before = earlier.payload();
    qvcheckname::checkName(text, allowInnerSpaces, maxLength, earlier);
    check(earlier.code == -52005 && before == earlier.payload());
    std::free(text);
    return 0;
}
