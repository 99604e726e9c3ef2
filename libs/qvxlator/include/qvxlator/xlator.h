// Translators: the records that turn status codes and payloads into text,
// the allocation callback their texts are made with, and the in-process
// registry in which translators are looked up by name before the
// translator-manager library is asked.
#ifndef QVXLATOR_XLATOR_H
#define QVXLATOR_XLATOR_H

#include <qverr/status.h>

#include <cstddef>
#include <cstdint>

namespace qvxlator {

// Allocation callback handed to translators: (previous block or null, size,
// context, status) -> block. Size 0 releases `previous` and returns null.
using AllocateFunction = void* (*)(void* previous, std::size_t size, void* context, qverr::Status* status);

// The system's allocation callback: size 0 frees the block; without a status
// it reallocates; with a status that already holds an error it returns null;
// a failed reallocation raises -52000 with "qvxlator_debug" {"debug":
// "realloc failed"} and returns null (the previous block stays valid).
void* allocateText(void* previous, std::size_t size, void* context, qverr::Status* status);

// A translator: a table of functions in this slot order. Implementations
// put it first in their own structure. The two description functions are
// optional (null when not supported); texts they return are allocated with
// the given callback and released by the caller through it with size 0.
struct Xlator {
    std::uintptr_t reserved;  // 0 for the built-in default translator
    void (*destroy)(Xlator* xlator);
    // Static description of a code: a NUL-terminated text, or null.
    char* (*getStaticDesc)(Xlator* xlator, std::int32_t code, std::uint32_t language, AllocateFunction allocate,
                           void* context, qverr::Status* status);
    // The payload's message parameters rendered in the named format (this
    // system asks for "json1"): a JSON text, or null.
    char* (*getDynamicDesc)(Xlator* xlator, const char* payload, std::uint32_t language, const char* format,
                            AllocateFunction allocate, void* context, qverr::Status* status);
};

// Creates the translator of a registration: (name, the registration's
// parameters, status) -> translator or null.
using CreateXlatorFunction = Xlator* (*)(const char* name, const char* parameters, qverr::Status* status);

// Name of the built-in default translator, which describes codes from the
// explanation files and handles payloads that name no translator.
constexpr char kDefaultXlatorName[] = "qvxlator_default";

namespace detail {
struct RegistrationLink {
    RegistrationLink* next;
    RegistrationLink* prev;
};
}  // namespace detail

// One translator registered inside the process. A registration is linked at
// the front of the process-wide list while it lives, so a later one hides an
// earlier one of the same name; the built-in default translator is
// registered at load time. The list is read by sessions without a lock:
// create and destroy registrations only while no session is in use (at load
// and exit time, or in single-threaded set-up code).
class Registration : private detail::RegistrationLink {
public:
    // The texts must outlive the registration.
    Registration(const char* name, const char* parameters, CreateXlatorFunction create) noexcept;
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    const char* name() const noexcept { return name_; }
    const char* parameters() const noexcept { return parameters_; }
    CreateXlatorFunction create() const noexcept { return create_; }

    // The first registration named `name` (compared as bytes), or null.
    static const Registration* find(const char* name) noexcept;

private:
    const char* name_;
    const char* parameters_;
    CreateXlatorFunction create_;
};

// The default translator's static lookup over an explicit explanation root:
// the language given by the low 8 bits of `language`, then English. Found:
// the text allocated with `allocate`. Not found in English: -52006 with
// "qvxlator_debug" {"qvxlator_defaultTranslator": "couldn't find description
// for code", "code": C, "lang": 0, "ade": bits 8 to 11 of `language`}. A
// failure of the English search itself is passed on; failures in another
// language only lead to the English retry. The built-in default translator
// calls it with explanationRoot().
char* defaultStaticLookup(const char* root, std::int32_t code, std::uint32_t language, AllocateFunction allocate,
                          void* context, qverr::Status* status);

}  // namespace qvxlator

#endif
