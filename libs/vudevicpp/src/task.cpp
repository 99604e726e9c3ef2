#include <cxxabi.h>
#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/task.h>

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace vudevicpp {
namespace {

// Level of the line an abandoned task leaves: shown at the default threshold.
constexpr std::int32_t kAbandonedTaskLevel = QVSDBG_LEVEL_INFO;

// Describes the exception being handled. Called only inside a handler.
void logAbandonedTask() noexcept {
    try {
        throw;
    } catch (const qverr::ExceptionBase& exception) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        const std::int32_t code = exception.code();
        const char* const verdict = code < 0 ? "FAIL" : code > 0 ? "WARN" : "PASS";
        const char* const payload = exception.status().text ? exception.status().text : "null";
        qvsdbg_printMessage(kAbandonedTaskLevel, &site, "Caught qverr exception: %s(%i,%s)", verdict, code,
                            payload);
    } catch (const std::exception& exception) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        // Demangling allocates: only for a line that will be printed.
        if (qvsdbg_settings()->threshold > kAbandonedTaskLevel) return;
        int demangleStatus = 0;
        char* const demangled = abi::__cxa_demangle(typeid(exception).name(), nullptr, nullptr, &demangleStatus);
        qvsdbg_printMessage(kAbandonedTaskLevel, &site,
                            "Caught exception of type <%s> with what() returning \"%s\"",
                            demangled ? demangled : "std::exception", exception.what());
        std::free(demangled);
    } catch (...) {
        static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
        qvsdbg_printMessage(kAbandonedTaskLevel, &site, "Caught exception of unknown type.");
    }
}

}  // namespace

Task::~Task() = default;

void Task::execute() noexcept {
    try {
        run();
    } catch (...) {
        logAbandonedTask();
    }
}

}  // namespace vudevicpp
