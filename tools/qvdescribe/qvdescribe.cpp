// Prints the description of status codes in a chosen language, as the
// expert gives it to the host for a failed operation.
//
//   qvdescribe [--share-dir DIR] [--language N|NAME] [--flags N]
//              [--translator NAME] [--elaboration TEXT] [--usage NAME=VALUE]...
//              [--nested CODE]... CODE...
//
// --share-dir     read the explanation files under DIR/errors instead of the
//                 installation's share directory
// --language      0..5 or English, French, German, Japanese, Korean, ChineseS
// --flags         translation flags (default 11: static, dynamic, nested)
// --elaboration, --usage
//                 message parameters for the translator (--translator, by
//                 default the product's), as a raise site would attach them
// --nested        a nested error with that code, once per option
//
// Codes are decimal or 0x hexadecimal and taken as 32-bit. A code without a
// description is reported on standard error, and the exit status is then 1.
#include <qvxlator/statusDescription.h>
#include <qvxlator/xlator.h>

#include <qvapal/standardOutput.h>
#include <qvapal/status.h>
#include <qverr/exception.h>
#include <qverr/json.h>
#include <qverr/status.h>
#include <qvhtl/languages.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <strings.h>

namespace {

std::string explanationRoot;

char* lookupUnderShareDir(qvxlator::Xlator*, std::int32_t code, std::uint32_t language,
                          qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    return qvxlator::defaultStaticLookup(explanationRoot.c_str(), code, language, allocate, context, status);
}

void destroyNothing(qvxlator::Xlator*) {}

qvxlator::Xlator shareDirXlator = {0, &destroyNothing, &lookupUnderShareDir, nullptr};

qvxlator::Xlator* createShareDirXlator(const char*, const char*, qverr::Status* status) {
    return status != nullptr && status->isError() ? nullptr : &shareDirXlator;
}

bool parseCode(const char* text, std::int32_t& code) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > UINT32_MAX) return false;
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned long long>(value));
    std::memcpy(&code, &bits, sizeof code);
    return true;
}

bool parseLanguage(const char* text, std::int32_t& language) {
    for (std::int32_t i = 0; i < qvhtl::kLanguageCount; ++i) {
        if (strcasecmp(text, qvhtl::languageDirectoryName(i)) == 0) {
            language = i;
            return true;
        }
    }
    std::int32_t index = 0;
    if (!parseCode(text, index) || index < 0 || index >= qvhtl::kLanguageCount) return false;
    language = index;
    return true;
}

void usage(std::FILE* to) {
    std::fputs("usage: qvdescribe [--share-dir DIR] [--language N|NAME] [--flags N] [--translator NAME]\n"
               "                  [--elaboration TEXT] [--usage NAME=VALUE]... [--nested CODE]... CODE...\n"
               "  Prints the description of each status CODE (decimal or 0x hexadecimal) in\n"
               "  the chosen language (0..5 or English, French, German, Japanese, Korean,\n"
               "  ChineseS), from the explanation files under DIR/errors when given.\n",
               to);
}

// Names what is wrong on the command line; the exit status of a misuse.
int misuse(const std::string& what) {
    std::fprintf(stderr, "qvdescribe: %s\n", what.c_str());
    usage(stderr);
    return 2;
}

std::string quoted(const char* text) { return std::string("\"") + text + "\""; }

// A status raised as a raise site of the system would raise `code`.
void raise(qverr::Status& status, std::int32_t code) {
    static const qverr::SourceLocation named = {"qvdescribe", 1, qvapal::kComponentName, ""};
    qverr::SourceLocation site = named;
    const char* constant = qvkzl::errorConstantName(code);
    site.errorConstant = constant != nullptr ? constant : "statusin.code";
    status.setCodeAt(code, site);
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    std::int32_t language = qvhtl::kLanguageEnglish;
    std::uint32_t flags = qvhtl::kTranslateStatic | qvhtl::kTranslateDynamic | qvhtl::kTranslateNested;
    const char* translator = qvkzl::kTranslatorName;
    std::vector<const char*> elaborations;
    std::vector<std::pair<std::string, std::string>> usages;
    std::vector<std::int32_t> nested;
    std::vector<std::int32_t> codes;
    const char* shareDir = nullptr;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        const bool takesValue = arg == "--share-dir" || arg == "--language" || arg == "--flags" ||
                                arg == "--translator" || arg == "--elaboration" || arg == "--usage" ||
                                arg == "--nested";
        if (takesValue && i + 1 >= argc) return misuse(arg + " needs a value");
        if (arg == "--share-dir") {
            shareDir = argv[++i];
        } else if (arg == "--language") {
            if (!parseLanguage(argv[++i], language)) return misuse("not a language: " + quoted(argv[i]));
        } else if (arg == "--flags") {
            std::int32_t value = 0;
            if (!parseCode(argv[++i], value)) return misuse("--flags takes a 32-bit number, not " + quoted(argv[i]));
            flags = static_cast<std::uint32_t>(value);
        } else if (arg == "--translator") {
            translator = argv[++i];
        } else if (arg == "--elaboration") {
            elaborations.push_back(argv[++i]);
        } else if (arg == "--usage") {
            const std::string pair = argv[++i];
            const std::size_t equals = pair.find('=');
            if (equals == std::string::npos || equals == 0)
                return misuse("--usage takes NAME=VALUE, not " + quoted(argv[i]));
            usages.emplace_back(pair.substr(0, equals), pair.substr(equals + 1));
        } else if (arg == "--nested") {
            std::int32_t code = 0;
            if (!parseCode(argv[++i], code)) return misuse("not a 32-bit status code: " + quoted(argv[i]));
            nested.push_back(code);
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return misuse("unknown option " + arg);
        } else {
            std::int32_t code = 0;
            if (!parseCode(argv[i], code)) return misuse("not a 32-bit status code: " + quoted(argv[i]));
            codes.push_back(code);
        }
    }
    if (codes.empty()) return misuse("no status code given");

    // The default translator reads the chosen share directory: a
    // registration of the same name hides the built-in one.
    std::unique_ptr<qvxlator::Registration> override;
    if (shareDir != nullptr) {
        explanationRoot = std::string(shareDir) + "/errors";
        override = std::make_unique<qvxlator::Registration>(qvxlator::kDefaultXlatorName, "{}",
                                                            &createShareDirXlator);
    }

    int result = 0;
    for (std::int32_t code : codes) {
        qverr::Status status;
        raise(status, code);
        if (!elaborations.empty() || !usages.empty()) {
            qvkzl::OrderedDataBuilder builder(status, translator);
            for (const char* text : elaborations) builder.addElaboration(text);
            for (const auto& u : usages) builder.addStringUsage(u.first.c_str(), u.second.c_str());
        }
        if (!nested.empty()) {
            const qverr::json::Grower grower = status.grower();
            char* cursor = qverr::json::beginArray(status.payloadCursor(2), "nested_error", grower);
            for (std::int32_t inner : nested) {
                cursor = qverr::json::beginObject(cursor, nullptr, grower);
                cursor = qverr::json::endObject(qverr::json::addInt32(cursor, "code", inner, grower));
            }
            qverr::json::endArray(cursor);
        }
        char heading[64];
        std::snprintf(heading, sizeof heading, "%d (0x%08X, %s)", code, static_cast<unsigned>(code),
                      qvhtl::languageDirectoryName(language));
        try {
            std::string text;
            qvkzl::getStatusDescription(status, language, flags, text);
            std::printf("%s:\n%s\n\n", heading, text.c_str());
        } catch (const qverr::Exception& e) {
            // A failure, not a description: standard output keeps only
            // descriptions, in order with the failures where both go to one file.
            qvapal::flushStandardOutput();
            std::fprintf(stderr, "qvdescribe: no description of %s (status %d): %s\n", heading, e.code(), e.what());
            result = 1;
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    return qvapal::closeStandardOutput("qvdescribe", runCommandLine(argc, argv));
}
