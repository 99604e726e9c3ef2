// Renders failed statuses whose payload and translator answer come from the
// input: the raw-text rendering, the retrying status description, the
// "json1" item formatter and the description in a session of its own.
//
// Input: code (4 bytes, little-endian), flags (4 bytes), language (1 byte),
// then the payload up to the first NUL and, after it, what the translator
// "fuzz_xlator" answers as its dynamic description.
//
// Checked: nothing crashes, leaks or throws but qverr::Exception; failures
// are errors; the rendered text never starts or ends with a line end; a
// malformed item array appends nothing and reports -52005.
#include <qvxlator/json1.h>
#include <qvxlator/session.h>
#include <qvxlator/statusDescription.h>
#include <qvxlator/xlator.h>

#include <qverr/exception.h>
#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <support/FuzzScratch.h>

#include "test_support.h"

namespace {

using fuzzsupport::check;

std::string gDynamic;

char* copyText(const std::string& text, qvxlator::AllocateFunction allocate, void* context, qverr::Status* status) {
    char* block = static_cast<char*>(allocate(nullptr, text.size() + 1, context, status));
    if (block != nullptr) std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}
char* fuzzStatic(qvxlator::Xlator*, std::int32_t code, std::uint32_t, qvxlator::AllocateFunction allocate,
                 void* context, qverr::Status* status) {
    return copyText("Fuzz " + std::to_string(code), allocate, context, status);
}
char* fuzzDynamic(qvxlator::Xlator*, const char*, std::uint32_t, const char*, qvxlator::AllocateFunction allocate,
                  void* context, qverr::Status* status) {
    return copyText(gDynamic, allocate, context, status);
}
qvxlator::Xlator gXlator = {0, [](qvxlator::Xlator*) {}, &fuzzStatic, &fuzzDynamic};
qvxlator::Xlator* createFuzzXlator(const char*, const char*, qverr::Status*) { return &gXlator; }

const qvxlator::json1::TypeFormat kTypes[] = {
    {"usage", {"<", ">", "[", "]=", "(", ")", "'", "'", ","}},
    {nullptr, {nullptr, "\n", nullptr, ": ", nullptr, nullptr, nullptr, nullptr, ", "}},
};

bool endsClean(const qvhtl::BasicString& text) {
    if (text.empty()) return true;
    const char first = *text.begin();
    const char last = *(text.end() - 1);
    return first != '\n' && first != '\r' && last != '\n' && last != '\r';
}

qvxlator::Session* gSession = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static const FixtureDefaultTranslator fixture(FUZZ_XLATOR_SHARE "/errors");
    static const qvxlator::Registration registration("fuzz_xlator", "{}", &createFuzzXlator);
    qverr::Status status;
    gSession = qvxlator::createSession(status);
    if (gSession == nullptr) std::abort();
    std::atexit([] { qvxlator::destroySession(gSession); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    std::int32_t code;
    std::uint32_t flags;
    std::memcpy(&code, data, 4);
    std::memcpy(&flags, data + 4, 4);
    const std::int32_t language = data[8];
    const char* rest = reinterpret_cast<const char*>(data + 9);
    const std::size_t restSize = size - 9;
    const std::size_t payloadSize = strnlen(rest, restSize);
    const std::string payload(rest, payloadSize);
    gDynamic.assign(payloadSize < restSize ? rest + payloadSize + 1 : "",
                    payloadSize < restSize ? strnlen(rest + payloadSize + 1, restSize - payloadSize - 1) : 0);

    qverr::Status status;
    status.setCode(code);
    if (!payload.empty()) status.setPayload(payload.c_str());

    qvhtl::BasicString raw;
    qverr::Status rawFailure;
    qvxlator::json1::translateErrStatusToRawText(gSession, status, language, flags, raw, rawFailure);
    check(rawFailure.code <= 0, "a rendering failure that is no error");
    check(endsClean(raw), "rendered text starts or ends with a line end");

    qvhtl::BasicString described;
    qverr::Status failure;
    qvkzl::translateStatus(gSession, status, language, flags, &qvxlator::json1::translateErrStatusToRawText,
                           described, failure);
    check(failure.code <= 0, "a description failure that is no error");
    if (code == 0) check(described.empty() && failure.code == 0, "a success was described");

    qvhtl::BasicString items;
    qverr::Status itemFailure;
    qvxlator::json1::formatDynamicReportItems(kTypes, gDynamic.c_str(), items, itemFailure);
    if (itemFailure.code != 0) {
        check(itemFailure.code == -52005 && items.empty(), "a malformed item array left text or another code");
    }

    std::string text;
    try {
        qvkzl::getStatusDescription(status, language, flags, text);
    } catch (const qverr::Exception&) {
    }
    return 0;
}
