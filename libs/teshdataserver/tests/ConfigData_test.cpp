/*
 * Tests ConfigDataKey and the record wrapper CalDataStructWrapper<TestRecord>. For the key they
 * cover its text form, its ordering, and building it from a stored Uid. For the record they cover
 * its two constructors: one copies a byte range and the other takes over a qvapal::tBasicString.
 * Those tests include empty, oversized and failed-allocation input, the refusal of type zero, and
 * the description and key matching the record offers. Raised errors are read back through raisedBy
 * from testSupport.h, which turns the thrown payload into fields the tests compare.
 */
#include <teshdataserver/CalDataStructWrapper.h>
#include <teshdataserver/ConfigData.h>

#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testSupport.h"

namespace {

using TeshDataServer::ConfigDataKey;
using TeshDataServer::ConfigDataType;
using TeshDataServer::UidKey;
using Record = TeshDataServer::CalDataStructWrapper<TestRecord>;

// Any nonzero type will do here; 4712 serves as a different type in the matching test, and type
// zero is refused by both constructors.
constexpr ConfigDataType kType{4711};

TEST(ConfigDataKey, TextNamesTypeInstanceReservedByteAndDescriptor) {
    struct Case {
        UidKey uid;
        std::string descriptor;
        std::string text;
    };
    // The reserved part appears only when it is nonzero. The type is printed as lower-case hex
    // with a 0x prefix and the instance in decimal. The descriptor is wrapped in quotes, and
    // quotes inside it are not escaped.
    const Case cases[] = {
        {{0x1A2, 7, 3}, "dev", "UID type 0x1a2 instance 7 reserved: 3 Device Descriptor \"dev\""},
        {{0x1A2, 7, 0}, "dev", "UID type 0x1a2 instance 7 Device Descriptor \"dev\""},
        {{0, 0, 0}, "", "UID type 0x0 instance 0 Device Descriptor \"\""},
        {{0xFFFF, 255, 255}, "", "UID type 0xffff instance 255 reserved: 255 Device Descriptor \"\""},
        {{0x10, 1, 0}, "a \"quoted\" name", "UID type 0x10 instance 1 Device Descriptor \"a \"quoted\" name\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigDataKey(c.uid, c.descriptor).toString(), c.text);
    }
}

TEST(ConfigDataKey, ComparesIdentityFirstThenDescriptorBytes) {
    const ConfigDataKey a(UidKey{1, 2, 0}, "b");
    EXPECT_EQ(a, ConfigDataKey(UidKey{1, 2, 0}, "b"));
    EXPECT_NE(a, ConfigDataKey(UidKey{1, 2, 1}, "b"));
    EXPECT_NE(a, ConfigDataKey(UidKey{1, 2, 0}, "B"));
    // The descriptor is compared by its full length, so a trailing NUL byte makes "b" and "b\0"
    // different keys.
    EXPECT_NE(a, ConfigDataKey(UidKey{1, 2, 0}, std::string("b\0", 2)));

    // Identity decides before the descriptor, type before instance before
    // the reserved byte; the shorter descriptor comes first.
    EXPECT_LT(ConfigDataKey(UidKey{1, 2, 0}, "zzz"), ConfigDataKey(UidKey{1, 3, 0}, "a"));
    // Type 1 sorts before type 2 even though its instance and reserved byte are both larger.
    EXPECT_LT(ConfigDataKey(UidKey{1, 9, 9}), ConfigDataKey(UidKey{2, 0, 0}));
    EXPECT_LT(ConfigDataKey(UidKey{1, 2, 0}), ConfigDataKey(UidKey{1, 2, 1}));
    // With equal identity and one descriptor a prefix of the other, the shorter one sorts first.
    EXPECT_LT(ConfigDataKey(UidKey{1, 2, 0}, "ab"), ConfigDataKey(UidKey{1, 2, 0}, "abc"));
    EXPECT_FALSE(a < a);
}

TEST(ConfigDataKey, BuiltFromAStoredIdentifierHasReservedZeroAndNoDescriptor) {
    // A stored Uid has only a type and an instance, so the reserved byte of the key built from it
    // is zero.
    const CalDataC::Uid uid(0xFFFF, 255);
    EXPECT_EQ(UidKey::fromUid(uid), (UidKey{0xFFFF, 255, 0}));
    const ConfigDataKey key(uid);
    EXPECT_EQ(key.uid, (UidKey{0xFFFF, 255, 0}));
    EXPECT_TRUE(key.deviceDescriptor.empty());
    // makeKey(type, instance) gives the same key as a UidKey with reserved 0 and no descriptor.
    EXPECT_EQ(ConfigDataKey::makeKey(0x90, 4), ConfigDataKey(UidKey{0x90, 4, 0}));
}

TEST(ConfigDataRecord, CopyingConstructionKeepsASeparateCopyOfTheBytes) {
    const char stored[] = "abc\0def";
    // sizeof counts the final NUL, so length is 7: "abc", the embedded NUL and "def".
    const std::size_t length = sizeof stored - 1;
    const Record record(kType, ConfigDataKey(UidKey{5, 6, 7}, "desc"), 0x1234, stored, length);

    EXPECT_EQ(record.type, kType);
    EXPECT_EQ(record.key, ConfigDataKey(UidKey{5, 6, 7}, "desc"));
    EXPECT_EQ(record.dataInstance, 0x1234);
    EXPECT_EQ(record.priority, 0);
    EXPECT_FALSE(record.isDeserialized());
    EXPECT_FALSE(record.keepsRawBytes());
    ASSERT_EQ(record.storedBytes().length(), length);
    // A different address shows that the record copied the bytes rather than keeping the caller's
    // pointer.
    EXPECT_NE(record.storedBytes().data(), stored);
    EXPECT_EQ(std::memcmp(record.storedBytes().data(), stored, length), 0);
    // The copy holds a NUL one past its length, although the length itself excludes it.
    EXPECT_EQ(record.storedBytes().data()[length], '\0');
    EXPECT_FALSE(record.storedBytes().allocationFailed());
}

TEST(ConfigDataRecord, CopyingConstructionWithoutBytes) {
    // A count of 0 never reads the pointer, which may be null.
    const Record empty(kType, ConfigDataKey(), 0, nullptr, 0);
    EXPECT_EQ(empty.storedBytes().data(), nullptr);
    EXPECT_EQ(empty.storedBytes().length(), 0u);
    EXPECT_FALSE(empty.storedBytes().allocationFailed());

    // SIZE_MAX cannot be copied: no bytes, the flag set, nothing thrown.
    const char one = 'x';
    // The pointer covers a single byte, so this case depends on the size-SIZE_MAX request being
    // refused rather than copied.
    const Record huge(kType, ConfigDataKey(), 0, &one, static_cast<std::size_t>(-1));
    EXPECT_EQ(huge.storedBytes().length(), 0u);
    EXPECT_TRUE(huge.storedBytes().allocationFailed());
}

TEST(ConfigDataRecord, TakingConstructionMovesStorageAndFlag) {
    qvapal::tBasicString bytes = byteString({1, 2, 3, 4});
    const char* storage = bytes.data();
    const std::size_t capacity = bytes.capacity();
    const Record record(kType, ConfigDataKey(), 9, bytes);

    // The same data pointer and capacity show that the storage changed hands without a new
    // allocation.
    EXPECT_EQ(record.storedBytes().data(), storage);
    EXPECT_EQ(record.storedBytes().capacity(), capacity);
    EXPECT_EQ(bytesOf(record.storedBytes()), (Bytes{1, 2, 3, 4}));
    // The moved-from string is left empty: null data, zero capacity and length, flag clear.
    EXPECT_EQ(bytes.data(), nullptr);
    EXPECT_EQ(bytes.capacity(), 0u);
    EXPECT_EQ(bytes.length(), 0u);
    EXPECT_FALSE(bytes.allocationFailed());

    qvapal::tBasicString failed;
    failed.reserve(qvapal::tBasicString::kMaxSize);  // sets the flag
    ASSERT_TRUE(failed.allocationFailed());
    const Record flagged(kType, ConfigDataKey(), 0, failed);
    EXPECT_TRUE(flagged.storedBytes().allocationFailed());
    // The allocation-failure flag moves with the storage, so the source's flag is cleared.
    EXPECT_FALSE(failed.allocationFailed());
}

TEST(ConfigDataRecord, TypeZeroIsRefusedByBothConstructors) {
    const ConfigDataKey key(UidKey{1, 1, 0});
    qvapal::tBasicString bytes = byteString({9, 9});

    // Each lambda builds a temporary record, which must throw before it is complete.
    const RaisedError copying = raisedBy([&] { Record(ConfigDataType{}, key, 0, "ab", 2); });
    const RaisedError taking = raisedBy([&] { Record(ConfigDataType{}, key, 0, bytes); });

    for (const RaisedError* error : {&copying, &taking}) {
        EXPECT_EQ(error->code, qvkzl::kErrorSoftwareFault);
        EXPECT_EQ(error->errorConstant, "qvkzl::kErrorSoftwareFault");
        EXPECT_EQ(error->file, "DataServer/ConfigData");
        EXPECT_EQ(error->component, "qvorvelvudeviexpert");
        EXPECT_EQ(error->translator, "kzlator_qvOrvelVudEVIExpert");
        EXPECT_EQ(error->orderedData, std::vector<OrderedElement>{elaboration("data type is invalid")});
    }
    // The two raise sites differ only in their line within DataServer/ConfigData: 16 for the
    // copying constructor and 30 for the taking one.
    EXPECT_EQ(copying.line, 16);
    EXPECT_EQ(taking.line, 30);
    // The refused string keeps its bytes.
    EXPECT_EQ(bytesOf(bytes), (Bytes{9, 9}));
}

TEST(ConfigDataRecord, ValueAndKeyMatching) {
    const Record record(kType, ConfigDataKey(UidKey{0x22, 3, 0}, "dev"), 17, "x", 1);

    TeshDataServer::ConfigDataDescription description;
    // getValue carries the instance, priority and key into the description, but a fixed text in
    // place of the value.
    record.getValue(description);
    EXPECT_EQ(description.dataInstance, 17);
    EXPECT_EQ(description.priority, 0);
    EXPECT_STREQ(description.value, "no value, see getConfigDataCluster");
    EXPECT_EQ(description.uid, (UidKey{0x22, 3, 0}));
    EXPECT_EQ(description.deviceDescriptor, "dev");

    const ConfigDataKey key(UidKey{0x22, 3, 0}, "dev");
    EXPECT_TRUE(record.matchesKey({key, kType}));
    EXPECT_FALSE(record.matchesKey({key, ConfigDataType{4712}}));
    // A key without the descriptor "dev" does not match, even with the same identity and type.
    EXPECT_FALSE(record.matchesKey({ConfigDataKey(UidKey{0x22, 3, 0}), kType}));
    // The reserved byte alone differing is enough to fail the match.
    EXPECT_FALSE(record.matchesKey({ConfigDataKey(UidKey{0x22, 3, 1}, "dev"), kType}));
}

}  // namespace
