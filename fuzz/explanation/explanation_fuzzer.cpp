// Fuzzes the explanation-file reader: arbitrary file content, read for a few
// codes, must give either a block's text or an error, never both, and never
// more text than the file holds.
#include <qvxlator/explanations.h>

#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// One scratch file per process, rewritten for every input.
const std::string& scratchPath() {
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/fuzz-explanation-XXXXXX";
        const int fd = ::mkstemp(&pattern[0]);
        if (fd < 0) std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(scratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    // The codes the fixtures use, plus one taken from the input so that
    // blocks the fuzzer writes can match.
    std::int32_t fromInput = 0;
    if (size >= sizeof fromInput) std::memcpy(&fromInput, data + size - sizeof fromInput, sizeof fromInput);
    const std::int32_t codes[] = {-52006, 0, 1, 7, fromInput};
    for (std::int32_t code : codes) {
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::readExplanation(path.c_str(), code, out, status);
        check(status.code == 0 || status.code == -52006 || status.code == -52000);
        if (status.code != 0) {
            check(out.empty());
            continue;
        }
        check(out.length() <= size);
        check(out.c_str()[out.length()] == '\0');
        if (!out.empty()) {
            const char last = out.c_str()[out.length() - 1];
            check(last != '\n' && last != '\r');
        }
    }
    return 0;
}
