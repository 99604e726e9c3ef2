/*
 * Tests the PCI device iterator and its factory against a fake driver tree kept in a temporary
 * directory. Each test adds devices and their bus or device properties to the tree, has the
 * factory create a fresh iterator over the tree's root, and checks several things: the token built
 * from the PCI identity and the slot path, the properties read back, the limits that make a read
 * throw a qverr code, and the order of iteration. Each iterator searches the tree when it is
 * created, so a test fills the tree before it calls iterate().
 */
#include <qvjsonconfig/APALDeviceIterator.h>

#include <memory>

#include "SyncTestSupport.h"

namespace qvjsonconfig {
namespace test {
namespace {

using internal::APALDeviceIteratorFactoryPCI;
using internal::APALDeviceIteratorPCI;

class APALDeviceIteratorTest : public ::testing::Test {
  protected:
    // The factory hands back a raw pointer, so wrapping it lets each test own the iterator and
    // have it deleted.
    std::unique_ptr<DeviceIteratorInterface> iterate() {
        return std::unique_ptr<DeviceIteratorInterface>(factory_.createIterator());
    }

    // The token of the only device of the tree.
    std::string onlyToken() {
        auto devices = iterate();
        // This is EXPECT, not ASSERT, so an empty tree records a failure and still calls token(),
        // which throws at the end of the iteration (-52006).
        EXPECT_FALSE(devices->atEnd());
        return devices->token();
    }

    FakeDriverTree tree_;
    // Members are built in the order they are declared, so tree_ already exists when its root() is
    // handed to the factory here.
    APALDeviceIteratorFactoryPCI factory_{FakeDriverTree::kType, tree_.root().c_str()};
};

TEST_F(APALDeviceIteratorTest, TokenJoinsThePciIdentityAndTheSlotPath) {
    tree_.addDevice("qv0");
    // The fake device's default identity is vendor 7F3A, device 3D91, subsystem vendor 7F3A and
    // subsystem 4E04 (joined as SUBSYS), revision 01, and slot path "S" after the slash.
    EXPECT_EQ(onlyToken(), "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S");
}

TEST_F(APALDeviceIteratorTest, TokenFormatsEveryIdentifierAsUpperCaseHexOfAtLeastItsWidth) {
    struct Case {
        const char* what;
        FakeDriverTree::Pci pci;
        std::string expected;
    };
    // Vendor and device are padded to four digits, subsystem vendor and subsystem to four each
    // before they are joined, and revision to two; a lower-case 0xb prints as B.
    FakeDriverTree::Pci narrow;
    narrow.vendor = 0xA;
    narrow.device = 0xb;
    narrow.subsystemVendor = 0xc;
    narrow.subsystem = 0xd;
    narrow.revision = 0xe;
    // Fields left unset keep their defaults, such as device 3D91; 0x12345 prints all five digits
    // and is never cut to four.
    FakeDriverTree::Pci wide;
    wide.vendor = 0x12345;
    wide.subsystem = 0xABCDEF01;
    wide.revision = 0x1AB;
    FakeDriverTree::Pci slots;
    slots.slotPath = "PXI1/slot 2/\\fn 0";
    FakeDriverTree::Pci emptySlot;
    emptySlot.slotPath = "";
    const Case cases[] = {
        {"short values are zero-padded", narrow, "PCI:VEN_000A&DEV_000B&SUBSYS_000C000D&REV_0E/S"},
        {"wide values print in full", wide, "PCI:VEN_12345&DEV_3D91&SUBSYS_7F3AABCDEF01&REV_1AB/S"},
        {"the slot path is taken as the driver gives it", slots,
         "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/PXI1/slot 2/\\fn 0"},
        {"a slot path of one byte (its terminator) adds nothing", emptySlot,
         "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Adding the device and removing it again leaves each case with exactly one device for
        // onlyToken.
        tree_.addDevice("qv0", c.pci);
        // The revision of the wide case needs more than its usual byte.
        if (c.pci.revision > 0xFF) tree_.setBusValue("qv0", "pciRevision", c.pci.revision, 2);
        EXPECT_EQ(onlyToken(), c.expected);
        tree_.removeDevice("qv0");
    }
}

TEST_F(APALDeviceIteratorTest, TokenReadsShortIdentifiersAsLittleEndianNumbers) {
    tree_.addDevice("qv0");
    // Values are written as little-endian bytes of the given width: 0x91 in one byte reads as
    // DEV_0091, and the three bytes of 0x024E04 read as subsystem 24E04, which is wider than four
    // digits and so prints in full after 7F3A.
    tree_.setBusValue("qv0", "pciVendorID", 0x7F3A, 2);
    tree_.setBusValue("qv0", "pciDeviceID", 0x91, 1);
    tree_.setBusValue("qv0", "pciSubsystemID", 0x024E04, 3);
    EXPECT_EQ(onlyToken(), "PCI:VEN_7F3A&DEV_0091&SUBSYS_7F3A24E04&REV_01/S");
}

TEST_F(APALDeviceIteratorTest, TokenOfAnEmptySlotPathPropertyEndsWithTheSeparator) {
    tree_.addDevice("qv0");
    tree_.setBusBytes("qv0", "pciSlotPath", "");
    EXPECT_EQ(onlyToken(), "PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/");
}

TEST_F(APALDeviceIteratorTest, TokenFailsWholeWhenAPieceIsMissingOrTooLarge) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        std::int32_t code;
    };
    const Case cases[] = {
        {"vendor of 5 bytes", [&] { tree_.setBusBytes("qv0", "pciVendorID", littleEndian(0x7F3A, 5)); }, -52019},
        {"missing revision", [&] { tree_.removeBusProperty("qv0", "pciRevision"); }, -52006},
        {"missing subsystem vendor", [&] { tree_.removeBusProperty("qv0", "pciSubsystemVendorID"); }, -52006},
        {"missing slot path", [&] { tree_.removeBusProperty("qv0", "pciSlotPath"); }, -52006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_.addDevice("qv0");
        // The spoiling runs after addDevice has written the defaults, and the iterator is created
        // only afterwards.
        c.spoil();
        auto devices = iterate();
        // expectQverr runs the call, expects a qverr::Exception, and returns its payload.
        const Payload payload = expectQverr([&] { devices->token(); });
        EXPECT_EQ(payload.code(), c.code);
        tree_.removeDevice("qv0");
    }
}

TEST_F(APALDeviceIteratorTest, PropertiesComeBackAsTheDriverWroteThem) {
    tree_.addDevice("qv0");
    tree_.setDeviceText("qv0", "serialNumber", "0321A0B1");
    tree_.setDeviceBytes("qv0", "empty", "");
    tree_.setDeviceBytes("qv0", "threeBytes", std::string("\x01\x02\x03", 3));
    tree_.setBusBytes("qv0", "modelName", std::string("IF\0", 3));
    auto devices = iterate();

    // The initial "stale" shows that each read replaces the text rather than appending to it.
    std::string text = "stale";
    devices->deviceProperty("serialNumber", text);
    EXPECT_EQ(text, "0321A0B1");
    devices->deviceProperty("empty", text);
    EXPECT_EQ(text, "");
    devices->busProperty("modelName", text);
    // The trailing NUL byte of "IF\0" is dropped when the property is read as text.
    EXPECT_EQ(text, "IF");

    std::uint32_t value = 0xFFFFFFFF;
    devices->deviceProperty("threeBytes", value);
    // The bytes 01 02 03 read little-endian give 0x030201, and the missing top byte becomes zero
    // rather than keeping the FF of 0xFFFFFFFF.
    EXPECT_EQ(value, 0x030201u) << "the bytes a short property lacks are zero";
    devices->busProperty("pciBusNumber", value);
    EXPECT_EQ(value, 4u);

    EXPECT_EQ(devices->interfacePath(), "/dev/qv/qv0\\drover_qv4711k\\0");
    EXPECT_EQ(devices->deviceName(), "qv0");
}

TEST_F(APALDeviceIteratorTest, PropertyFailuresAreThrownAndLeaveTheDestinationAlone) {
    tree_.addDevice("qv0");
    tree_.setBusBytes("qv0", "wide", littleEndian(1, 5));
    auto devices = iterate();

    // The value 77 and the text "kept" show that a failed read leaves the destination untouched.
    std::uint32_t value = 77;
    EXPECT_EQ(expectQverr([&] { devices->busProperty("wide", value); }).code(), -52019);
    EXPECT_EQ(expectQverr([&] { devices->busProperty("missing", value); }).code(), -52006);
    EXPECT_EQ(expectQverr([&] { devices->deviceProperty("missing", value); }).code(), -52006);
    EXPECT_EQ(value, 77u);

    std::string text = "kept";
    EXPECT_EQ(expectQverr([&] { devices->deviceProperty("missing", text); }).code(), -52006);
    EXPECT_EQ(text, "kept");
}

TEST_F(APALDeviceIteratorTest, InterfacePathOverItsLimitIsRefused) {
    tree_.addDevice("qv0");
    const std::string interface = tree_.root() + "qv0/deviceInterfaces/drover_qv4711k\\0/interfacePath";
    // An interface path of 255 bytes is accepted and one of 256 bytes is refused with -52019. A
    // fresh iterator is needed to see the rewritten file.
    writeFile(interface, std::string(255, 'p'));
    EXPECT_EQ(iterate()->interfacePath(), std::string(255, 'p'));
    writeFile(interface, std::string(256, 'p'));
    auto devices = iterate();
    EXPECT_EQ(expectQverr([&] { devices->interfacePath(); }).code(), -52019);
}

TEST_F(APALDeviceIteratorTest, DevicesComeInTheOrderOfTheirPathsAndOnlyOfTheType) {
    FakeDriverTree::Pci second;
    second.slotPath = "B";
    // qv1 is added before qv0, yet qv0 comes first: the order follows the device paths, not the
    // order in which the devices were added.
    tree_.addDevice("qv1", second);
    tree_.addDevice("qv0");
    // This device has only an interface of another type, so the iteration skips it.
    std::filesystem::create_directories(tree_.root() + "other/deviceInterfaces/other_type\\0");

    auto devices = iterate();
    std::vector<std::string> seen;
    for (; !devices->atEnd(); devices->next()) seen.push_back(devices->deviceName() + " " + devices->token());
    EXPECT_EQ(seen, (std::vector<std::string>{"qv0 PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/S",
                                              "qv1 PCI:VEN_7F3A&DEV_3D91&SUBSYS_7F3A4E04&REV_01/B"}));
    // next() returns the iterator itself even past the end, and atEnd() stays true.
    EXPECT_EQ(&devices->next(), devices.get()) << "next chains, also at the end";
    EXPECT_TRUE(devices->atEnd());
    EXPECT_EQ(expectQverr([&] { devices->token(); }).code(), -52006);
}

TEST_F(APALDeviceIteratorTest, EachIteratorSearchesTheTreeAgain) {
    // This iterator is created over an empty tree; adding qv0 later changes only the iterators
    // created afterwards.
    auto before = iterate();
    EXPECT_TRUE(before->atEnd()) << "no present device is no error";
    tree_.addDevice("qv0");
    EXPECT_FALSE(iterate()->atEnd());
    EXPECT_TRUE(before->atEnd());
}

TEST_F(APALDeviceIteratorTest, AnInterfaceTypeThatWouldWidenTheSearchIsRefused) {
    tree_.addDevice("qv0");
    // The refused types are the empty type, a wildcard, one that climbs out with "..", and one
    // holding "?". Each is refused with -52005 when createIterator is called.
    for (const char* type : {"", "*", "drover_qv4711k/..", "drover?qv4711k"}) {
        SCOPED_TRACE(type);
        const APALDeviceIteratorFactoryPCI factory(type, tree_.root().c_str());
        // The delete frees the iterator should createIterator ever return one.
        EXPECT_EQ(expectQverr([&] { delete factory.createIterator(); }).code(), -52005);
    }
    // A null type given straight to the iterator's constructor is refused with the same code.
    EXPECT_EQ(expectQverr([&] { APALDeviceIteratorPCI devices(nullptr, tree_.root().c_str()); }).code(), -52005);
}

}  // namespace
}  // namespace test
}  // namespace qvjsonconfig
