/*
 * Tests the qvini INI reader through its C interface. Each test writes bytes to a temporary file,
 * loads them into a fresh document, and then queries strings, unsigned numbers, booleans or
 * section names. TempFile owns a scratch directory holding one file written with mode 0600.
 * Document pairs ini_create(0) with ini_destroy and turns lookups into plain strings. Table-driven
 * tests name each row with SCOPED_TRACE, so a failure points at its row.
 */
#include <qvini/ini.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>

namespace {

// A temporary INI file with given bytes, removed at scope end.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) { qvtestsupport::writeFile(path_, bytes, 0600); }
    const char* path() const { return path_.c_str(); }

private:
    // dir_ must be declared before path_: members are built in declaration order, and path_ asks
    // dir_ for its file name.
    qvtestsupport::ScratchDir dir_{"qvini-test"};
    const std::string path_ = dir_.file("file.ini");
};

struct Document {
    Document() : doc(ini_create(0)) {}
    ~Document() { ini_destroy(doc); }
    int load(const std::string& bytes)
    {
        // The file lives only for this call, but lookups happen after it is gone. The document
        // must therefore hold copies of what ini_load read.
        TempFile file(bytes);
        return ini_load(doc, file.path());
    }
    std::string get(const char* section, const char* key)
    {
        const char* value = nullptr;
        // Any result but 1 reads as "<missing>", so an absent key and an unquoted empty value look
        // alike here.
        if (ini_getString(doc, section, key, &value) != 1) return "<missing>";
        return value;
    }
    std::vector<std::string> sections()
    {
        std::vector<std::string> names;
        const char* name = nullptr;
        // Section indices start at 1, and the loop stops at the first index that does not return
        // 1. That covers the end of the list and an index of 0 alike.
        for (int i = 1; ini_getSectionName(doc, i, &name) == 1; ++i) names.emplace_back(name);
        return names;
    }
    ini_document* doc;
};

TEST(IniCreate, OnlyFlagsZero)
{
    // Nonzero flags are refused with a null document. Passing null to ini_destroy below must be
    // accepted.
    EXPECT_EQ(ini_create(1), nullptr);
    ini_document* doc = ini_create(0);
    ASSERT_NE(doc, nullptr);
    ini_destroy(doc);
    ini_destroy(nullptr);
}

struct LineCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;  // "<missing>" when the key must not exist
};

TEST(IniParsing, FixtureTable)
{
    // Rows are traced through the lookup rules. For "key = a = b" the split is at the first '=',
    // giving key "key" and value "a = b" once both ends are trimmed. For the lookup case, " sHARED
    // " finds "Shared" because case and end blanks are ignored.
    const std::vector<LineCase> table = {
        {"plain", "[S]\nkey=value\n", "S", "key", "value"},
        {"no final terminator", "[S]\nkey=value", "S", "key", "value"},
        {"blanks around", "  [  S  ]  trailing\n  key  =  value  \n", "S", "key", "value"},
        {"lookup ignores case and end blanks", "[Shared]\nTimeout=5\n", " sHARED ", "timeout ", "5"},
        {"separator is the first =", "[S]\nkey = a = b\n", "S", "key", "a = b"},
        {"colon is no separator", "[S]\nkey: value\n", "S", "key: value", "<missing>"},
        {"empty key", "[S]\n=x\n", "S", "", "<missing>"},
        {"empty value", "[S]\nkey=\n", "S", "key", "<missing>"},
        {"blank value", "[S]\nkey=   \n", "S", "key", "<missing>"},
        {"before any section", "key=value\n[S]\n", "S", "key", "<missing>"},
        {"comment line", "[S]\n; key=value\n", "S", "; key", "<missing>"},
        {"semicolon inside a value", "[S]\nkey=a ; b\n", "S", "key", "a ; b"},
        {"quoted value keeps inner blanks", "[S]\nkey=\"  spaced  \"\n", "S", "key", "  spaced  "},
        {"only an opening quote", "[S]\nkey=\"open\n", "S", "key", "\"open"},
        {"single quote is kept", "[S]\nkey='x'\n", "S", "key", "'x'"},
        {"quotes only", "[S]\nkey=\"\"\n", "S", "key", ""},
        {"header without ]", "[S]\n[T\nkey=value\n", "S", "key", "value"},
        {"empty header ignored", "[S]\n[  ]\nkey=value\n", "S", "key", "value"},
        {"inner blanks of names matter", "[S]\nmy key=1\n", "S", "mykey", "<missing>"},
        {"duplicate key keeps the last", "[S]\nk=1\nk=2\n", "S", "k", "2"},
        {"merged sections", "[A]\nx=1\n[B]\ny=2\n[a]\nz=3\n", "A", "z", "3"},
        {"CRLF", "[S]\r\nkey=value\r\nnext=2\r\n", "S", "next", "2"},
        {"CR only", "[S]\rkey=value\rnext=2\r", "S", "next", "2"},
        {"LF CR pairs", "[S]\n\rkey=value\n\rnext=2", "S", "next", "2"},
        {"NUL ends a line", std::string("[S]\0key=value\0", 14), "S", "key", "value"},
        {"blank lines", "\n\n[S]\n\n\r\n\nkey=value\n\n", "S", "key", "value"},
        {"utf-8 bom skipped", "\xEF\xBB\xBF[S]\nkey=value\n", "S", "key", "value"},
        {"utf-8 value bytes", "[S]\nname=caf\xC3\xA9\n", "S", "name", "caf\xC3\xA9"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        Document d;
        // Each row gets its own Document, so no section or key carries over from an earlier row.
        ASSERT_EQ(d.load(row.file), INI_OK);
        EXPECT_EQ(d.get(row.section, row.key), row.expected);
    }
}

TEST(IniParsing, SectionsInFileOrderWithMerging)
{
    Document d;
    ASSERT_EQ(d.load("[A]\nx=1\n[B]\n[a]\nx=2\n[C]\n"), INI_OK);
    // "[a]" merges into "A" and keeps the first spelling and position. "B" counts even though it
    // holds no keys. The later x=2 replaces x=1.
    EXPECT_EQ(d.sections(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(d.get("A", "x"), "2");
    const char* name = "untouched";
    // With three sections, both 0 and 4 are out of range. They return 0 and leave the output
    // pointer as it was.
    EXPECT_EQ(ini_getSectionName(d.doc, 0, &name), 0);
    EXPECT_EQ(ini_getSectionName(d.doc, 4, &name), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(ini_sectionExists(d.doc, "b"), 1);
    EXPECT_EQ(ini_sectionExists(d.doc, "D"), 0);
    EXPECT_EQ(ini_keyExists(d.doc, "A", "X"), 1);
    EXPECT_EQ(ini_keyExists(d.doc, "B", "x"), 0);
    EXPECT_EQ(ini_keyExists(d.doc, "D", "x"), 0);
}

TEST(IniParsing, LongLinesAndChunkBoundaries)
{
    // Lines of every length around the chunk size and the line buffer's
    // doublings, with the terminator pair split across chunks.
    for (std::size_t length : {255u, 256u, 257u, 2080u, 2083u, 2084u, 2085u, 10000u}) {
        for (const char* eol : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::to_string(length) + (eol[0] == '\r' ? (eol[1] ? " CRLF" : " CR") : " LF"));
            const std::string value(length, 'v');
            // Each file has three lines, so the long value is bounded by a terminator on both
            // sides.
            std::string file = std::string("[S]") + eol + "long=" + value + eol + "after=1" + eol;
            Document d;
            ASSERT_EQ(d.load(file), INI_OK);
            EXPECT_EQ(d.get("S", "long"), value);
            EXPECT_EQ(d.get("S", "after"), "1");
        }
    }
    // A CR LF pair whose halves fall into two chunks: the first line fills
    // the first chunk up to its CR.
    for (std::size_t shift : {0u, 1u, 2u}) {
        std::string file = "[S]\n";
        // With shift 0 the file begins with 4 bytes of "[S]\n", then "k=" and 2077 x's. That puts
        // the CR at the 2084th byte and its LF one byte later. Shifts 1 and 2 move the pair one or
        // two bytes earlier.
        file += "k=" + std::string(2084 - file.size() - 3 - shift, 'x') + "\r\nnext=2\r\n";
        Document d;
        ASSERT_EQ(d.load(file), INI_OK);
        EXPECT_EQ(d.get("S", "next"), "2");
        // A single section shows the split pair created nothing beyond "[S]".
        EXPECT_EQ(d.sections().size(), 1u);
    }
}

TEST(IniParsing, DoubledTerminatorsEndTwoLines)
{
    // "\r\r" and "\n\n" are two line ends; "\r\n\n" is a pair and a second end.
    Document d;
    // Trace: "\r\r" ends "[S]" plus an empty line, and "\n\n" ends k1 plus an empty line. "\r\n\n"
    // ends k2 plus an empty line, and k3 has no terminator at all.
    ASSERT_EQ(d.load("[S]\r\rk1=a\n\nk2=b\r\n\nk3=c"), INI_OK);
    EXPECT_EQ(d.get("S", "k1"), "a");
    EXPECT_EQ(d.get("S", "k2"), "b");
    EXPECT_EQ(d.get("S", "k3"), "c");
}

TEST(IniJoining, MultiLineValues)
{
    Document d;
    // "Text Line1" starts a run, so Line2 and Line3 are appended and the result is stored under
    // "Text". "Note Line2" has no Line1 before it and keeps its full key. "Single Line1" alone
    // still loses its suffix.
    ASSERT_EQ(d.load("[S]\n"
                     "Text Line1 = ab\n"
                     "Text Line2 = cd\n"
                     "Text Line3 = ef\n"
                     "Other = x\n"
                     "Note Line2 = alone\n"
                     "Single Line1 = one\n"
                     "Mixed Line1 = 1\n"
                     "Foreign Line7 = 2\n"
                     "Mixed Line1 = dup\n"
                     "Big Line99999999999 = keep\n"),
              INI_OK);
    EXPECT_EQ(d.get("S", "Text"), "abcdef");
    EXPECT_EQ(d.get("S", "Text Line2"), "<missing>");
    EXPECT_EQ(d.get("S", "Text Line3"), "<missing>");
    EXPECT_EQ(d.get("S", "Note Line2"), "alone");
    EXPECT_EQ(d.get("S", "Single"), "one");
    EXPECT_EQ(d.get("S", "Other"), "x");
    // Duplicate keys merge before joining: "Mixed Line1" holds "dup" and
    // runs over the key numbered 7 whatever its base name.
    EXPECT_EQ(d.get("S", "Mixed"), "dup2");
    EXPECT_EQ(d.get("S", "Foreign Line7"), "<missing>");
    EXPECT_EQ(d.get("S", "Big Line99999999999"), "keep");  // number overflows: no suffix
}

TEST(IniJoining, RunEndsAtANewFirstLine)
{
    Document d;
    // The run for "A" ends where "B Line1" starts a new run, so the two values never mix.
    ASSERT_EQ(d.load("[S]\nA Line1=a\nA Line2=b\nB Line1=c\nB Line2=d\nC=e\n"), INI_OK);
    EXPECT_EQ(d.get("S", "A"), "ab");
    EXPECT_EQ(d.get("S", "B"), "cd");
    EXPECT_EQ(d.get("S", "C"), "e");
}

TEST(IniNumbers, UnsignedTable)
{
    struct Row {
        const char* text;
        int result;
        std::uint32_t value;
    };
    // Only a leading '+' is accepted as a sign, which is why "-0" fails. The range ends at
    // 4294967295, and one more overflows. A quoted value is trimmed inside its quotes. Blank
    // quotes count as no value and return 0, not an error.
    const std::vector<Row> table = {
        {"4294967295", 1, 4294967295u},
        {"+7", 1, 7},
        {"007", 1, 7},
        {"0", 1, 0},
        {"\"  12  \"", 1, 12},
        {"4294967296", INI_ERROR_NOT_UINT32, 0},
        {"99999999999999999999999", INI_ERROR_NOT_UINT32, 0},
        {"-0", INI_ERROR_NOT_UINT32, 0},
        {"-1", INI_ERROR_NOT_UINT32, 0},
        {"1.5", INI_ERROR_NOT_UINT32, 0},
        {"0x10", INI_ERROR_NOT_UINT32, 0},
        {"+ 7", INI_ERROR_NOT_UINT32, 0},
        {"++7", INI_ERROR_NOT_UINT32, 0},
        {"+", INI_ERROR_NOT_UINT32, 0},
        {"7 8", INI_ERROR_NOT_UINT32, 0},
        {"\"\"", 0, 0},
        {"\"   \"", 0, 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        Document d;
        ASSERT_EQ(d.load(std::string("[S]\nn=") + row.text + "\n"), INI_OK);
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_EQ(ini_getUInt32(d.doc, "S", "n", &value), row.result);
        // The sentinel shows that only a result of 1 writes the output. Errors and empty values
        // leave it untouched.
        EXPECT_EQ(value, row.result == 1 ? row.value : 0xDEADBEEFu);
    }
    Document d;
    ASSERT_EQ(d.load("[S]\n"), INI_OK);
    std::uint32_t value = 5;
    // A missing key and a missing section both return 0 without touching the output.
    EXPECT_EQ(ini_getUInt32(d.doc, "S", "missing", &value), 0);
    EXPECT_EQ(ini_getUInt32(d.doc, "T", "n", &value), 0);
    EXPECT_EQ(value, 5u);
}

TEST(IniBooleans, Table)
{
    struct Row {
        const char* text;
        int result;
        int value;
    };
    // Only true and false are accepted, in any case and trimmed, also inside quotes. "1" and "yes"
    // are errors. value stays -1 unless the result is 1.
    const std::vector<Row> table = {
        {"true", 1, 1},   {"TRUE", 1, 1},   {"  False  ", 1, 0}, {"\" True \"", 1, 1},
        {"1", INI_ERROR_NOT_BOOL, -1}, {"yes", INI_ERROR_NOT_BOOL, -1},
        {"truex", INI_ERROR_NOT_BOOL, -1}, {"\"  \"", 0, -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        Document d;
        ASSERT_EQ(d.load(std::string("[S]\nb=") + row.text + "\n"), INI_OK);
        int value = -1;
        EXPECT_EQ(ini_getBool(d.doc, "S", "b", &value), row.result);
        EXPECT_EQ(value, row.value);
    }
}

TEST(IniLoad, ErrorsAndWhatSurvivesThem)
{
    Document d;
    ASSERT_EQ(d.load("[Keep]\nk=v\n"), INI_OK);
    // A null path and a path that does not exist both give NO_FILE, unlike the OPEN error for an
    // existing file that cannot be read.
    EXPECT_EQ(ini_load(d.doc, nullptr), INI_ERROR_NO_FILE);
    EXPECT_EQ(ini_load(d.doc, "/nonexistent/qvini/file.ini"), INI_ERROR_NO_FILE);
    // These are UTF-16 and UTF-32 byte-order marks in both byte orders. Each is refused before any
    // line is parsed.
    EXPECT_EQ(d.load(std::string("\xFF\xFE[\0S\0]\0", 8)), INI_ERROR_UNICODE_BOM);
    EXPECT_EQ(d.load(std::string("\xFE\xFF\0[", 4)), INI_ERROR_UNICODE_BOM);
    EXPECT_EQ(d.load(std::string("\xFF\xFE\0\0", 4)), INI_ERROR_UNICODE_BOM);
    EXPECT_EQ(d.load(std::string("\0\0\xFE\xFF", 4)), INI_ERROR_UNICODE_BOM);
    // Failures before parsing keep the previous content.
    EXPECT_EQ(d.get("Keep", "k"), "v");

    // A directory exists but cannot be read as a stream.
    {
        qvtestsupport::ScratchDir dir("qvini-dir");
        const int rc = ini_load(d.doc, dir.path().c_str());
        // Either code is accepted, since the directory may fail when opened or when read.
        EXPECT_TRUE(rc == INI_ERROR_READ || rc == INI_ERROR_OPEN) << rc;
    }

    // A successful load replaces everything.
    ASSERT_EQ(d.load("[New]\n"), INI_OK);
    EXPECT_EQ(ini_sectionExists(d.doc, "Keep"), 0);
    // An empty file is a successful load and clears all sections.
    EXPECT_EQ(d.load(""), INI_OK);
    EXPECT_TRUE(d.sections().empty());
}

TEST(IniLoad, UnreadableFileIsAnOpenError)
{
    // Permission bits do not stop root, so the chmod below would prove nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFile file("[S]\n");
    // Mode 0 keeps the file present but unreadable. That separates INI_ERROR_OPEN from
    // INI_ERROR_NO_FILE.
    chmod(file.path(), 0);
    Document d;
    EXPECT_EQ(ini_load(d.doc, file.path()), INI_ERROR_OPEN);
}

}  // namespace
