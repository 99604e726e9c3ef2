// The share-directory pointer file with arbitrary content: the whole file is
// read (and nothing more), the directory is the content trimmed as
// documented, an earlier error leaves everything alone, and the directory
// relocates like any other path.
#include <qvsysq/stdpath_util.h>

#include <qverr/status.h>
#include <qvhtl/BasicString.h>

#include <support/FuzzScratch.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzzsupport::check;

std::string gPath;

// Trailing white space, NULs and '/' go first, then leading white space.
std::string trimmed(const std::string& content) {
    std::size_t last = content.size();
    while (last > 0) {
        const unsigned char c = static_cast<unsigned char>(content[last - 1]);
        if (c != '\0' && c != '/' && std::isspace(c) == 0) break;
        --last;
    }
    std::size_t first = 0;
    while (first < last && std::isspace(static_cast<unsigned char>(content[first])) != 0) ++first;
    return content.substr(first, last - first);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPath = fuzzsupport::scratchDirectory("fuzz_sharedir") + "/share.dir";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    fuzzsupport::writeFile(gPath, data, size);

    std::vector<char> whole;
    qverr::Status readStatus;
    qvsysq::readWholeFile(gPath.c_str(), whole, readStatus);
    check(readStatus.code == 0 && whole.size() == size + 1 && whole.back() == '\0' &&
              std::memcmp(whole.data(), data, size) == 0,
          "the whole file and one NUL");

    qvhtl::BasicString out;
    qverr::Status status;
    qvsysq::readShareDir(gPath.c_str(), out, status);
    check(status.code == 0, "a readable pointer file is no error");
    const std::string directory(out.begin(), out.end());
    check(directory == trimmed(content), "the directory is the trimmed content");
    check(directory.empty() || directory.back() != '/', "the directory ends in '/'");

    qvhtl::BasicString untouched;
    qverr::Status earlier;
    earlier.setCode(-52005);
    qvsysq::readShareDir(gPath.c_str(), untouched, earlier);
    check(earlier.code == -52005 && untouched.empty(), "an earlier error was not kept");

    // The directory goes into paths: relocation keeps what no default prefixes.
    const std::string relocated = qvsysq::relocatePath(directory);
    if (directory.empty() || directory[0] != '/') check(relocated == directory, "a relative path was relocated");
    return 0;
}
