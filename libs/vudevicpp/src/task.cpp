#include <qverr/logException.h>
#include <qvsdbg/qvsdbg.h>
#include <vudevicpp/task.h>

#include <cstdint>

namespace vudevicpp {
namespace {

// Level of the line an abandoned task leaves: shown at the default threshold.
constexpr std::int32_t kAbandonedTaskLevel = QVSDBG_LEVEL_INFO;

// Describes the exception being handled. Called only inside a handler.
void logAbandonedTask() noexcept {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qverr::logCurrentException(kAbandonedTaskLevel, site);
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
