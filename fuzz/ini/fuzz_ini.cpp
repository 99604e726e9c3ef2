// The INI reader on arbitrary files: loading and every lookup stay within
// their buffers, and unsigned values agree with a plain decimal reading.
#include <qvini/ini.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

// The file the reader loads: an in-memory file reached through /proc.
class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("fuzz_ini", MFD_CLOEXEC))
    {
        check(fd_ >= 0);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile() { close(fd_); }
    void set(const std::uint8_t* data, std::size_t size)
    {
        check(ftruncate(fd_, 0) == 0);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            check(n > 0);
            done += static_cast<std::size_t>(n);
        }
    }
    const char* path() const { return path_.c_str(); }

private:
    int fd_;
    std::string path_;
};

void checkNumber(const char* value, int result, std::uint32_t number)
{
    // Reference reading: blanks, an optional "+", digits, blanks.
    const char* p = value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    if (*p == '\0') {
        check(result == 0);
        return;
    }
    if (*p == '+') ++p;
    unsigned long long n = 0;
    bool digits = false, overflow = false;
    while (*p >= '0' && *p <= '9') {
        digits = true;
        n = n * 10 + static_cast<unsigned>(*p - '0');
        if (n > 0xFFFFFFFFull) overflow = true, n = 0x100000000ull;
        ++p;
    }
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool valid = digits && !overflow && *p == '\0';
    check(result == (valid ? 1 : INI_ERROR_NOT_UINT32));
    if (valid) check(number == n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    file.set(data, size);
    ini_document* doc = ini_create(0);
    check(doc != nullptr);
    const int rc = ini_load(doc, file.path());
    check(rc == INI_OK || rc == INI_ERROR_UNICODE_BOM);
    const char* section = nullptr;
    for (int i = 1; ini_getSectionName(doc, i, &section) == 1; ++i) {
        check(ini_sectionExists(doc, section) == 1);
        // Probe keys named after the section and a few fixed names.
        for (const char* key : {section, "Value", "Path", "Default", "LocalAdapterCacheTimeoutSeconds", ""}) {
            const char* value = nullptr;
            const int found = ini_getString(doc, section, key, &value);
            check(found == ini_keyExists(doc, section, key));
            if (!found) continue;
            check(std::strlen(value) <= size);
            std::uint32_t number = 0;
            checkNumber(value, ini_getUInt32(doc, section, key, &number), number);
            int flag = -1;
            const int b = ini_getBool(doc, section, key, &flag);
            check(b == 1 || b == 0 || b == INI_ERROR_NOT_BOOL);
        }
    }
    // A second load of the same bytes into the same document gives the same.
    check(ini_load(doc, file.path()) == rc);
    ini_destroy(doc);
    return 0;
}
