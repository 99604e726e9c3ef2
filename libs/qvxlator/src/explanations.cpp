/*
 * Finds the explanation text of a status code in the explanation files under a root directory.
 * findExplanation maps the language to its directory name, searches root/<name> with
 * searchExplanationDirectory and, when that finds nothing without an error, searches the root
 * itself. The directory search hands each regular .txt or .err file to readExplanation, stopping
 * at the first non-empty text or the first error. readExplanation scans a file line by line for
 * the block whose code matches and returns its text without trailing line ends. The three search
 * functions empty `out` first and return at once when `status` already holds an error.
 */
#include <qvxlator/explanations.h>

#include <qvhtl/languages.h>
#include <qverr/systemError.h>
#include <qvsysq/stdpath_util.h>

#include "payload.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

namespace qvxlator {

namespace {

// Unit name that QVXLATOR_SITE records in the raise sites of this file.
constexpr char kSourceFile[] = "qvxlator/explanations";

// Tags of the explanation file format; startsWith matches each against the start of a line piece,
// ignoring case, so text after a tag on the same line is allowed.
constexpr char kHeader[] = "<?xml version=\"1.0\"";
constexpr char kDocumentStart[] = "<qvdocument>";
constexpr char kDocumentEnd[] = "</qvdocument>";
constexpr char kCommentStart[] = "<qvcomment>";
constexpr char kCommentEnd[] = "</qvcomment>";
constexpr char kBlockStart[] = "<qverror code=\"";
constexpr char kBlockEnd[] = "</qverror>";

// Line pieces: at most 1023 characters and the NUL.
constexpr int kLineSize = 1024;

// Bounds for building file paths: longer directory paths and names raise ENAMETOOLONG instead of
// being cut, and entry names must be shorter than kMaxName.
constexpr std::size_t kMaxPath = 4095;
constexpr std::size_t kMaxName = 256;

template <std::size_t N>
bool startsWith(const char* line, const char (&tag)[N]) noexcept {
    // Compares only the first N - 1 characters, so the tag's own NUL is not needed in the line; a
    // line shorter than the tag fails because its NUL differs from the tag character.
    return strncasecmp(line, tag, N - 1) == 0;
}

// Owns an open stream and closes it on every return path of readExplanation. readLine reads at
// most 1023 characters, so a longer line arrives as several pieces, each tested on its own.
class File {
public:
    explicit File(std::FILE* file) noexcept : file_(file) {}
    ~File() {
        if (file_ != nullptr) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool readLine(char (&line)[kLineSize]) noexcept { return std::fgets(line, kLineSize, file_) != nullptr; }

private:
    std::FILE* file_;
};

// Owns an open directory stream and closes it when the search leaves its scope.
class Directory {
public:
    explicit Directory(DIR* dir) noexcept : dir_(dir) {}
    ~Directory() {
        if (dir_ != nullptr) ::closedir(dir_);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    DIR* get() const noexcept { return dir_; }

private:
    DIR* dir_;
};

// Reads the code after the block-start tag the way "%i" does. Returns the
// conversion count scanf would: 1 with the code, 0 when no number starts
// there, -1 when the line ends first. strtoll keeps the reading defined for
// any digits; its value is wrapped to 32 bits explicitly.
int parseCode(const char* text, std::int32_t& code) noexcept {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    if (*p == '\0') return -1;
    char* end = nullptr;
    // Base 0 takes the same forms as %i: "0x1F" reads as 31 and "017" as octal 15.
    const long long value = std::strtoll(p, &end, 0);
    if (end == p) return 0;
    // Keeps the low 32 bits: 4294967295 becomes -1, and a number too large for strtoll, clamped to
    // LLONG_MAX, also ends as -1.
    const std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned long long>(value));
    std::memcpy(&code, &bits, sizeof code);
    return 1;
}

// -52006 with "internal_error" for `error` and "qvxlator_debug" {key: message, "path": path}.
void raiseDirectoryError(qverr::Status& status, const qverr::SourceLocation* site, int error, const char* key,
                         const char* message, const char* path) noexcept {
    // Payload members are added only when setCodeAt reports that the code was taken.
    if (!status.setCodeAt(qvapalerr_resourceNotFound, *site)) return;
    qverr::addErrnoError(status, error);
    detail::PayloadWriter writer(status);
    writer.beginObject("qvxlator_debug").string(key, message).string("path", path).endObject();
}

// Accepts names whose text after the last dot is exactly txt or err, case included: "a.txt" and
// ".err" match, "a.TXT" and "txt" do not.
bool isExplanationFile(const char* name) noexcept {
    const char* dot = std::strrchr(name, '.');
    const char* extension = dot != nullptr ? dot + 1 : "";
    return std::strcmp(extension, "txt") == 0 || std::strcmp(extension, "err") == 0;
}

}  // namespace

// Returns with `out` empty and no error when the file does not start with the XML header line
// followed by the document start line, or when no block matches; only an unopenable file or a
// malformed block raises.
void readExplanation(const char* path, std::int32_t code, qvhtl::BasicString& out, qverr::Status& status) {
    out.clear();
    if (status.isError()) return;
    // The e mode letter asks glibc for a close-on-exec descriptor; a null path is handled like a
    // file that cannot be opened.
    std::FILE* opened = path != nullptr ? std::fopen(path, "re") : nullptr;
    if (opened == nullptr) {
        if (status.setCodeAt(qvapalerr_resourceNotFound, *QVXLATOR_SITE("qvapalerr_resourceNotFound"))) {
            detail::PayloadWriter(status)
                .beginObject("qvxlator_debug")
                .string("debug", "Could not open status explanations file")
                .string("path", path)
                .endObject();
        }
        return;
    }
    File file(opened);
    char line[kLineSize];
    if (!file.readLine(line) || !startsWith(line, kHeader)) return;
    if (!file.readLine(line) || !startsWith(line, kDocumentStart)) return;

    while (file.readLine(line)) {
        if (startsWith(line, kDocumentEnd)) return;
        if (startsWith(line, kCommentStart)) {
            // Everything up to the comment-end line is skipped, block tags included; a missing end
            // simply runs to the end of the file.
            while (file.readLine(line) && !startsWith(line, kCommentEnd)) {
            }
            continue;
        }
        // fgets yields an empty piece only when a line starts with a NUL byte.
        if (line[0] == '\0') {
            if (status.setCodeAt(qvapalerr_resourceNotFound, *QVXLATOR_SITE("qvapalerr_resourceNotFound"))) {
                detail::PayloadWriter(status)
                    .beginObject("qvxlator_debug")
                    .string("debug", "Bad explanation file. Unidentified section heading !")
                    .endObject();
            }
            return;
        }
        if (!startsWith(line, kBlockStart)) continue;  // any other line is ignored

        std::int32_t blockCode = 0;
        // sizeof kBlockStart - 1 skips the tag without its NUL, so parsing begins right after the
        // opening quote.
        const int converted = parseCode(line + sizeof kBlockStart - 1, blockCode);
        // A block whose code cannot be read ends the whole file, even when a later block would
        // match.
        if (converted != 1) {
            if (status.setCodeAt(qvapalerr_resourceNotFound, *QVXLATOR_SITE("qvapalerr_resourceNotFound"))) {
                detail::PayloadWriter(status)
                    .beginObject("qvxlator_debug")
                    .string("debug", "Could not successfully read the status data!")
                    .int32("sscanf", converted)
                    .endObject();
            }
            return;
        }
        // Blocks with another code are still read to their end tag so the scan resumes after them.
        const bool matching = blockCode == code;
        bool ended = false;
        while (file.readLine(line)) {
            if (startsWith(line, kBlockEnd)) {
                ended = true;
                break;
            }
            // Each piece keeps its line end, so a multi-line explanation keeps its newlines.
            if (matching) out.append(line, status);
        }
        // A file that ends inside a block discards any gathered text, so a partial explanation is
        // never returned.
        if (!ended) {
            out.clear();
            if (status.setCodeAt(qvapalerr_resourceNotFound, *QVXLATOR_SITE("qvapalerr_resourceNotFound"))) {
                detail::PayloadWriter(status)
                    .beginObject("qvxlator_debug")
                    .string("debug", "Bad explanation file. Could not find the end of the status code definition !")
                    .endObject();
            }
            return;
        }
        if (matching) {
            // Only the first matching block of a file counts.
            if (status.isError()) {
                out.clear();
            } else {
                // Strips every trailing \n and \r: "Text\r\n" becomes "Text"; a block of only
                // blank lines becomes empty, which the directory search treats as not found.
                std::size_t length = out.length();
                while (length > 0 && (out.c_str()[length - 1] == '\n' || out.c_str()[length - 1] == '\r')) --length;
                out.erase(length, out.length() - length, status);
            }
            return;
        }
    }
}

void searchExplanationDirectory(const char* directory, std::int32_t code, qvhtl::BasicString& out,
                                qverr::Status& status) {
    out.clear();
    if (status.isError()) return;
    qvhtl::BasicString path;
    // The reservation reports into a separate status so that its failure is raised here as
    // memoryFull with this unit's own payload.
    qverr::Status allocation;
    path.reserve(kMaxPath, allocation);
    if (allocation.isError()) {
        if (status.setCodeAt(qvapalerr_memoryFull, *QVXLATOR_SITE("qvapalerr_memoryFull"))) {
            detail::PayloadWriter(status)
                .beginObject("qvxlator_debug")
                .string("qvxlator", "failed to allocate memory")
                .endObject();
        }
        return;
    }
    // The same text is used for opening and in error payloads, so a null directory is reported as
    // an empty path.
    const char* const shown = directory != nullptr ? directory : "";
    const std::size_t directoryLength = std::strlen(shown);
    int openError = 0;
    DIR* opened = nullptr;
    // An empty or over-long directory is refused without calling opendir, with EINVAL or
    // ENAMETOOLONG reported as the error.
    if (directoryLength == 0) {
        openError = EINVAL;
    } else if (directoryLength > kMaxPath) {
        openError = ENAMETOOLONG;
    } else {
        opened = ::opendir(shown);
        if (opened == nullptr) openError = errno;
    }
    if (opened == nullptr) {
        raiseDirectoryError(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), openError, "debug",
                            "open dir failed", shown);
        return;
    }
    Directory dir(opened);
    // Entries come in readdir order, which is unspecified, so when several files hold the code the
    // first one read wins.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) return;  // the end, or a directory that went away: nothing more to read
        const std::size_t nameLength = std::strlen(entry->d_name);
        struct stat info;
        int error = 0;
        // An over-long entry name aborts the whole search with an error rather than skipping the
        // entry; the bound counts the slash between directory and name.
        if (nameLength >= kMaxName || directoryLength + 1 + nameLength > kMaxPath) {
            error = ENAMETOOLONG;
        } else {
            path.assign(shown, directoryLength, status);
            path.append("/", 1, status);
            path.append(entry->d_name, nameLength, status);
            if (status.isError()) return;
            // stat follows symbolic links, so a link to a regular explanation file is read as
            // well.
            if (::stat(path.c_str(), &info) != 0) error = errno;
        }
        if (error != 0) {
            raiseDirectoryError(status, QVXLATOR_SITE("qvapalerr_resourceNotFound"), error, "qvxlator",
                                "get file info failed", shown);
            return;
        }
        // Subdirectories, including "." and ".." and the language directories under the root, are
        // passed over here.
        if (!S_ISREG(info.st_mode) || !isExplanationFile(entry->d_name)) continue;
        readExplanation(path.c_str(), code, out, status);
        // A file without the code leaves `out` empty, so the loop goes on to the next entry.
        if (status.isError() || !out.empty()) return;
    }
}

// Maps a language number to its directory name; an unknown number raises invalidParameter and
// yields "", so callers check `status` before using the name.
const char* languageName(std::int32_t language, qverr::Status& status) {
    const char* name = qvhtl::languageDirectoryName(language);
    if (name != nullptr) return name;
    if (status.setCodeAt(qvapalerr_invalidParameter, *QVXLATOR_SITE("qvapalerr_invalidParameter"))) {
        detail::PayloadWriter(status)
            .beginObject("qvxlator_debug")
            .string("dqerrorsparser", "invalid language")
            .int32("lang", language)
            .endObject();
    }
    return "";
}

void findExplanation(const char* root, std::int32_t code, std::int32_t language, qvhtl::BasicString& out,
                     qverr::Status& status) {
    out.clear();
    if (status.isError()) return;
    const char* name = languageName(language, status);
    if (status.isError()) return;
    qvhtl::BasicString languageDirectory;
    // Builds root/<name>; a failed append lands in `status`, and searchExplanationDirectory then
    // returns at once.
    languageDirectory.assign(root, status);
    languageDirectory.append("/", 1, status);
    languageDirectory.append(name, status);
    searchExplanationDirectory(languageDirectory.c_str(), code, out, status);
    // The root is searched only after the language directory yielded nothing without error; its
    // language subdirectories are not entered again.
    if (out.empty() && !status.isError()) searchExplanationDirectory(root, code, out, status);
}

// Does not clear `out`; whatever getShareDir leaves there gets /errors appended.
void explanationRoot(qvhtl::BasicString& out, qverr::Status& status) {
    qvsysq::getShareDir(out, status);
    out.append("/errors", status);
}

}  // namespace qvxlator
