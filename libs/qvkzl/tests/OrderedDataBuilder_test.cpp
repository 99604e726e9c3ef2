/*
 * Checks the exact JSON text the builder writes: after a raise, on an empty status, across two
 * builders, into payloads it must not touch, and into an existing translator_info. It also checks
 * that the payload grows, that adds do nothing after a failed allocation, and that formatBounded
 * caps its output. Expected strings are built from kRaised and kBlockStart, so each case shows
 * only what it adds.
 */
#include <qvkzl/OrderedDataBuilder.h>
#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace qvkzl {
namespace {

// Its file, line, component and error_constant name reappear in kRaised.
const qverr::SourceLocation kVersionCheck{"ConfigurationDocument", 120, "qvorvelvudeviexpert",
                                          names::kErrorFileTooNewForSoftware};
// The members setCodeAt writes, without the closing brace, so expected payloads read kRaised + ","
// + block.
const std::string kRaised =
    R"({"error_constant":"qvkzl::kErrorFileTooNewForSoftware","file":"ConfigurationDocument",)"
    R"("line":120,"component":"qvorvelvudeviexpert")";
// What the constructor writes for a new block, up to the opening bracket of ordered_data.
const std::string kBlockStart =
    R"("translator":"kzlator_qvOrvelVudEVIExpert","translator_info":{"is_debug":"0","version":1,)"
    R"("ordered_data":[)";

TEST(OrderedDataBuilder, LayoutAfterARaise) {
    qverr::Status s;
    ASSERT_TRUE(s.setCodeAt(kErrorFileTooNewForSoftware, kVersionCheck));
    // The adds on this temporary run before it is destroyed at the end of the statement. The
    // closing "]}}" ends the list, translator_info and the payload.
    OrderedDataBuilder(s, kTranslatorName)
        .addUInt32Usage(kUsageTypeFileVersion, 5)
        .addUInt32Usage(kUsageTypeSupportedVersion, 1)
        .addUInt32Usage(kUsageTypeOldestCompatibleVersion, 2);
    EXPECT_EQ(std::string(s.text),
              kRaised + "," + kBlockStart +
                  R"({"type":"usage","usage":"kUsageTypeFileVersion","value":5,"value_type":"uint32_t"},)"
                  R"({"type":"usage","usage":"kUsageTypeSupportedVersion","value":1,"value_type":"uint32_t"},)"
                  R"({"type":"usage","usage":"kUsageTypeOldestCompatibleVersion","value":2,)"
                  R"("value_type":"uint32_t"}]}})");
}

TEST(OrderedDataBuilder, ElementKinds) {
    struct Case {
        const char* name;
        void (*add)(OrderedDataBuilder&);
        const char* element;
    };
    const Case cases[] = {
        {"elaboration", [](OrderedDataBuilder& b) { b.addElaboration("Failed to read file"); },
         R"({"type":"elaboration","usage":"Failed to read file"})"},
        {"string", [](OrderedDataBuilder& b) { b.addStringUsage(kUsageTypeToken, "PCI:0/1"); },
         R"({"type":"usage","usage":"kUsageTypeToken","value":"PCI:0/1","value_type":"string"})"},
        {"escaped", [](OrderedDataBuilder& b) { b.addStringUsage("u\"1", "a\"b\\c\n\x01"); },
         R"({"type":"usage","usage":"u\"1","value":"a\"b\\c\n\u0001","value_type":"string"})"},
        {"uint16", [](OrderedDataBuilder& b) { b.addUInt16Usage("n", 65535); },
         R"({"type":"usage","usage":"n","value":65535,"value_type":"uint32_t"})"},
        {"uint32", [](OrderedDataBuilder& b) { b.addUInt32Usage("n", 4294967295u); },
         R"({"type":"usage","usage":"n","value":4294967295,"value_type":"uint32_t"})"},
        {"int32", [](OrderedDataBuilder& b) { b.addInt32Usage("DataType", -5); },
         R"({"type":"usage","usage":"DataType","value":-5,"value_type":"int32_t"})"},
        {"uint64", [](OrderedDataBuilder& b) { b.addUInt64Usage(kUsageTypeValue, 18446744073709551615ull); },
         R"({"type":"usage","usage":"kUsageTypeValue","value":"18446744073709551615","value_type":"uint64_t"})"},
    };
    // Each case gets a fresh status, so its element stands alone in the list.
    for (const Case& c : cases) {
        qverr::Status s;
        OrderedDataBuilder b(s, kTranslatorName);
        c.add(b);
        // On an empty status the block is the whole payload.
        EXPECT_EQ(std::string(s.text), "{" + kBlockStart + c.element + "]}}") << c.name;
    }
}

// The second builder finds the existing ordered_data list and appends at its end. The three
// elements end up in one list, in the order one, two, three.
TEST(OrderedDataBuilder, SecondBuilderContinuesTheSameList) {
    qverr::Status s;
    s.setCodeAt(kErrorFileTooNewForSoftware, kVersionCheck);
    OrderedDataBuilder(s, kTranslatorName).addElaboration("one");
    OrderedDataBuilder(s, kTranslatorName).addElaboration("two").addElaboration("three");
    EXPECT_EQ(std::string(s.text), kRaised + "," + kBlockStart +
                                       R"({"type":"elaboration","usage":"one"},)"
                                       R"({"type":"elaboration","usage":"two"},)"
                                       R"({"type":"elaboration","usage":"three"}]}})");
}

TEST(OrderedDataBuilder, PayloadOfAnotherTranslatorIsLeftAlone) {
    // A non-string translator reads as an empty string, so its length never matches. The last two
    // payloads are claimed by this translator, but translator_info is not an object, or
    // ordered_data is not an array.
    const char* others[] = {
        R"({"translator":"kzlator_other","translator_info":{"ordered_data":[]}})",
        R"({"translator":"kzlator_qvOrvelVudEVIExpertX"})",  // longer
        R"({"translator":"kzlator_qvOrvel"})",               // prefix
        R"({"translator":1})",                               // not a string reads as ""
        // the same translator, but translator_info is not an object
        R"({"translator":"kzlator_qvOrvelVudEVIExpert","translator_info":[1]})",
        R"({"translator":"kzlator_qvOrvelVudEVIExpert","translator_info":{"ordered_data":{}}})",
    };
    for (const char* payload : others) {
        qverr::Status s;
        s.setPayload(payload);
        // The whole capacity is compared, so even bytes past the terminator must stay as they
        // were.
        const std::string before(s.text, s.capacity);
        OrderedDataBuilder(s, kTranslatorName).addElaboration("x").addUInt64Usage("n", 1);
        EXPECT_EQ(std::string(s.text, s.capacity), before) << payload;
    }
}

// Inserting at the object's opening brace puts the three members before "extra".
TEST(OrderedDataBuilder, ExistingTranslatorInfoGetsTheMembersInFront) {
    qverr::Status s;
    s.setPayload(R"({"translator":"kzlator_qvOrvelVudEVIExpert","translator_info":{"extra":true}})");
    OrderedDataBuilder(s, kTranslatorName).addElaboration("e");
    EXPECT_STREQ(s.text,
                 R"({"translator":"kzlator_qvOrvelVudEVIExpert","translator_info":{"is_debug":"0","version":1,)"
                 R"("ordered_data":[{"type":"elaboration","usage":"e"}],"extra":true}})");

    // The same translator without translator_info gets one appended.
    qverr::Status t;
    t.setPayload(R"({"translator":"kzlator_qvOrvelVudEVIExpert","a":1})");
    OrderedDataBuilder(t, kTranslatorName).addElaboration("e");
    EXPECT_STREQ(t.text, R"({"translator":"kzlator_qvOrvelVudEVIExpert","a":1,"translator_info":)"
                         R"({"is_debug":"0","version":1,"ordered_data":[{"type":"elaboration","usage":"e"}]}})");
}

// Each element here is about 169 bytes, about 3,400 for all twenty. Together with the raise
// members this needs more than 2048 bytes, and capacity ends at 4096.
TEST(OrderedDataBuilder, GrowsThePayloadAsNeeded) {
    qverr::Status s;
    s.setCodeAt(kErrorFileTooNewForSoftware, kVersionCheck);
    OrderedDataBuilder b(s, kTranslatorName);
    const std::string text(90, 't');
    for (int i = 0; i < 20; ++i) b.addStringUsage(kUsageTypeFilePath, text.c_str());
    EXPECT_EQ(s.capacity, 4096u);
    // Still one well-formed object whose list holds every element.
    ASSERT_EQ(qverr::json::containerEnd(s.text), s.text + std::strlen(s.text) - 1);
    const char* list = qverr::json::findMember(qverr::json::findMember(s.text, "translator_info"), "ordered_data");
    // Walks the ordered_data list element by element, counting each one.
    int count = 0;
    for (const char* e = qverr::json::firstElement(list); e != nullptr;
         e = qverr::json::nextElement(qverr::json::parseValue(e))) {
        ++count;
    }
    EXPECT_EQ(count, 20);
}

// Every nonzero reallocation fails, while size 0 still goes through the default. No payload is
// ever made, so text stays null and the code of -1 set beforehand is untouched.
TEST(OrderedDataBuilder, FailedAllocationMakesAddsNoOps) {
    qverr::Status s;
    s.reallocate = [](qverr::Status& st, std::uint32_t size) {
        return size == 0 ? qverr::Status::defaultReallocate(st, 0) : false;
    };
    s.code = -1;
    OrderedDataBuilder(s, kTranslatorName).addElaboration("x");
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(s.code, -1);
}

// Byte 100 keeping 'x' shows that nothing was written past the capped 100 bytes.
TEST(FormatBounded, WritesAtMostOneHundredBytes) {
    char buffer[200];
    std::memset(buffer, 'x', sizeof buffer);
    const std::string longText(150, 'a');
    formatBounded(buffer, sizeof buffer, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(buffer), 99u);
    EXPECT_EQ(buffer[100], 'x');
    formatBounded(buffer, 100, "%lu", 18446744073709551615ul);
    EXPECT_STREQ(buffer, "18446744073709551615");
}

}  // namespace
}  // namespace qvkzl
