/*
 * Loads an optional master calibration credential from a file and compares credentials without an
 * early exit on the first differing byte. fromFile accepts only a regular, root-owned file that
 * group and others cannot write, holding exactly kLength upper-case letters. Each rejection is
 * reported without the file's content and leaves the credential unconfigured. The stack buffer and
 * the stored value are cleansed, and matches accepts nothing while the credential is unconfigured.
 */
#include <calinfoaccessor/MasterCredential.h>

#include <qverr/exception.h>
#include <qvsdbg/qvsdbg.h>
#include <qvsysq/stdpath_util.h>

#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace CalInfoAccessor {
namespace {

// Says why the file was not taken; never anything of its content.
void reportIgnored(const std::string& path, const char* reason) {
    static const qvsdbg_CallSite site = QVSDBG_CALL_SITE;
    qvsdbg_printMessage(QVSDBG_LEVEL_INFO, &site, "master calibration credential not configured: %s: %s",
                        path.c_str(), reason);
}

// ASCII A to Z only; a lower-case letter or a digit anywhere rejects the whole content.
bool isCredentialLetter(char c) noexcept { return c >= 'A' && c <= 'Z'; }

// Closes the descriptor on every return path of fromFile. It cannot be copied, so the descriptor
// is closed once, and a failed open (a negative value) is never closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace

// Out-of-class definitions of the static constexpr members, so they can be odr-used, as
// kRelativePath is when passed to reportIgnored.
constexpr std::size_t MasterCredential::kLength;
constexpr char MasterCredential::kRelativePath[];

MasterCredential::~MasterCredential() { OPENSSL_cleanse(value_.data(), value_.size()); }

std::string MasterCredential::standardPath() { return qvsysq::getSysconfDir() + "/" + kRelativePath; }

MasterCredential MasterCredential::fromFile(const std::string& path) noexcept {
    MasterCredential credential;
    // Neither a link nor a device or pipe is followed or waited on.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) {
        // A missing file only means that no master credential is set, so it is not reported. Any
        // other failure is reported, such as the error open gives for a symbolic link under
        // O_NOFOLLOW.
        if (errno != ENOENT) reportIgnored(path, "the file cannot be opened");
        return credential;
    }
    struct stat info {};
    // fstat on the open descriptor checks the very file that will be read, not whatever the path
    // names later.
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reportIgnored(path, "not a regular file");
        return credential;
    }
    if (info.st_uid != 0) {
        reportIgnored(path, "not owned by root");
        return credential;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        reportIgnored(path, "writable by group or others");
        return credential;
    }
    // Room for one byte more than the longest accepted content.
    char content[kLength + 2] = {};
    ssize_t length = 0;
    // Reads until the buffer is full, at end of file or on an error, retrying on EINTR. A file
    // longer than kLength + 1 bytes fills all kLength + 2 and fails the shape check below.
    while (length < static_cast<ssize_t>(sizeof content)) {
        const ssize_t n = ::read(file.get(), content + length, sizeof content - length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        length += n;
    }
    // With kLength 4, as the report text says: "MQRS" (4 bytes) and "MQRS\n" (5, newline last)
    // pass, while "MQRSX" and "MQRS\n\n" (6) fail.
    const bool shapeOk = length == static_cast<ssize_t>(kLength) ||
                         (length == static_cast<ssize_t>(kLength + 1) && content[kLength] == '\n');
    bool lettersOk = shapeOk;
    for (std::size_t i = 0; i < kLength && lettersOk; ++i) lettersOk = isCredentialLetter(content[i]);
    if (lettersOk) {
        for (std::size_t i = 0; i < kLength; ++i) credential.value_[i] = content[i];
        credential.configured_ = true;
    } else {
        reportIgnored(path, "the content is not four upper-case letters");
    }
    OPENSSL_cleanse(content, sizeof content);
    return credential;
}

MasterCredential MasterCredential::fromStandardLocation() noexcept {
    std::string path;
    try {
        path = standardPath();
    } catch (const std::exception&) {
        // standardPath throws when the directory cannot be found; the relative path is reported
        // instead and the credential stays unconfigured.
        reportIgnored(kRelativePath, "the standard directory \"sysconfdir\" cannot be found");
        return MasterCredential();
    }
    return fromFile(path);
}

bool MasterCredential::matches(const std::string& given) const noexcept {
    // The lengths are compared openly; only the bytes go through CRYPTO_memcmp, which takes the
    // same time wherever they differ.
    if (!configured_ || given.size() != kLength) return false;
    return CRYPTO_memcmp(given.data(), value_.data(), kLength) == 0;
}

bool credentialsEqual(const std::string& a, const std::string& b) noexcept {
    // The lengths are not secret; the bytes are compared over the shorter
    // length without an early exit.
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    // "ABCD" against "ABC": the 3 common bytes match, but the sizes differ, so the result is
    // false. Two empty strings skip the compare and are equal.
    const bool bytesEqual = common == 0 || CRYPTO_memcmp(a.data(), b.data(), common) == 0;
    return bytesEqual && a.size() == b.size();
}

}  // namespace CalInfoAccessor
