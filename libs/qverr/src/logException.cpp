/*
 * Logs the exception currently being handled, so it must be called from inside a catch handler;
 * the bare rethrow is how it recovers the exception's type. qverr exceptions are reported with a
 * verdict, code and payload at the status site. Standard exceptions are reported with their
 * demangled dynamic type and what() text at the other site, and anything else as unknown.
 */
#include <cxxabi.h>
#include <qverr/exception.h>
#include <qverr/logException.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace qverr {

void logCurrentException(std::int32_t level, const qvsdbg_CallSite& site) noexcept {
    // Single-site form: every kind of exception is reported at the same call site.
    logCurrentException(level, site, site);
}

void logCurrentException(std::int32_t level, const qvsdbg_CallSite& statusSite,
                         const qvsdbg_CallSite& otherSite) noexcept {
    try {
        throw;
    } catch (const ExceptionBase& exception) {
        const std::int32_t code = exception.code();
        // The sign of the code picks the word, so -52006 prints FAIL, 52012 prints WARN and 0
        // prints PASS.
        const char* const verdict = code < 0 ? "FAIL" : code > 0 ? "WARN" : "PASS";
        const char* const payload = exception.status().payload();
        qvsdbg_printMessage(level, &statusSite, "Caught qverr exception: %s(%i,%s)", verdict, code,
                            payload[0] != '\0' ? payload : "null");
    } catch (const std::exception& exception) {
        // Demangling allocates: only for a line that will be printed.
        if (qvsdbg_settings()->threshold > level) return;
        int demangleStatus = 0;
        // __cxa_demangle returns a malloc'd string or null on failure. Null falls back to the
        // plain "std::exception" label, and std::free(nullptr) below does nothing.
        char* const demangled = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &demangleStatus);
        qvsdbg_printMessage(level, &otherSite, "Caught exception of type <%s> with what() returning \"%s\"",
                            demangled ? demangled : "std::exception", exception.what());
        std::free(demangled);
    } catch (...) {
        qvsdbg_printMessage(level, &otherSite, "Caught exception of unknown type.");
    }
}

}  // namespace qverr
