/*
 * Keeps a circular, doubly linked list of translator registrations rooted at a file-local
 * sentinel, and supplies the built-in default translator, which registers itself under
 * kDefaultXlatorName. Each Registration links itself in at the front when constructed and unlinks
 * itself when destroyed, so find walks from newest to oldest and a newer registration of the same
 * name hides an older one while it lives. The default translator is one static Xlator whose static
 * hook resolves the explanation root and passes it to defaultStaticLookup. allocateText is a
 * realloc-based allocate function for callers that have none of their own.
 */
#include <qvxlator/explanations.h>
#include <qvxlator/xlator.h>

#include <qvapal/status.h>

#include "payload.h"

#include <cstdlib>
#include <cstring>

namespace qvxlator {

namespace {

constexpr char kSourceFile[] = "qvxlator/registry";

// The sentinel of the registration list; constant-initialised, so it is
// ready before any registration's constructor runs.
detail::RegistrationLink head = {&head, &head};

// Requests length + 1 bytes with a null previous block so the terminating NUL is copied too, e.g.
// "abc" takes 4 bytes; on failure it returns null and leaves whatever allocate put in status.
char* copyOut(const qvhtl::BasicString& text, AllocateFunction allocate, void* context, qverr::Status* status) {
    char* block = static_cast<char*>(allocate(nullptr, text.length() + 1, context, status));
    if (block != nullptr) std::memcpy(block, text.c_str(), text.length() + 1);
    return block;
}

// The default translator lives in static storage, so releasing it must free nothing.
void destroyNothing(Xlator*) {}

char* defaultGetStaticDesc(Xlator*, std::int32_t code, std::uint32_t language, AllocateFunction allocate,
                           void* context, qverr::Status* status) {
    // A null status is replaced by a local one so the checks below always have an object; errors
    // recorded there are then dropped.
    qverr::Status local;
    qverr::Status& s = status != nullptr ? *status : local;
    if (s.isError()) return nullptr;
    qvhtl::BasicString root;
    explanationRoot(root, s);
    if (s.isError()) return nullptr;
    return defaultStaticLookup(root.c_str(), code, language, allocate, context, &s);
}

// No dynamic hook, so Session::getDynamicDesc reports resourceNotFound for this translator; every
// session gets this same object from createDefaultXlator.
Xlator defaultXlator = {0, &destroyNothing, &defaultGetStaticDesc, nullptr};

Xlator* createDefaultXlator(const char*, const char*, qverr::Status* status) {
    if (status != nullptr && status->isError()) return nullptr;
    return &defaultXlator;
}

const Registration defaultRegistration(kDefaultXlatorName, "{}", &createDefaultXlator);

}  // namespace

// Inserts this node between the sentinel and the old first node, so the newest registration is
// always first.
Registration::Registration(const char* name, const char* parameters, CreateXlatorFunction create) noexcept
    : RegistrationLink{head.next, &head}, name_(name), parameters_(parameters), create_(create) {
    head.next->prev = this;
    head.next = this;
}

Registration::~Registration() {
    // A self-linked node is the unlinked state; the reset at the end restores it.
    if (next == this) return;  // not linked
    prev->next = next;
    next->prev = prev;
    next = this;
    prev = this;
}

// A null name is matched as "", entries with a null name never match, and the first match is the
// most recently constructed one.
const Registration* Registration::find(const char* name) noexcept {
    if (name == nullptr) name = "";
    for (detail::RegistrationLink* link = head.next; link != &head; link = link->next) {
        const Registration* registration = static_cast<const Registration*>(link);
        if (registration->name_ != nullptr && std::strcmp(registration->name_, name) == 0) return registration;
    }
    return nullptr;
}

void* allocateText(void* previous, std::size_t size, void*, qverr::Status* status) {
    // Size 0 frees previous and returns null without touching status; a status that has already
    // failed returns null and leaves previous allocated.
    if (size == 0) {
        std::free(previous);
        return nullptr;
    }
    if (status == nullptr) return std::realloc(previous, size);
    if (status->isError()) return nullptr;
    void* block = std::realloc(previous, size);
    // The debug payload is written only when setCodeAt reports that it took the code; previous is
    // left as realloc leaves it.
    if (block == nullptr && status->setCodeAt(qvapalerr_memoryFull, *QVXLATOR_SITE("qvapalerr_memoryFull"))) {
        detail::PayloadWriter(*status).beginObject("qvxlator_debug").string("debug", "realloc failed").endObject();
    }
    return block;
}

char* defaultStaticLookup(const char* root, std::int32_t code, std::uint32_t language, AllocateFunction allocate,
                          void* context, qverr::Status* status) {
    qverr::Status local;
    qverr::Status& s = status != nullptr ? *status : local;
    if (s.isError() || allocate == nullptr) return nullptr;
    // Only the low 8 bits pick the language, e.g. 0x301 gives 1; bits 8 to 11 only appear as "ade"
    // in the not-found payload.
    const std::int32_t wanted = static_cast<std::int32_t>(language & 0xFFu);
    qvhtl::BasicString text;
    // 0 already means English, so the first attempt would repeat the second.
    if (wanted != 0) {
        // Whatever goes wrong in another language, English is tried next.
        qverr::Status attempt;
        findExplanation(root, code, wanted, text, attempt);
        if (!attempt.isError() && !text.empty()) return copyOut(text, allocate, context, &s);
    }
    qverr::Status english;
    findExplanation(root, code, 0, text, english);
    // Only an English failure reaches the caller, and it comes without the requested-language
    // attempt's errors.
    if (english.isError()) {
        s.merge(english);
        return nullptr;
    }
    if (!text.empty()) return copyOut(text, allocate, context, &s);
    // Both searches succeeded but found no text; "lang" is 0 because English was searched last.
    if (s.setCodeAt(qvapalerr_resourceNotFound, *QVXLATOR_SITE("qvapalerr_resourceNotFound"))) {
        detail::PayloadWriter(s)
            .beginObject("qvxlator_debug")
            .string("qvxlator_defaultTranslator", "couldn't find description for code")
            .int32("code", code)
            .int32("lang", 0)
            .int32("ade", static_cast<std::int32_t>((language >> 8) & 0xFu))
            .endObject();
    }
    return nullptr;
}

}  // namespace qvxlator
