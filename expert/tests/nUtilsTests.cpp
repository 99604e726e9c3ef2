/*
 * Tests nUtils::modelNameFromProductId. Each id from 0x4E01 to 0x4E0A maps to its model name,
 * returned as the same pointer on every call, and any other id throws a FailException whose error
 * info names the component, the file and the line where it is raised.
 */
#include <gtest/gtest.h>
#include <orvelexpert/nUtils.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <vudevicpp/hresultexception.h>

#include <set>
#include <string>

namespace {

TEST(OrvelProductTable, EveryProductHasItsModelName) {
    const struct {
        std::uint32_t id;
        const char* model;
    } expected[] = {
        {0x4E01, "QV PXIe-6415"}, {0x4E02, "QV PXIe-6230"}, {0x4E03, "QV PXIe-4712"}, {0x4E04, "QV PXIe-4711"},
        {0x4E05, "QV Vadr-8361"}, {0x4E06, "QV Plov-9047"}, {0x4E07, "QV Vadr-8362"}, {0x4E08, "QV PXIe-4713"},
        {0x4E09, "QV Vadr-8364"}, {0x4E0A, "QV Orq-8365"},
    };
    for (const auto& row : expected) {
        EXPECT_STREQ(nUtils::modelNameFromProductId(row.id), row.model) << std::hex << row.id;
    }
    // One shared string per model.
    EXPECT_EQ(nUtils::modelNameFromProductId(0x4E04), nUtils::modelNameFromProductId(0x4E04));
}

TEST(OrvelProductTable, UnknownProductFailsAtItsRaiseSite) {
    // Zero, the ids just below and above the table, the largest value, and 0x14E04, whose low 16
    // bits match a known id; so the whole 32-bit value is compared.
    for (const std::uint32_t id : {0u, 0x4E00u, 0x4E0Bu, 0xFFFFFFFFu, 0x14E04u}) {
        SCOPED_TRACE(id);
        try {
            nUtils::modelNameFromProductId(id);
            FAIL() << "no exception";
        } catch (const vudevicpp::FailException& error) {
            // The E_FAIL HRESULT.
            EXPECT_EQ(static_cast<std::uint32_t>(error.hresult()), 0x80004005u);
            qvjsonlh::CppJson info(error.errorInfo());
            EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(info.get(), "file")), "nUtils");
            EXPECT_EQ(qvjsonlh::getInt32Member(info.get(), "line"), 79);
            EXPECT_EQ(qvjsonlh::getString(qvjsonlh::getMember(info.get(), "component")), "qvorvelvudeviexpert");
        }
    }
}

}  // namespace
