// A plug-in library built like the product's but over the in-memory
// FakeExpert, for end-to-end tests of the adapter through dlopen. Besides the
// expert factory it exports one control entry point, through which a test
// reaches the fake expert's process-wide controls inside the library.
#include "fakeexpert.h"

#include <vudevicpp/expertadapter.h>

#include <cstddef>
#include <cstring>
#include <string>

#define QV_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

QV_FAKE_EXPORT HRESULT createOrvelVudEVIExpert(void** out) {
    return vudevicpp::createExpertAdapter<vudevicpp::FakeExpert>(out);
}

// Commands:
//   "reset"                   clears the journal and both faults
//   "fail-construct <fault>"  the next expert construction throws <fault>
//   "fault <fault>"           the next expert operation throws <fault>
//   "journal"                 reply: the journal, one entry per line
//   "live"                    reply: the number of fake experts alive
// A fault is written as FakeFault::parse reads it ("status:-52006", ...).
// Returns 0; -1 for an unknown command or fault; -2 when the reply did not
// fit (it is cut, and always NUL-terminated when replySize > 0).
QV_FAKE_EXPORT int qvfake_control(const char* command, char* reply, std::size_t replySize) {
    using vudevicpp::FakeExpert;
    using vudevicpp::FakeFault;
    if (reply != nullptr && replySize > 0) reply[0] = '\0';
    if (command == nullptr) return -1;
    try {
        const std::string text = command;
        std::string answer;
        FakeFault fault;
        if (text == "reset") {
            FakeExpert::resetControls();
        } else if (text.rfind("fail-construct ", 0) == 0) {
            if (!FakeFault::parse(text.substr(15), fault)) return -1;
            FakeExpert::failNextConstruction(fault);
        } else if (text.rfind("fault ", 0) == 0) {
            if (!FakeFault::parse(text.substr(6), fault)) return -1;
            FakeExpert::armFault(fault);
        } else if (text == "journal") {
            for (const std::string& line : FakeExpert::journal()) answer += line + "\n";
        } else if (text == "live") {
            answer = std::to_string(FakeExpert::liveExperts());
        } else {
            return -1;
        }
        if (answer.empty()) return 0;
        if (reply == nullptr || replySize == 0) return -2;
        const std::size_t copied = answer.size() < replySize ? answer.size() : replySize - 1;
        std::memcpy(reply, answer.data(), copied);
        reply[copied] = '\0';
        return copied == answer.size() ? 0 : -2;
    } catch (...) {
        return -1;
    }
}
