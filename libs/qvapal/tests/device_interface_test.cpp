/*
 * Tests the device-interface iterator against a temporary driver tree instead of the production
 * root. At compile time it checks that the public header leaves out glob.h and that the iterator
 * stays small. It also checks that the interface-type and device-name wrappers cannot be swapped
 * or built implicitly from text. The DriverTree fixture builds two matching devices plus decoys.
 * The tests cover search order, names and interface paths, single-device search, rejection of
 * pattern-bearing names, literal matching of the root, the path length limit, property reads at
 * varied capacities, and behaviour with no match or an already failed status.
 */
#include <qvapal/deviceInterface.h>

// The public type keeps the search machinery to itself: no <glob.h> for its
// users, and no page-sized buffer in every iterator.
#ifdef GLOB_NOMATCH
#error "<qvapal/deviceInterface.h> exposes <glob.h>"
#endif
// The bound is coarse: any member buffer near page size would fail it.
static_assert(sizeof(qvapal::tDeviceInterfaceIterator) < 256, "the iterator carries a large buffer");

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

#include "temp_dir.h"

namespace {

using qvapal::tBasicString;
using qvapal::tDeviceInterfaceIterator;
using qvapal::tDeviceName;
using qvapal::tInterfacePath;
using qvapal::tInterfaceType;
using qvapal::tStatus;

// A swapped findForDevice call must not compile: neither plain texts nor
// the other wrapper convert to an argument type.
static_assert(!std::is_convertible<const char*, tInterfaceType>::value, "");
static_assert(!std::is_convertible<const char*, tDeviceName>::value, "");
static_assert(!std::is_convertible<tDeviceName, tInterfaceType>::value, "");
static_assert(!std::is_convertible<tInterfaceType, tDeviceName>::value, "");

// The type matched in every test; each decoy in build differs from it in one way.
const tInterfaceType kType("drover_qv4711k");

// Encodes v as four little-endian bytes, so 3 becomes 03 00 00 00, which reads back as 3 through a
// uint32_t on a little-endian host.
std::string le32(std::uint32_t v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                       static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A driver tree with two matching devices, decoys that must not match and
// a device of another interface type.
class DriverTree : public ::testing::Test {
protected:
    void SetUp() override { build(root); }

    static void build(const TempDir& dir) {
        // Interface directory names carry a literal backslash followed by 0; in this source "\\0"
        // is those two characters, not a NUL.
        const std::string interface0 = dir / "dev0/deviceInterfaces/drover_qv4711k\\0";
        const std::string interface1 = dir / "dev1/deviceInterfaces/drover_qv4711k\\0";
        TempDir::write(interface0 + "/interfacePath", "/dev/qv/dev0\\drover_qv4711k\\0");
        // dev1's path ends in a newline, which a later test expects to survive the read.
        TempDir::write(interface1 + "/interfacePath", "/dev/qv/dev1\\drover_qv4711k\\0\n");
        TempDir::write(dir / "dev0/busProperties/pcieMaxTransferRate", le32(3));
        TempDir::write(dir / "dev0/busProperties/threeBytes", std::string("\x01\x02\x03", 3));
        // 5000 bytes, more than the 4096 that one property read takes.
        TempDir::write(dir / "dev0/busProperties/big", std::string(5000, 'b'));
        TempDir::write(dir / "dev0/busProperties/empty", "");
        // The serial number includes its NUL, so a read reports 9 bytes.
        TempDir::write(dir / "dev0/deviceProperties/serialNumber", std::string("01A2B3C4\0", 9));
        TempDir::write(dir / "dev1/busProperties/pcieMaxTransferRate", le32(2));
        // Decoys: no backslash after the type; a file instead of a directory;
        // a longer type name; another type.
        std::filesystem::create_directories(dir / "dev1/deviceInterfaces/drover_qv4711k");
        TempDir::write(dir / "dev1/deviceInterfaces/drover_qv4711k\\file", "x");
        std::filesystem::create_directories(dir / "dev1/deviceInterfaces/drover_qv4711kx\\0");
        std::filesystem::create_directories(dir / "dev2/deviceInterfaces/other\\0");
    }

    // Collects currentEntry from the iterator's current position to its end, so the iterator is at
    // its end afterwards.
    std::vector<std::string> entries(tDeviceInterfaceIterator& it) {
        std::vector<std::string> out;
        for (; !it.atEnd(); it.next()) out.emplace_back(it.currentEntry());
        return out;
    }

    TempDir root{"qvdrv"};
};

TEST_F(DriverTree, FindAllListsMatchingDirectoriesInOrder) {
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus s;
    it.findAll(kType, s);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(entries(it), (std::vector<std::string>{root / "dev0/deviceInterfaces/drover_qv4711k\\0",
                                                     root / "dev1/deviceInterfaces/drover_qv4711k\\0"}));
    it.release();
    EXPECT_TRUE(it.atEnd());
}

TEST_F(DriverTree, DeviceNamesAndInterfacePaths) {
    // Given without the trailing separator: the root is normalised.
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus s;
    it.findAll(kType, s);
    std::vector<std::string> names;
    std::vector<std::string> paths;
    for (; !it.atEnd(); it.next()) {
        tBasicString name;
        it.getDeviceName(name, s);
        names.emplace_back(name.view());
        tInterfacePath path{};
        it.getInterfacePath(path, s);
        // path.length counts the terminator, so the text is length - 1 bytes.
        paths.emplace_back(path.path, path.length - 1);
        EXPECT_EQ(path.path[path.length - 1], '\0');
    }
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(names, (std::vector<std::string>{"dev0", "dev1"}));
    // Copied unchanged: the trailing newline stays.
    EXPECT_EQ(paths, (std::vector<std::string>{"/dev/qv/dev0\\drover_qv4711k\\0",
                                               "/dev/qv/dev1\\drover_qv4711k\\0\n"}));
}

TEST_F(DriverTree, FindForDeviceSearchesOneDevice) {
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus s;
    it.findForDevice(kType, tDeviceName("dev1"), s);
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(entries(it), (std::vector<std::string>{root / "dev1/deviceInterfaces/drover_qv4711k\\0"}));

    // dev2 holds only another type's interface and absent has no directory; both give an empty
    // result while the status stays 0.
    it.findForDevice(kType, tDeviceName("dev2"), s);
    EXPECT_TRUE(it.atEnd());
    it.findForDevice(kType, tDeviceName("absent"), s);
    EXPECT_TRUE(it.atEnd());
    it.findAll(tInterfaceType("nosuchtype"), s);
    EXPECT_TRUE(it.atEnd());
    EXPECT_EQ(s.code, 0) << "no match is no error";
}

TEST_F(DriverTree, NamesThatWouldWidenTheSearchAreRejected) {
    // Each name holds a pattern character, a path separator, a parent step or a backslash, or is
    // empty, and so could reach other directories; both the device name and the interface type
    // must refuse them.
    const char* const bad[] = {"*", "dev?", "dev[01]", "../dev0", "..", "dev0/..", "a/b", "dev\\0", "", "dev]"};
    for (const char* name : bad) {
        tDeviceInterfaceIterator it(root.path().c_str());
        tStatus s;
        it.findForDevice(kType, tDeviceName(name), s);
        EXPECT_EQ(s.code, -52005) << name;
        EXPECT_TRUE(it.atEnd()) << name;
        tStatus t;
        it.findAll(tInterfaceType(name), t);
        EXPECT_EQ(t.code, -52005) << name;
    }
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus s;
    // A null device name is refused the same way.
    it.findForDevice(kType, tDeviceName(nullptr), s);
    EXPECT_EQ(s.code, -52005);
}

TEST(DeviceInterfaceRoot, PatternCharactersInTheRootMatchLiterally) {
    TempDir parent("qvroot");
    // The root's own name contains [1] and *; if they acted as patterns, the sibling fix1x tree
    // would match too.
    TempDir::write(parent / "fix[1]*/dev0/deviceInterfaces/drover_qv4711k\\0/interfacePath", "p");
    TempDir::write(parent / "fix1x/dev9/deviceInterfaces/drover_qv4711k\\0/interfacePath", "q");
    tDeviceInterfaceIterator it((parent / "fix[1]*/").c_str());
    tStatus s;
    it.findAll(kType, s);
    ASSERT_EQ(s.code, 0);
    ASSERT_EQ(it.matchCount(), 1u);
    tBasicString name;
    it.getDeviceName(name, s);
    EXPECT_EQ(name.view(), "dev0");
}

TEST(DeviceInterfaceRoot, ProductionRootIsTheDriverTree) {
    EXPECT_STREQ(tDeviceInterfaceIterator::kDriverRoot, "/proc/driver/qv/");
}

TEST_F(DriverTree, InterfacePathLimits) {
    struct Case {
        std::size_t bytes;
        std::int64_t code;
    } const cases[] = {{0, 0}, {255, 0}, {256, -52019}, {6000, -52019}};
    for (const Case& c : cases) {
        TempDir tree("qvlen");
        TempDir::write(tree / "d/deviceInterfaces/drover_qv4711k\\0/interfacePath", std::string(c.bytes, 'p'));
        tDeviceInterfaceIterator it(tree.path().c_str());
        tStatus s;
        it.findAll(kType, s);
        tInterfacePath path;
        path.length = 12345;
        it.getInterfacePath(path, s);
        EXPECT_EQ(s.code, c.code) << c.bytes;
        if (c.code == 0) {
            EXPECT_EQ(path.length, c.bytes + 1);
            EXPECT_EQ(std::string(path.path), std::string(c.bytes, 'p'));
        } else {
            EXPECT_EQ(path.length, 12345u) << "nothing is copied on failure";
        }
    }
}

TEST_F(DriverTree, PropertyReads) {
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus search;
    it.findForDevice(kType, tDeviceName("dev0"), search);
    ASSERT_FALSE(it.atEnd());

    // A null destination with capacity 0 works as a size query: it returns an error status yet
    // stores the size in count, even for an empty property, while the same empty property read
    // with a destination succeeds. A capacity equal to the size succeeds without adding a
    // terminator.
    struct Case {
        const char* name;
        std::size_t capacity;
        bool withDestination;
        std::int64_t code;
        std::size_t count;
    } const cases[] = {
        {"threeBytes", 4, true, 0, 3},
        {"threeBytes", 3, true, 0, 3},
        {"threeBytes", 2, true, -52019, 3},
        {"threeBytes", 0, false, -52019, 3},  // the size query
        {"empty", 0, false, -52019, 0},
        {"empty", 0, true, 0, 0},
        {"big", 8192, true, 0, 4096},         // only the first 4096 bytes are read
        {"missing", 16, true, -52006, 777},   // count left as it was
        {"missing", 0, false, -52006, 777},
    };
    // For a missing property count keeps 777, and every failing case must leave the 0x5A fill in
    // place.
    for (const Case& c : cases) {
        char destination[8192];
        std::memset(destination, 0x5A, sizeof destination);
        std::size_t count = 777;
        tStatus s;
        it.getBusProperty(c.name, c.withDestination ? destination : nullptr, c.capacity, &count, s);
        SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
        EXPECT_EQ(s.code, c.code);
        EXPECT_EQ(count, c.count);
        if (c.code == 0 && std::strcmp(c.name, "threeBytes") == 0) {
            EXPECT_EQ(std::memcmp(destination, "\x01\x02\x03", 3), 0);
            EXPECT_EQ(destination[3], 0x5A);
        }
        if (c.code != 0) {
            EXPECT_EQ(destination[0], 0x5A) << "nothing is copied on failure";
        }
    }

    std::uint32_t rate = 0;
    tStatus s;
    // A null count pointer is accepted when only the value matters.
    it.getBusProperty("pcieMaxTransferRate", &rate, sizeof rate, nullptr, s);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(rate, 3u);
    char serial[16] = {};
    std::size_t count = 0;
    // Device properties are read from deviceProperties, not from the same device's busProperties.
    it.getDeviceProperty("serialNumber", serial, sizeof serial, &count, s);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(count, 9u);
    EXPECT_STREQ(serial, "01A2B3C4");
}

TEST_F(DriverTree, OperationsWithoutAMatchOrWithAnError) {
    tDeviceInterfaceIterator it(root.path().c_str());
    tStatus s;
    it.findAll(tInterfaceType("nosuchtype"), s);
    std::size_t count = 5;
    // With no match, a property read fails and leaves count untouched.
    it.getBusProperty("pcieMaxTransferRate", nullptr, 0, &count, s);
    EXPECT_EQ(s.code, -52006);
    EXPECT_EQ(count, 5u);

    tStatus failed;
    // A status that already holds an error stops the search, and later calls leave its code as it
    // was.
    failed.setCode(-52008, "x", "y", 1);
    it.findAll(kType, failed);
    EXPECT_TRUE(it.atEnd()) << "a failed status stops the search";
    tBasicString name;
    it.getDeviceName(name, failed);
    EXPECT_EQ(failed.code, -52008);
}

}  // namespace
