#include <cxxabi.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/pnpthread.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace qvapal {
namespace detail {
namespace {

constexpr std::int32_t kCallbackFailureLevel = QVSDBG_LEVEL_INFO;

}  // namespace

void logPnPCallbackException() noexcept {
    try {
        throw;
    } catch (const qverr::ExceptionBase& exception) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        const std::int32_t code = exception.code();
        const char* const verdict = code < 0 ? "FAIL" : code > 0 ? "WARN" : "PASS";
        const char* const payload = exception.status().text ? exception.status().text : "null";
        qvsdbg_printMessage(kCallbackFailureLevel, &site, "Caught qverr exception: %s(%i,%s)", verdict, code,
                            payload);
    } catch (const std::exception& exception) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        // Demangling allocates: only for a line that will be printed.
        if (qvsdbg_settings()->threshold > kCallbackFailureLevel) return;
        int demangleStatus = 0;
        char* const demangled =
            abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &demangleStatus);
        qvsdbg_printMessage(kCallbackFailureLevel, &site,
                            "Caught exception of type <%s> with what() returning \"%s\"",
                            demangled ? demangled : "std::exception", exception.what());
        std::free(demangled);
    } catch (...) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kCallbackFailureLevel, &site, "Caught exception of unknown type.");
    }
}

}  // namespace detail
}  // namespace qvapal
