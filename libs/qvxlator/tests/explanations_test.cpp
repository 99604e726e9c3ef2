/*
 * Tests readExplanation, searchExplanationDirectory, findExplanation and explanationRoot on files
 * written into a temporary directory. The readExplanation tests pin down the file grammar: a
 * header line, then the document start, then qverror blocks matched by code, with tags compared
 * without regard to case. They also cover comments that are skipped, trailing line ends that are
 * dropped, and structural errors reported as resourceNotFound with a qvxlator_debug payload. The
 * directory tests cover which files are read, listing order, system errors and the search of the
 * language directory before the root. The last two tests check the shipped fixtures and the root
 * path.
 */
#include <qvxlator/explanations.h>

#include <qvapal/status.h>
#include <qverr/json.h>
#include <qvsysq/stdpath_util.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// The smallest header and document start that readExplanation accepts; kTail closes the document.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qvdocument>\n";
const std::string kTail = "</qvdocument>\n";

std::string str(const qvhtl::BasicString& s) { return std::string(s.begin(), s.end()); }

// Reads key inside object from the payload: strings are returned as they are, a missing member as
// "<absent>", and anything else in its int32 form.
std::string debugMember(const qverr::Status& status, const char* object, const char* key) {
    const char* value = qverr::json::findMember(qverr::json::findMember(status.payload(), object), key);
    std::uint64_t length = 0;
    const char* raw = qverr::json::getString(value, nullptr, &length);
    if (raw != nullptr) return std::string(raw, length);
    if (value == nullptr) return "<absent>";
    return std::to_string(qverr::json::getInt32(value, -999));
}

struct Read {
    std::int32_t code;
    std::string text;
};

Read read(const std::string& path, std::int32_t code) {
    qverr::Status status;
    qvhtl::BasicString out;
    // Out is filled with "stale" first, so a test can tell whether readExplanation replaces the
    // output even when no block matches.
    out.assign("stale", status);
    qvxlator::readExplanation(path.c_str(), code, out, status);
    return {status.code, str(out)};
}

class ReadExplanation : public ::testing::Test {
protected:
    // Each call writes a new file, f1.txt, f2.txt and so on, so cases in a loop never share a
    // path.
    std::string file(const std::string& body) { return dir_.write("f" + std::to_string(++count_) + ".txt", body); }
    TempDir dir_;
    int count_ = 0;
};

// Block text is copied as it stands, leading blanks and inner CR LF included, and only the final
// run of line ends, here "\n\n\r\n\n", is removed.
TEST_F(ReadExplanation, BlockTextIsCopiedWithoutItsFinalLineEnds) {
    const std::string path = file(kHead +
                                  "<qverror code=\"-52005\">\nother\n</qverror>\n"
                                  "<qverror code=\"-52006\">\n  first line\r\n\nthird line\n\n\r\n\n</qverror>\n" +
                                  kTail);
    const Read r = read(path, -52006);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "  first line\r\n\nthird line");
    EXPECT_EQ(read(path, -52005).text, "other");
    // A code found in no block leaves out empty with status 0, not "stale".
    EXPECT_EQ(read(path, -1).text, "");
}

// Code attributes are parsed as scanf's %i does: optional sign, 0x or 0X for hex, a leading 0 for
// octal ("017" is 15), leading blanks allowed, and values kept to their low 32 bits.
TEST_F(ReadExplanation, CodesAreReadLikePercentI) {
    struct Case {
        const char* attribute;
        std::int32_t code;
    };
    const Case cases[] = {
        {"-52006", -52006},
        {"0xFFFF34DA", -52006},  // wrapped to 32 bits
        {"0xffff34da", -52006},
        {"0XBFFA917A", static_cast<std::int32_t>(0xBFFA917Au)},
        {"-1074097798", static_cast<std::int32_t>(0xBFFA917Au)},
        {"+17", 17},
        {"017", 15},          // leading 0: octal
        {"  42", 42},         // blanks before the number
        {"0x1FFFF34DA", -52006},  // wider than 32 bits: the low 32 count
    };
    for (const Case& c : cases) {
        const std::string path =
            file(kHead + "<qverror code=\"" + c.attribute + "\">\ntext of " + c.attribute + "\n</qverror>\n" + kTail);
        const Read r = read(path, c.code);
        EXPECT_EQ(r.code, 0) << c.attribute;
        EXPECT_EQ(r.text, std::string("text of ") + c.attribute) << c.attribute;
    }
}

// Blocks inside a comment section are skipped, stray text between blocks is ignored without error,
// and of two blocks with the same code the first one wins.
TEST_F(ReadExplanation, TagsIgnoreCaseAndOnlyTheFirstMatchingBlockCounts) {
    const std::string path = file("<?XML VERSION=\"1.0\"?>\n<QVDocument>\n"
                                  "<QvComment>\n<qverror code=\"7\">\nin a comment\n</qverror>\n</QVCOMMENT>\n"
                                  "stray text outside blocks\n"
                                  "<QVERROR CODE=\"7\">\nfirst\n</QVERROR>\n"
                                  "<qverror code=\"7\">\nsecond\n</qverror>\n"
                                  "</qvdocument>\n");
    EXPECT_EQ(read(path, 7).text, "first");
}

// Blocks after the document end are not read and cause no error.
TEST_F(ReadExplanation, DocumentEndStopsTheReading) {
    const std::string path = file(kHead + kTail + "<qverror code=\"7\">\nafter the end\n</qverror>\n");
    const Read r = read(path, 7);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "");
}

// A file with no header, another version, or a document start that is not on the second line is
// skipped: status 0 and empty text.
TEST_F(ReadExplanation, FilesWithoutHeaderContributeNothing) {
    const std::string block = "<qverror code=\"7\">\ntext\n</qverror>\n";
    const std::string bodies[] = {
        "",
        "<qvdocument>\n" + block + kTail,                         // no header line
        "<?xml version=\"1.1\"?>\n<qvdocument>\n" + block + kTail,  // another version
        "<?xml version=\"1.0\"?>\n\n<qvdocument>\n" + block + kTail,  // document start not second
    };
    for (const std::string& body : bodies) {
        const Read r = read(file(body), 7);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.text, "");
    }
}

// A 2500-character line exceeds a single read, yet it reaches the output joined in one piece.
TEST_F(ReadExplanation, LongLinesArriveInPiecesAndStayWhole) {
    const std::string longLine(2500, 'w');
    const std::string path = file(kHead + "<qverror code=\"9\">\n" + longLine + "\nend\n</qverror>\n" + kTail);
    EXPECT_EQ(read(path, 9).text, longLine + "\nend");
}

TEST_F(ReadExplanation, StructuralErrorsReportResourceNotFound) {
    struct Case {
        std::string body;
        std::int32_t wanted;
        const char* debug;
        const char* sscanf;  // expected "sscanf" member, or "<absent>"
    };
    // The sscanf member carries the scan's return value: 0 when the attribute holds no number, -1
    // (EOF) when the input ends inside the attribute.
    const Case cases[] = {
        {kHead + "<qverror code=\"7\">\nnever closed\n", 7,
         "Bad explanation file. Could not find the end of the status code definition !", "<absent>"},
        // A broken block for another code still stops the file.
        {kHead + "<qverror code=\"8\">\nnever closed\n", 7,
         "Bad explanation file. Could not find the end of the status code definition !", "<absent>"},
        {kHead + "<qverror code=\"abc\">\nx\n</qverror>\n" + kTail, 7, "Could not successfully read the status data!",
         "0"},
        {kHead + "<qverror code=\"\n", 7, "Could not successfully read the status data!", "-1"},
        {kHead + std::string("\0garbage\n", 9) + kTail, 7, "Bad explanation file. Unidentified section heading !",
         "<absent>"},
    };
    for (const Case& c : cases) {
        const std::string path = file(c.body);
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::readExplanation(path.c_str(), c.wanted, out, status);
        EXPECT_EQ(status.code, qvapalerr_resourceNotFound) << c.debug;
        EXPECT_EQ(debugMember(status, "qvxlator_debug", "debug"), c.debug);
        EXPECT_EQ(debugMember(status, "qvxlator_debug", "sscanf"), c.sscanf) << c.debug;
        // After any of these errors out is empty, with no partial text.
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(ReadExplanation, MissingFileAndFailedStatus) {
    // sub only builds a path inside the temporary directory; no file is created, so the open
    // fails.
    const std::string path = dir_.sub("absent.txt");
    qverr::Status status;
    qvhtl::BasicString out;
    qvxlator::readExplanation(path.c_str(), 7, out, status);
    EXPECT_EQ(status.code, qvapalerr_resourceNotFound);
    EXPECT_EQ(debugMember(status, "qvxlator_debug", "debug"), "Could not open status explanations file");
    EXPECT_EQ(debugMember(status, "qvxlator_debug", "path"), path);

    const std::string good = file(kHead + "<qverror code=\"7\">\ntext\n</qverror>\n" + kTail);
    // A status that has already failed stops the read, so out stays as the failed call left it.
    qvxlator::readExplanation(good.c_str(), 7, out, status);  // status already failed: nothing read
    EXPECT_TRUE(out.empty());
}

// Directory search and language selection.
class ExplanationDirectories : public ::testing::Test {
protected:
    static std::string block(std::int32_t code, const std::string& text) {
        return kHead + "<qverror code=\"" + std::to_string(code) + "\">\n" + text + "\n</qverror>\n" + kTail;
    }
    Read search(const std::string& directory, std::int32_t code) {
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::searchExplanationDirectory(directory.c_str(), code, out, status);
        return {status.code, str(out)};
    }
    // Regular files of `directory` in the order the directory lists them.
    static std::vector<std::string> listed(const std::string& directory) {
        std::vector<std::string> names;
        DIR* d = ::opendir(directory.c_str());
        while (const dirent* e = d != nullptr ? ::readdir(d) : nullptr) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        if (d != nullptr) ::closedir(d);
        return names;
    }
    TempDir dir_;
};

// Only regular files ending exactly in lowercase .txt or .err are read: upper.TXT, a file without
// an extension, double.txt.bak and the directory sub.txt are all skipped, and the search does not
// descend into sub.txt.
TEST_F(ExplanationDirectories, OnlyRegularFilesWithExactExtensionsAreRead) {
    const std::string d = dir_.mkdir("only");
    dir_.write("only/upper.TXT", block(1, "upper"));
    dir_.write("only/none", block(1, "no extension"));
    dir_.write("only/double.txt.bak", block(1, "bak"));
    dir_.mkdir("only/sub.txt");
    dir_.write("only/sub.txt/inner.txt", block(1, "inner"));
    EXPECT_EQ(search(d, 1).text, "");
    dir_.write("only/real.err", block(1, "err file"));
    EXPECT_EQ(search(d, 1).text, "err file");
}

TEST_F(ExplanationDirectories, FirstListedFileWins) {
    const std::string d = dir_.mkdir("two");
    dir_.write("two/a.txt", block(5, "from a"));
    dir_.write("two/b.txt", block(5, "from b"));
    const std::vector<std::string> order = listed(d);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(search(d, 5).text, "from " + order[0].substr(0, 1));
}

// Each failure puts the errno value into internal_error next to the directory path; a dangling
// .txt symlink fails at the file-info step and reports under the key "qvxlator" instead of
// "debug".
TEST_F(ExplanationDirectories, DirectoryFailuresCarryTheSystemError) {
    struct Case {
        std::string directory;
        int error;
        const char* key;
        const char* debug;
    };
    const std::string dangling = dir_.mkdir("dangling");
    ASSERT_EQ(::symlink((dir_.path() + "/nowhere").c_str(), (dangling + "/link.txt").c_str()), 0);
    const Case cases[] = {
        {dir_.sub("absent"), ENOENT, "debug", "open dir failed"},
        {"", EINVAL, "debug", "open dir failed"},
        {std::string(4096, 'd'), ENAMETOOLONG, "debug", "open dir failed"},
        {dangling, ENOENT, "qvxlator", "get file info failed"},
    };
    for (const Case& c : cases) {
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::searchExplanationDirectory(c.directory.c_str(), 1, out, status);
        EXPECT_EQ(status.code, qvapalerr_resourceNotFound);
        EXPECT_EQ(debugMember(status, "internal_error", "api"), "errno");
        EXPECT_EQ(debugMember(status, "internal_error", "code"), std::to_string(c.error));
        EXPECT_EQ(debugMember(status, "qvxlator_debug", c.key), c.debug);
        EXPECT_EQ(debugMember(status, "qvxlator_debug", "path"), c.directory);
    }
}

// Language 0 reads English and 1 reads French, each before the root files; a code found nowhere
// gives status 0 and empty text. Language 2 has no directory and gives resourceNotFound, while 6
// and -1 are rejected as invalid parameters.
TEST_F(ExplanationDirectories, LanguageDirectoryFirstThenTheRoot) {
    const std::string root = dir_.mkdir("errors");
    dir_.mkdir("errors/English");
    dir_.mkdir("errors/French");
    dir_.write("errors/English/e.txt", block(1, "english one"));
    dir_.write("errors/French/f.txt", block(1, "french one"));
    dir_.write("errors/root.txt", block(1, "root one") );
    dir_.write("errors/root2.txt", block(2, "only in root"));
    struct Case {
        std::int32_t code;
        std::int32_t language;
        std::int32_t status;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, 0, "english one"},
        {1, 1, 0, "french one"},
        {2, 0, 0, "only in root"},
        {2, 1, 0, "only in root"},
        {3, 1, 0, ""},
        // A language without its directory is an error, not a fall-through
        // to the root: the default translator retries in English.
        {2, 2, qvapalerr_resourceNotFound, ""},
        {1, 6, qvapalerr_invalidParameter, ""},
        {1, -1, qvapalerr_invalidParameter, ""},
    };
    for (const Case& c : cases) {
        qverr::Status status;
        qvhtl::BasicString out;
        qvxlator::findExplanation(root.c_str(), c.code, c.language, out, status);
        EXPECT_EQ(status.code, c.status) << c.code << "/" << c.language;
        EXPECT_EQ(str(out), c.text) << c.code << "/" << c.language;
        if (c.status == qvapalerr_invalidParameter) {
            EXPECT_EQ(debugMember(status, "qvxlator_debug", "dqerrorsparser"), "invalid language");
            EXPECT_EQ(debugMember(status, "qvxlator_debug", "lang"), std::to_string(c.language));
        }
    }
}

// The fixture share directory must yield both language texts, and a code that exists only in the
// root must still be found for language 1.
TEST(ExplanationFixtures, ShippedShareDirectoryDescribesInTwoLanguages) {
    const std::string root = std::string(QVXLATOR_FIXTURE_SHARE) + "/errors";
    qverr::Status status;
    qvhtl::BasicString out;
    qvxlator::findExplanation(root.c_str(), -52006, 1, out, status);
    EXPECT_EQ(str(out), "La ressource demandée est introuvable.");
    qvxlator::findExplanation(root.c_str(), -52006, 0, out, status);
    EXPECT_EQ(str(out), "The requested resource was not found.");
    qvxlator::findExplanation(root.c_str(), -52031, 1, out, status);
    EXPECT_EQ(str(out), "The resource is busy. Try again later.");
    EXPECT_EQ(status.code, 0);
}

// The root is the share directory followed by "/errors", with both obtained through the same
// status.
TEST(ExplanationRoot, ShareDirectoryFollowedByErrors) {
    qverr::Status status;
    qvhtl::BasicString share;
    qvhtl::BasicString root;
    qvsysq::getShareDir(share, status);
    qvxlator::explanationRoot(root, status);
    EXPECT_EQ(status.code, 0);
    EXPECT_EQ(str(root), str(share) + "/errors");
}

}  // namespace
