// Validation of user-chosen names such as device aliases.
//
// Rules, tested in order; the first one broken is raised into the status
// (with translator message parameters) and the check ends:
//   1. the text is present            kErrorNULLPtr
//   2. the text is not empty          kErrorEmptyString
//   3. no forbidden byte: any ASCII byte but letters, digits, space, '-'
//      and '_' (bytes from 0x80 pass, so UTF-8 letters of any script do)
//                                     kErrorInvalidCharInString
//   4. spaces: with allowInnerSpaces, none first or last
//      (kErrorLeadingSpaceInString, kErrorTrailingSpaceInString);
//      without, none at all (kErrorInvalidCharInString)
//   5. no leading '_'                 kErrorLeadingUnderscoreInString
//   6. at most maxLength bytes        kErrorNameTooLong
// A status that already holds an error is left as it is.
#ifndef QVCHECKNAME_CHECKNAME_H
#define QVCHECKNAME_CHECKNAME_H

#include <qverr/status.h>

#include <cstddef>

namespace qvcheckname {

constexpr std::size_t kDefaultMaxLength = 254;

void checkName(const char* text, bool allowInnerSpaces, std::size_t maxLength, qverr::Status& status) noexcept;

inline void checkNameDefault(const char* text, bool allowInnerSpaces, qverr::Status& status) noexcept {
    checkName(text, allowInnerSpaces, kDefaultMaxLength, status);
}

}  // namespace qvcheckname

#endif
