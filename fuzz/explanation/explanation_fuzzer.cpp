// Fuzzes the explanation-file reader: arbitrary file content, read for a few
// codes, must give either a block's text or an error, never both, and never
// more text than the file holds.
#include <qvxlator/explanations.h>

#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <support/FuzzScratch.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One scratch file per process, rewritten for every input.
    static const std::string path = fuzzsupport::scratchDirectory("fuzz_explanation") + "/explanation.txt";
    fuzzsupport::writeFile(path, data, size);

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
