// Language indexes and translation flags passed through every translator
// call.
#ifndef QVHTL_LANGUAGES_H
#define QVHTL_LANGUAGES_H

#include <cstdint>

namespace qvhtl {

// Language index (signed 32-bit). Translators read only its low 8 bits; the
// bits above are passed along untouched.
enum Language : std::int32_t {
    kLanguageEnglish = 0,
    kLanguageFrench = 1,
    kLanguageGerman = 2,
    kLanguageJapanese = 3,
    kLanguageKorean = 4,
    kLanguageChineseSimplified = 5,
};
constexpr std::int32_t kLanguageCount = 6;

// Translation flags (a bit set, unsigned 32-bit).
enum TranslationFlag : std::uint32_t {
    kTranslateStatic = 1,   // static description of the code
    kTranslateDynamic = 2,  // message parameters, as the payload's translator formats them
    kTranslateDebug = 4,    // debug items of the payload's translator
    kTranslateNested = 8,   // nested errors of the payload
};

// Name of the explanation-file directory of a language, or null for an
// index outside 0 to 5.
constexpr const char* languageDirectoryName(std::int32_t language) noexcept {
    switch (language) {
    case kLanguageEnglish: return "English";
    case kLanguageFrench: return "French";
    case kLanguageGerman: return "German";
    case kLanguageJapanese: return "Japanese";
    case kLanguageKorean: return "Korean";
    case kLanguageChineseSimplified: return "ChineseS";
    default: return nullptr;
    }
}

}  // namespace qvhtl

#endif
