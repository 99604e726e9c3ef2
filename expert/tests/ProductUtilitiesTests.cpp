/*
 * Tests nUtils helpers that map model texts to product IDs and classify product IDs. Other helpers
 * translate PCIe rates and locale IDs to indices and read four-byte bus properties from a driver
 * tree. Table-driven cases pair each input with its expected output and name the failing case
 * through SCOPED_TRACE or streamed text. The bus-property fixture builds a scratch tree with one
 * device interface and property files of several sizes, then walks it with qvapal's
 * device-interface iterator.
 */
#include <gtest/gtest.h>
#include <orvelexpert/nUtils.h>
#include <qvapal/deviceInterface.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <vudevicpp/hresultexception.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Matching ignores letter case but not a leading or trailing space or a shortened text, and empty
// or null text gives 0. The last two models give 0 as well, even though 0x4E01 maps back to "QV
// PXIe-6415" in the reverse lookup.
TEST(OrvelProductPredicates, ModelTextsGiveTheirProducts) {
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"QV PXIe-4713", 0x4E08}, {"QV PXIe-4712", 0x4E03}, {"QV PXIe-4711", 0x4E04},
        {"QV Vadr-8361", 0x4E05}, {"QV Vadr-8362", 0x4E07}, {"QV Vadr-8364", 0x4E09},
        {"QV Orq-8365", 0x4E0A},  {"QV Plov-9047", 0x4E06},
        {"qv pxie-4711", 0x4E04}, {"QV VADR-8364", 0x4E09},
        // Near misses and the modules no text names.
        {"QV PXIe-4711 ", 0}, {" QV PXIe-4711", 0}, {"QV PXIe-471", 0}, {"", 0}, {nullptr, 0},
        {"QV PXIe-6415", 0}, {"QV PXIe-6230", 0},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE needs non-null text, so the null case gets a label of its own.
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        EXPECT_EQ(nUtils::productIdFromModelName(c.text), c.expected);
    }
    // The table still names the LO source module.
    EXPECT_STREQ(nUtils::modelNameFromProductId(0x4E01), "QV PXIe-6415");
}

// Only 0x4E03, 0x4E04 and 0x4E08 are IF modules, and only 0x4E03 and 0x4E08 of those take an LO
// association. 0x14E03 differs from 0x4E03 only above the low 16 bits and fails all three
// predicates, so those bits are not ignored.
TEST(OrvelProductPredicates, KindsOfProducts) {
    const struct {
        std::uint32_t id;
        bool ifModule;
        bool loAssociation;
        bool head;
    } cases[] = {
        {0x4E01, false, false, false}, {0x4E02, false, false, false}, {0x4E03, true, true, false},
        {0x4E04, true, false, false},  {0x4E05, false, false, true},  {0x4E06, false, false, false},
        {0x4E07, false, false, true},  {0x4E08, true, true, false},   {0x4E09, false, false, true},
        {0x4E0A, false, false, true},  {0x0, false, false, false},    {0x14E03, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(nUtils::isIFModuleId(c.id), c.ifModule);
        EXPECT_EQ(nUtils::takesLOAssociation(c.id), c.loAssociation);
        EXPECT_EQ(nUtils::isHeadId(c.id), c.head);
    }
    // The model form ignores case like productIdFromModelName, and rejects a trailing space, empty
    // text and null.
    for (const char* model : {"QV PXIe-4713", "qv pxie-4712", "QV PXIE-4711"}) {
        EXPECT_TRUE(nUtils::isIFModuleModel(model)) << model;
    }
    for (const char* model : {"QV PXIe-6415", "QV Vadr-8361", "QV PXIe-4711 ", "", static_cast<const char*>(nullptr)}) {
        EXPECT_FALSE(nUtils::isIFModuleModel(model)) << (model != nullptr ? model : "(null)");
    }
}

TEST(OrvelProductPredicates, PcieRateIndexAndLanguageIndex) {
    // Rates 1 to 3 give indices 0 to 2; 0 and anything above 3 give -1.
    const std::pair<std::uint32_t, std::int32_t> rates[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, -1}, {0xFFFFFFFF, -1}};
    for (const auto& [rate, index] : rates) EXPECT_EQ(nUtils::pcieRateIndex(rate), index) << rate;

    const std::pair<std::uint32_t, std::int32_t> locales[] = {{1033, 0}, {1036, 1}, {1031, 2}, {1041, 3},
                                                              {1042, 4}, {1028, 5}, {2052, 5}};
    for (const auto& [lcid, index] : locales) {
        // The second argument is the fallback; each LCID listed has its own index, so 3 is never
        // returned here, and 1028 and 2052 share index 5.
        EXPECT_EQ(nUtils::languageIndexFromLcid(lcid, 3), index) << lcid;
    }
    EXPECT_EQ(nUtils::languageIndexFromLcid(1049, 0), 0);  // Russian has no message language
    EXPECT_EQ(nUtils::languageIndexFromLcid(2057, 2), 2);  // nor has English (United Kingdom) its own
}

// A driver tree with one IF-module device and bus properties of several sizes.
class BusProperties : public ::testing::Test {
protected:
    void SetUp() override {
        // "\\0" is a backslash followed by the digit 0, so the last component is one directory
        // name ending in those two characters.
        fs::create_directories(root_ + "dev0/deviceInterfaces/drover_qv4711k\\0");
        // The length argument keeps the embedded zero bytes, which a constructor from a bare
        // literal would stop at.
        write("pcieMaxTransferRate", std::string("\x03\x00\x00\x00", 4));
        // Bytes 78 56 34 12 must read back as 0x12345678, so the value is decoded little-endian.
        write("pcieTransferRate", std::string("\x78\x56\x34\x12", 4));
        // Files of two and eight bytes exist only to be rejected for their size.
        write("twoBytes", std::string("\x02\x00", 2));
        write("eightBytes", std::string(8, '\x01'));
    }
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories(root_ + "dev0/busProperties");
        qvtestsupport::writeFile(root_ + "dev0/busProperties/" + name, bytes);
    }

    // scratch_ is declared before root_, so its directory exists when root_ is initialised from
    // its path.
    qvtestsupport::ScratchDir scratch_{"orvelbus"};
    std::string root_ = scratch_.path() + "/";
};

TEST_F(BusProperties, ReadsFourByteProperties) {
    qvapal::tDeviceInterfaceIterator iterator(root_.c_str());
    qvapal::tStatus status;
    iterator.findAll(qvapal::tInterfaceType("drover_qv4711k"), status);
    ASSERT_EQ(status.code, 0);
    ASSERT_FALSE(iterator.atEnd());
    EXPECT_EQ(nUtils::readBusPropertyU32(iterator, "pcieMaxTransferRate"), 3u);
    EXPECT_EQ(nUtils::readBusPropertyU32(iterator, "pcieTransferRate"), 0x12345678u);

    // Missing, short and long properties fail rather than return the preset
    // or a value with preset bytes left in it.
    for (const char* name : {"missing", "twoBytes", "eightBytes"}) {
        SCOPED_TRACE(name);
        try {
            nUtils::readBusPropertyU32(iterator, name);
            FAIL() << "no exception";
        } catch (const vudevicpp::FailException& error) {
            EXPECT_EQ(static_cast<std::uint32_t>(error.hresult()), 0x80004005u);
            qvjsonlh::CppJson info(error.errorInfo());
            EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(info.get(), "file")), "nUtils");
            EXPECT_EQ(qvjsonlh::getInt32Member(info.get(), "line"), 153);
        }
    }

    // Past the last entry there is nothing to read.
    iterator.next();
    // After next() the iterator is past its only entry, and a read there throws too.
    ASSERT_TRUE(iterator.atEnd());
    EXPECT_THROW(nUtils::readBusPropertyU32(iterator, "pcieMaxTransferRate"), vudevicpp::FailException);
}

}  // namespace
