#include <qvapal/trace.h>

#include <qvsdbg/qvsdbg.h>

#include <climits>
#include <cstring>

namespace qvapal {

constexpr const char tConsoleTraceDestination::kDescription[];

void tConsoleTraceDestination::print(const char* text) { qvsdbg_printf("%s", text != nullptr ? text : ""); }

void tConsoleTraceDestination::printCounted(const char* text, std::size_t count) {
    // The precision is an argument, so no format is ever built from data.
    const int precision = count > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    qvsdbg_printf("%.*s", precision, text != nullptr ? text : "");
}

void tConsoleTraceDestination::describe(char* buffer, std::size_t size, std::size_t* needed) {
    if (needed != nullptr) *needed = sizeof kDescription;
    if (buffer == nullptr || size == 0) return;
    const std::size_t n = size - 1 < sizeof kDescription - 1 ? size - 1 : sizeof kDescription - 1;
    std::memcpy(buffer, kDescription, n);
    buffer[n] = '\0';
}

tTrace::~tTrace() { enabled_ = false; }

namespace {
// Created at load in this order, destroyed in reverse at unload.
tConsoleTraceDestination gConsoleDestination;
tTrace gTrace(&gConsoleDestination);
}  // namespace

tTrace& globalTrace() noexcept { return gTrace; }

}  // namespace qvapal
