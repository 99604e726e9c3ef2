// qvstatus: shows what a status looks like for given codes.
//
//   qvstatus CODE...              raise each code (decimal or 0x hex) and
//                                 print its name, payload and a debug line
//   qvstatus --check-name NAME    validate NAME as a device alias and print
//                                 the resulting status
//
// The debug line goes to standard error through the debug printer, as the
// expert's own diagnostics do.
#include <qvapal/standardOutput.h>
#include <qvapal/status.h>
#include <qvcheckname/checkName.h>
#include <qverr/exception.h>
#include <qverr/status.h>
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>
#include <qvsdbg/qvsdbg.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kComponent = qvapal::kComponentName;
constexpr char kFile[] = "qvstatus";

struct PlatformName {
    std::int32_t code;
    const char* name;
};

// Platform codes that carry a name in payloads.
const PlatformName kPlatformNames[] = {
    {qvapalerr_memoryFull, "qvapalerr_memoryFull"},
    {qvapalerr_softwareFaultAPALInternalUseOnly, "qvapalerr_softwareFaultAPALInternalUseOnly"},
    {qvapalerr_invalidParameter, "qvapalerr_invalidParameter"},
    {qvapalerr_resourceNotFound, "qvapalerr_resourceNotFound"},
    {qvapalerr_operationTimedOut, "qvapalerr_operationTimedOut"},
    {qvapalerr_osFault, "qvapalerr_osFault"},
    {qvapalerr_objectNameCollision, "qvapalerr_objectNameCollision"},
};

const char* constantName(std::int32_t code) {
    if (const char* name = qvkzl::errorConstantName(code)) return name;
    for (const PlatformName& p : kPlatformNames) {
        if (p.code == code) return p.name;
    }
    return nullptr;
}

const char* severity(std::int32_t code) { return code < 0 ? "error" : code > 0 ? "warning" : "success"; }

// Accepts a signed decimal or a 0x-prefixed hexadecimal 32-bit pattern.
bool parseCode(const char* text, std::int32_t& code) {
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0') return false;
    if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX)) return false;
    code = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
}

void printStatus(const qverr::Status& status) {
    const char* name = constantName(status.code);
    std::printf("code:    %" PRId32 " (0x%08" PRIX32 ")\n", status.code, static_cast<std::uint32_t>(status.code));
    std::printf("text:    %s%s%s\n", severity(status.code), name != nullptr ? ", " : "",
                name != nullptr ? name : "");
    std::printf("payload: %s\n", status.payload());
    qvapal::flushStandardOutput();  // keep the order with debug lines on standard error
}

// Raises the code the way throw sites of the system do, then catches and
// reports it.
void showCode(std::int32_t code) {
    const char* name = constantName(code);
    const qverr::SourceLocation site{kFile, __LINE__, kComponent, name != nullptr ? name : "retCode"};
    if (code == 0) {
        printStatus(qverr::Status{});
        return;
    }
    try {
        qverr::Exception exception;
        exception.status().setCodeAt(code, site);
        qvkzl::OrderedDataBuilder(exception.status(), qvkzl::kTranslatorName)
            .addElaboration("raised by qvstatus")
            .addInt32Usage(qvkzl::kUsageTypeValue, code);
        if (code > 0) {  // a warning is reported, never thrown
            printStatus(exception.status());
            return;
        }
        throw exception;
    } catch (const qverr::Exception& e) {
        printStatus(e.status());
        const qvsdbg_CallSite callSite = QVSDBG_CALL_SITE;
        // The status's own debug line, not a report of a failure of this
        // tool: showing the status is its normal answer.
        qvsdbg_printMessage(QVSDBG_LEVEL_ERROR, &callSite, "status %s(%i,%s)", name != nullptr ? name : "retCode",
                            static_cast<int>(e.code()), e.what());
    }
}

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qvstatus CODE...\n"
                 "       qvstatus --check-name NAME\n"
                 "  Raises each CODE (signed decimal or 0x hexadecimal, 32 bits) as the\n"
                 "  system does and prints its name, payload and debug line (on standard\n"
                 "  error); --check-name validates NAME as a device alias and prints the\n"
                 "  resulting status.\n");
}

int misuse(const char* what, const char* argument) {
    std::fprintf(stderr, "qvstatus: %s%s\n", what, argument);
    usage(stderr);
    return 2;
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        }
    }
    if (argc < 2) return misuse("no status code given", "");
    if (std::strcmp(argv[1], "--check-name") == 0) {
        if (argc != 3) return misuse("--check-name takes exactly one NAME", "");
        qverr::Status status;
        qvcheckname::checkNameDefault(argv[2], false, status);
        printStatus(status);
        return status.code < 0 ? 1 : 0;
    }
    // Every argument is checked before the first status is shown.
    std::vector<std::int32_t> codes;
    for (int i = 1; i < argc; ++i) {
        std::int32_t code = 0;
        if (!parseCode(argv[i], code)) {
            if (argv[i][0] == '-' && argv[i][1] == '-') return misuse("unknown option ", argv[i]);
            return misuse("not a 32-bit status code: ", argv[i]);
        }
        codes.push_back(code);
    }
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (i > 0) std::printf("\n");
        showCode(codes[i]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return qvapal::closeStandardOutput("qvstatus", runCommandLine(argc, argv));
}
