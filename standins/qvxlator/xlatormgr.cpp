// Stand-in for the translator-manager library "libqvxlator.so.1".
//
// It knows two translators:
//   "kzlator_qvOrvelVudEVIExpert"  static descriptions of a few product codes
//                                  in English and French, and "json1" dynamic
//                                  descriptions of the payload's message
//                                  parameters ("translator_info.ordered_data")
//                                  with the raise site as debug items;
//   "kzlator_standin_static"       the same static descriptions, no dynamic
//                                  description function.
// Any other name fails with -52006.
//
// Test hooks (not part of the real library's interface):
//   QVXLATOR_STANDIN_FAIL_SESSION  when set, qvxlatormgr_createSession fails
//                                  with -52024;
//   qvxlatormgr_standin_events     copies the log of calls ("createSession",
//                                  "createXlator:<name>", "destroyXlator:<name>",
//                                  "destroySession", one per line);
//   qvxlatormgr_standin_reset      empties that log.
#include <qvxlator/xlator.h>

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qverr/status.h>

#include <cjson/cJSON.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#define QVXLATORMGR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Translators created under this name get both the static and the "json1" dynamic description
// functions.
constexpr char kProductXlator[] = "kzlator_qvOrvelVudEVIExpert";
// Translators created under this name get only the static description function, and their dynamic
// slot is left null.
constexpr char kStaticOnlyXlator[] = "kzlator_standin_static";

// Guards the call log, which every exported entry point appends to and the two hook functions read
// or clear, so calls from several threads do not interleave inside a line.
std::mutex eventsMutex;
std::string events;

void logEvent(const std::string& event) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events += event;
    events += '\n';
}

// Records code on status against the source site whose errorConstant equals constant, then writes
// a "kzlator_debug" object holding message and, when detailKey is non-null, one extra string
// member.
void raise(qverr::Status* status, std::int32_t code, const char* constant, const char* message,
           const char* detailKey, const char* detail) {
    static const qverr::SourceLocation sites[] = {
        {"standins/qvxlator", 60, qvapal::kComponentName, "qvapalerr_resourceNotFound"},
        {"standins/qvxlator", 61, qvapal::kComponentName, "qvapalerr_invalidParameter"},
        {"standins/qvxlator", 62, qvapal::kComponentName, "qvapalerr_ioError"},
    };
    // An unmatched constant falls back to the first site, so a site is always available for
    // setCodeAt.
    const qverr::SourceLocation* site = &sites[0];
    for (const qverr::SourceLocation& s : sites) {
        if (std::strcmp(s.errorConstant, constant) == 0) site = &s;
    }
    // A null status or a false result from setCodeAt stops here, before any payload is written.
    if (status == nullptr || !status->setCodeAt(code, *site)) return;
    const qverr::json::Grower grower = status->grower();
    char* cursor = status->payloadCursor(2);
    cursor = qverr::json::beginObject(cursor, "kzlator_debug", grower);
    cursor = qverr::json::addString(cursor, "debug", message, grower);
    if (detailKey != nullptr) cursor = qverr::json::addString(cursor, detailKey, detail, grower);
    qverr::json::endObject(cursor);
}

struct Description {
    std::uint32_t code;
    const char* english;
    const char* french;
};

// Looked up by getStaticDesc, which casts each code to signed 32 bits before comparing it with the
// caller's code.
const Description kDescriptions[] = {
    {0xBFFA917Au, "The alias is already assigned to another device.",
     "L'alias est déjà attribué à un autre périphérique."},
    {0xBFFA9172u, "The alias is longer than allowed.", "L'alias est plus long que permis."},
    {0xBFFA917Fu, "No device with this token is configured.", "Aucun périphérique n'est configuré avec ce jeton."},
};

// Labels of the usage names; the name itself for any other.
struct Label {
    const char* usage;
    const char* english;
    const char* french;
};

const Label kLabels[] = {
    {"kUsageTypeToken", "Device token", "Jeton du périphérique"},
    {"kUsageTypeDuplicateAlias", "Alias in use", "Alias déjà utilisé"},
    {"kUsageTypeFilePath", "File", "Fichier"},
    {"kUsageTypeInvalidString", "Invalid text", "Texte invalide"},
    {"kUsageTypeMaxLength", "Maximum length", "Longueur maximale"},
};

// Only the low byte selects the language: 0x0101 and 0x01 give French, while 0x0100 and 0x02 give
// English.
bool french(std::uint32_t language) { return (language & 0xFFu) == 1; }

// Copies text and its terminator into a block from the caller's allocate function. If allocate
// returns null, this returns null without raising anything itself.
char* copyOut(const char* text, qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    const std::size_t length = std::strlen(text);
    char* block = static_cast<char*>(allocate(nullptr, length + 1, context, status));
    if (block != nullptr) std::memcpy(block, text, length + 1);
    return block;
}

// The casts in destroyXlator and qvxlatormgr_destroyXlator turn the record pointer back into this
// struct, so they rely on record sitting at its start.
struct StandinXlator {
    qvxlator::Xlator record;  // first: the caller sees only this
    std::string name;
};

void destroyXlator(qvxlator::Xlator* xlator) { delete reinterpret_cast<StandinXlator*>(xlator); }

char* getStaticDesc(qvxlator::Xlator*, std::int32_t code, std::uint32_t language, qvxlator::AllocateFunction allocate,
                    void* context, qverr::Status* status) {
    // Like every entry point here, this does nothing when the status already holds an error.
    if (status != nullptr && status->isError()) return nullptr;
    for (const Description& d : kDescriptions) {
        if (static_cast<std::int32_t>(d.code) == code) {
            return copyOut(french(language) ? d.french : d.english, allocate, context, status);
        }
    }
    // Sixteen bytes hold any 32-bit value in decimal, for example "-52006". The text goes into the
    // error's "code" detail.
    char number[16];
    std::snprintf(number, sizeof number, "%d", static_cast<int>(code));
    raise(status, qvapalerr_resourceNotFound, "qvapalerr_resourceNotFound", "no description for code", "code", number);
    return nullptr;
}

// {"key": key, "value": value}; a null key is left out, an elaboration item
// gets "type" "elaboration".
cJSON* item(const char* type, const char* key, const char* value) {
    cJSON* object = cJSON_CreateObject();
    if (object == nullptr) return nullptr;
    if (type != nullptr) cJSON_AddItemToObject(object, "type", cJSON_CreateString(type));
    if (key != nullptr) cJSON_AddItemToObject(object, "key", cJSON_CreateString(key));
    cJSON_AddItemToObject(object, "value", cJSON_CreateString(value));
    return object;
}

std::string valueText(const cJSON* value) {
    if (cJSON_IsString(value)) return value->valuestring;
    if (cJSON_IsNumber(value)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.0f", value->valuedouble);
        return buffer;
    }
    return "";
}

char* getDynamicDesc(qvxlator::Xlator*, const char* payload, std::uint32_t language, const char* format,
                     qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    if (status != nullptr && status->isError()) return nullptr;
    // A null format is reported with an empty "format" detail.
    if (format == nullptr || std::strcmp(format, "json1") != 0) {
        raise(status, qvapalerr_invalidParameter, "qvapalerr_invalidParameter", "unknown output format", "format",
              format != nullptr ? format : "");
        return nullptr;
    }
    // A null payload is parsed as an empty string, which fails and is reported as non-JSON.
    cJSON* document = cJSON_Parse(payload != nullptr ? payload : "");
    if (document == nullptr) {
        raise(status, qvapalerr_invalidParameter, "qvapalerr_invalidParameter", "payload is not JSON", nullptr, nullptr);
        return nullptr;
    }
    cJSON* result = cJSON_CreateObject();
    cJSON* dynamic = cJSON_CreateArray();
    cJSON* debug = cJSON_CreateArray();
    cJSON_AddItemToObject(result, "dynamic", dynamic);
    cJSON_AddItemToObject(result, "debug", debug);

    // cJSON lookups on a missing object return null, and iterating a null array does nothing, so a
    // payload without translator_info.ordered_data yields an empty "dynamic" array.
    const cJSON* info = cJSON_GetObjectItemCaseSensitive(document, "translator_info");
    const cJSON* ordered = cJSON_GetObjectItemCaseSensitive(info, "ordered_data");
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, ordered) {
        const cJSON* type = cJSON_GetObjectItemCaseSensitive(element, "type");
        const cJSON* usage = cJSON_GetObjectItemCaseSensitive(element, "usage");
        // Elements lacking a string type or usage are skipped without an error.
        if (!cJSON_IsString(type) || !cJSON_IsString(usage)) continue;
        // An elaboration element contributes its usage text as the value, with no key and no label
        // lookup.
        if (std::strcmp(type->valuestring, "elaboration") == 0) {
            cJSON_AddItemToArray(dynamic, item("elaboration", nullptr, usage->valuestring));
            continue;
        }
        // An English lookup turns {"type":"param","usage":"kUsageTypeMaxLength","value":64} into
        // {"key":"Maximum length","value":"64"}. An unlisted usage keeps its own name as the key.
        const char* label = usage->valuestring;
        for (const Label& l : kLabels) {
            if (std::strcmp(l.usage, usage->valuestring) == 0) label = french(language) ? l.french : l.english;
        }
        const std::string value = valueText(cJSON_GetObjectItemCaseSensitive(element, "value"));
        cJSON_AddItemToArray(dynamic, item(nullptr, label, value.c_str()));
    }
    // Top-level raise-site members become debug items in this fixed order, and any member that is
    // absent is skipped.
    for (const char* key : {"error_constant", "file", "line"}) {
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(document, key);
        if (member != nullptr) cJSON_AddItemToArray(debug, item(nullptr, key, valueText(member).c_str()));
    }
    // Both cJSON trees are freed before the check below, since the printed text is a separate
    // string.
    char* printed = cJSON_PrintUnformatted(result);
    cJSON_Delete(result);
    cJSON_Delete(document);
    if (printed == nullptr) {
        raise(status, qvapalerr_invalidParameter, "qvapalerr_invalidParameter", "could not print", nullptr, nullptr);
        return nullptr;
    }
    // The text is re-copied through the caller's allocator so the caller frees it their way, and
    // cJSON's buffer is released with cJSON's own free.
    char* text = copyOut(printed, allocate, context, status);
    cJSON_free(printed);
    return text;
}

struct ManagerSession {
    int unused = 0;
};

}  // namespace

// The call is logged before the status check, so calls on an already failed status still show in
// the log.
QVXLATORMGR_EXPORT void* qvxlatormgr_createSession(qverr::Status* status) {
    logEvent("createSession");
    if (status != nullptr && status->isError()) return nullptr;
    // Only the variable's presence matters; any value, including an empty one, makes the session
    // fail.
    if (std::getenv("QVXLATOR_STANDIN_FAIL_SESSION") != nullptr) {
        raise(status, qvapalerr_ioError, "qvapalerr_ioError", "session refused", nullptr, nullptr);
        return nullptr;
    }
    return new (std::nothrow) ManagerSession;
}

QVXLATORMGR_EXPORT void qvxlatormgr_destroySession(void* session) {
    logEvent("destroySession");
    delete static_cast<ManagerSession*>(session);
}

// The session and the trailing int are ignored. The name must match one of the two translator
// names exactly, and a null name is logged as "createXlator:" and reported as unknown.
QVXLATORMGR_EXPORT qvxlator::Xlator* qvxlatormgr_createXlator(void*, const char* name, qverr::Status* status, int) {
    logEvent(std::string("createXlator:") + (name != nullptr ? name : ""));
    if (status != nullptr && status->isError()) return nullptr;
    const bool product = name != nullptr && std::strcmp(name, kProductXlator) == 0;
    const bool staticOnly = name != nullptr && std::strcmp(name, kStaticOnlyXlator) == 0;
    if (!product && !staticOnly) {
        raise(status, qvapalerr_resourceNotFound, "qvapalerr_resourceNotFound", "unknown translator", "name",
              name != nullptr ? name : "");
        return nullptr;
    }
    StandinXlator* xlator = new (std::nothrow) StandinXlator;
    // An allocation failure returns null without recording an error.
    if (xlator == nullptr) return nullptr;
    xlator->record = {1, &destroyXlator, &getStaticDesc, product ? &getDynamicDesc : nullptr};
    xlator->name = name;
    return &xlator->record;
}

QVXLATORMGR_EXPORT void qvxlatormgr_destroyXlator(void*, qvxlator::Xlator* xlator) {
    if (xlator == nullptr) return;
    // The name is read for the log before destroy deletes the struct that holds it.
    logEvent("destroyXlator:" + reinterpret_cast<StandinXlator*>(xlator)->name);
    xlator->destroy(xlator);
}

// Copies at most size - 1 bytes plus a terminator and always returns the full log length. For
// example, with a 20-byte log and size 8, seven bytes are copied and 20 is returned, so a call
// with size 0 can size the buffer first.
QVXLATORMGR_EXPORT std::size_t qvxlatormgr_standin_events(char* buffer, std::size_t size) {
    std::lock_guard<std::mutex> lock(eventsMutex);
    if (buffer != nullptr && size != 0) {
        const std::size_t n = events.size() < size - 1 ? events.size() : size - 1;
        std::memcpy(buffer, events.data(), n);
        buffer[n] = '\0';
    }
    return events.size();
}

// Clears the log under the same lock, so a concurrent append lands either before or after the
// clear.
QVXLATORMGR_EXPORT void qvxlatormgr_standin_reset() {
    std::lock_guard<std::mutex> lock(eventsMutex);
    events.clear();
}
