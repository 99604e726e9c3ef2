// Helpers shared by the translator tests: payload member readers and a
// local translator whose calls are counted.
#ifndef QVXLATOR_TESTS_TEST_SUPPORT_H
#define QVXLATOR_TESTS_TEST_SUPPORT_H

#include <qverr/json.h>
#include <qverr/status.h>
#include <qvxlator/xlator.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A member of an object member of the payload: its decoded string value, its
// integer value as decimal text, or "<absent>".
inline std::string memberOf(const char* payload, const char* object, const char* key) {
    const char* container = object != nullptr ? qverr::json::findMember(payload, object) : payload;
    const char* value = qverr::json::findMember(container, key);
    if (value == nullptr) return "<absent>";
    std::uint64_t length = 0;
    const char* raw = qverr::json::getString(value, nullptr, &length);
    if (raw != nullptr) {
        std::string decoded(length + 1, '\0');
        char* end = qverr::json::unescapeString(raw, length, &decoded[0]);
        if (end == nullptr) return "<undecodable>";
        decoded.resize(static_cast<std::size_t>(end - &decoded[0]));
        return decoded;
    }
    return std::to_string(qverr::json::getInt32(value, -999));
}

inline std::string memberOf(const qverr::Status& status, const char* object, const char* key) {
    return memberOf(status.payload(), object, key);
}

// Takes a translator text and releases it.
inline std::string take(char* text) {
    std::string result = text != nullptr ? text : "<null>";
    qvxlator::allocateText(text, 0, nullptr, nullptr);
    return result;
}

// A local translator: its static description is "<name>:<code>:<language>",
// its dynamic description (when enabled) returns `dynamicResult` and records
// the payload and format it was given. Every creation and destruction is
// logged in `events`.
struct FakeXlator {
    qvxlator::Xlator record;
    std::string name;
    std::vector<std::string>* events;
    std::string dynamicResult;
    std::string lastPayload;
    std::string lastFormat;
};

inline char* fakeStatic(qvxlator::Xlator* xlator, std::int32_t code, std::uint32_t language,
                        qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    const FakeXlator* fake = reinterpret_cast<FakeXlator*>(xlator);
    const std::string text = fake->name + ":" + std::to_string(code) + ":" + std::to_string(language);
    char* block = static_cast<char*>(allocate(nullptr, text.size() + 1, context, status));
    if (block != nullptr) std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

inline char* fakeDynamic(qvxlator::Xlator* xlator, const char* payload, std::uint32_t, const char* format,
                         qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    FakeXlator* fake = reinterpret_cast<FakeXlator*>(xlator);
    fake->lastPayload = payload != nullptr ? payload : "<null>";
    fake->lastFormat = format != nullptr ? format : "<null>";
    char* block = static_cast<char*>(allocate(nullptr, fake->dynamicResult.size() + 1, context, status));
    if (block != nullptr) std::memcpy(block, fake->dynamicResult.c_str(), fake->dynamicResult.size() + 1);
    return block;
}

inline void fakeDestroy(qvxlator::Xlator* xlator) {
    FakeXlator* fake = reinterpret_cast<FakeXlator*>(xlator);
    fake->events->push_back("destroy:" + fake->name);
    delete fake;
}


// While it lives, the default translator reads the shipped test share
// directory instead of the installation's: a registration of the same name
// over the same lookup.
class FixtureDefaultTranslator {
public:
    explicit FixtureDefaultTranslator(const char* root) : registration_(qvxlator::kDefaultXlatorName, "{}", &create) {
        rootPath() = root;
    }

private:
    static std::string& rootPath() {
        static std::string path;
        return path;
    }
    static char* lookup(qvxlator::Xlator*, std::int32_t code, std::uint32_t language,
                        qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
        return qvxlator::defaultStaticLookup(rootPath().c_str(), code, language, allocate, context, status);
    }
    static qvxlator::Xlator* create(const char*, const char*, qverr::Status* status) {
        static qvxlator::Xlator xlator = {0, [](qvxlator::Xlator*) {}, &lookup, nullptr};
        return status->isError() ? nullptr : &xlator;
    }
    qvxlator::Registration registration_;
};

#endif
