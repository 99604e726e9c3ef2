// The record providers over an in-memory partition.
#include <teshdataserver/ConfigDataProvider.h>

#include <teshdataserver/CalDataStructWrapper.h>

#include <qvkzl/errors.h>
#include <qvtestsupport/AllocationProbe.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <utility>

#include "partitionBuilder.h"
#include "testSupport.h"

namespace {

namespace pb = partitionbuilder;
using TeshDataServer::ConfigDataKey;
using TeshDataServer::ConfigDataList;
using TeshDataServer::ConfigDataRequest;
using TeshDataServer::ConfigDataType;
using TeshDataServer::SelectiveConfigDataProvider;

// These are the record types requested in these tests, for JSON text records and for redirect
// records.
constexpr ConfigDataType kJsonType{103};
constexpr ConfigDataType kRedirectType{73};
// readPartition throws this code when the device reports nothing stored.
constexpr std::int32_t kPartitionEmpty = static_cast<std::int32_t>(0xBFFA9174u);

// One partition in memory with the change count the device would report.
class MemoryAccessor final : public TeshDataServer::iBytestreamAccessor {
public:
    // The location number and device descriptor that the provider reads back through getLocation.
    explicit MemoryAccessor(std::int32_t location = 1, std::string descriptor = "") {
        location_.location = location;
        location_.deviceDescriptor = std::move(descriptor);
    }

    // Stores new content (nullopt: the device reports nothing stored) and
    // moves the change count.
    void store(std::optional<pb::Bytes> bytes) {
        bytes_ = std::move(bytes);
        ++changeCount_;
    }

    std::vector<std::uint32_t> getPartitionList() override { return {}; }
    const TeshDataServer::PartitionLocation& getLocation() const override { return location_; }
    // The path carries a NUL followed by more text, so describePartition must cut it at the NUL.
    std::string getPartitionPath(std::uint32_t id) override { return "/mem/" + std::to_string(id) + std::string(1, '\0') + "x"; }
    std::uint32_t getPartitionChangeCount(std::uint32_t) override {
        // countQueries lets tests check how often the provider asks for the change count.
        ++countQueries;
        const std::uint32_t count = changeCount_;
        // The device changes right after answering.
        if (storeAfterCountQuery) store(*std::exchange(storeAfterCountQuery, std::nullopt));
        return count;
    }
    std::uint64_t readPartition(std::uint32_t, qvapal::tBasicString& bytes, std::uint32_t* changeCount) override {
        ++reads;
        // The count is reported before the read fails, as a device may.
        *changeCount = changeCount_;
        // While failingReads is positive, that many reads throw after reporting the count, and
        // each one decrements it.
        if (failingReads > 0) {
            --failingReads;
            throw qverr::Exception(-52008, qverr::SourceLocation{"memory", 2, "test", "read failed"});
        }
        // When nothing is stored, the read throws the empty-partition code instead of returning
        // bytes.
        if (!bytes_) throw qverr::Exception(kPartitionEmpty, qverr::SourceLocation{"memory", 1, "test", "empty"});
        bytes.assign(reinterpret_cast<const char*>(bytes_->data()), bytes_->size());
        return bytes_->size();
    }
    void writePartition(std::uint32_t, const void*, std::uint64_t, std::int32_t, std::uint32_t*) override {}
    void deletePartition(std::uint32_t, void*) override {}

    // These are counters and switches that the tests set or inspect directly.
    int reads = 0;
    int countQueries = 0;
    int failingReads = 0;
    // The outer optional says whether a change is pending. The inner optional is the content to
    // store, where nullopt means nothing is stored.
    std::optional<std::optional<pb::Bytes>> storeAfterCountQuery;

private:
    TeshDataServer::PartitionLocation location_;
    std::optional<pb::Bytes> bytes_;
    std::uint32_t changeCount_ = 0;
};

// Returns the text of a JSON text record, or a marker string for any other class, so result lists
// compare as plain strings.
std::string textOf(const std::shared_ptr<TeshDataServer::ConfigData>& record) {
    const auto* json = dynamic_cast<const TeshDataServer::CalDataStructWrapper<CalDataC::Jsontext>*>(record.get());
    if (json == nullptr) return "<not a JSON text record>";
    return std::string(json->calData.text.view());
}

std::vector<std::string> textsOf(const ConfigDataList& records) {
    std::vector<std::string> texts;
    for (const auto& r : records) texts.push_back(textOf(r));
    return texts;
}

// Builds a request for UID type and instance with the given record type, reserved byte and
// descriptor. The defaults ask for JSON text with no descriptor.
ConfigDataRequest request(std::uint16_t type, std::uint8_t instance, ConfigDataType dataType = kJsonType,
                          std::uint8_t reserved = 0, std::string descriptor = "") {
    return ConfigDataRequest{ConfigDataKey(TeshDataServer::UidKey{type, instance, reserved}, std::move(descriptor)),
                             dataType};
}

pb::Group jsonGroup(std::vector<pb::Entry> entries) { return pb::Group{pb::kJsonTextClass, std::move(entries)}; }

// The kind comes from the low 16 bits alone. For example, 0x00010090 has low bits 0x0090 = 144 and
// gives 144. 0x40 and 0 give 1, 0xFFFF gives -1, and 0x41, 0xD1 and 0x91 give 0, whatever the high
// bits are. partitionIdHigh gives the upper 16 bits, 1 here.
TEST(PartitionIds, ClassifyTheLowSixteenBits) {
    const struct {
        std::uint32_t id;
        std::int16_t kind;
    } cases[] = {
        {0x00010090, 144}, {0x000500A0, 160}, {0x00000010, 16},  {0x00000040, 1},  {0x00000000, 1},
        {0x00000041, 0},   {0x0000FFFF, -1},  {0x00020094, 148}, {0x000100D0, 208}, {0x00010050, 80},
        {0x000100D1, 0},   {0x00FF0010, 16},  {0xFFFF0091, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TeshDataServer::classifyPartitionType(c.id), c.kind) << std::hex << c.id;
    EXPECT_EQ(TeshDataServer::partitionIdHigh(0x00010090), 1);
}

TEST(PartitionLocation, NamesAndTheRefusedBinaryRead) {
    const char* names[] = {"Flash", "File", "Static", "Kernel", "Any", "Unknown"};
    // Indexes 0 to 5 give the listed names, with 5 itself "Unknown", and -1 also gives "Unknown".
    for (std::int32_t i = 0; i < 6; ++i) EXPECT_STREQ(TeshDataServer::locationName(i), names[i]);
    EXPECT_STREQ(TeshDataServer::locationName(-1), "Unknown");

    // readBinary always refuses with a software fault naming the location and the descriptor.
    // Location 7 has no name, so it is reported as Unknown.
    MemoryAccessor accessor(7, "dev");
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    const RaisedError raised = raisedBy([&] { provider.readBinary(); });
    EXPECT_EQ(raised.code, qvkzl::kErrorSoftwareFault);
    EXPECT_EQ(raised.orderedData,
              (std::vector<OrderedElement>{elaboration("Unexpected call, Could not read partition in binary format."),
                                           usage("Partition Location", "Unknown", "string"),
                                           usage("Device Descriptor", "dev", "string")}));
}

TEST(PartitionLocation, DescriptionCutsTextsAtTheirFirstNul) {
    MemoryAccessor accessor(1, "dev");
    // Partition 0x000300A0 has class 0xA0 = 160 from its low bits and index 3 from its high bits.
    // The path uses the id in decimal, 0x000300A0 = 196768, and is cut at the NUL that
    // getPartitionPath inserts.
    SelectiveConfigDataProvider provider(false, 0x000300A0, accessor);
    EXPECT_EQ(provider.partitionClass(), 160);
    EXPECT_EQ(provider.partitionIndex(), 3);
    TeshDataServer::PartitionDescription description;
    provider.describePartition(description);
    EXPECT_EQ(description.partitionId, 0x000300A0u);
    EXPECT_EQ(std::string(description.partitionPath.view()), "/mem/196768");
    EXPECT_EQ(std::string(description.deviceDescriptor.view()), "dev");
}

TEST(Provider, ReturnsTheRecordsOfKeyAndTypeParsedInDataInstanceOrder) {
    MemoryAccessor accessor;
    // Entries of another instance and of the key-values class are skipped. The two matching
    // entries come back sorted by data instance, 2 before 9, and each is already parsed.
    accessor.store(pb::partitionBytes({
        jsonGroup({{CalDataC::Uid(4, 1), 9, pb::jsonText("nine")},
                   {CalDataC::Uid(4, 2), 1, pb::jsonText("other instance")},
                   {CalDataC::Uid(4, 1), 2, pb::jsonText("two")}}),
        pb::Group{pb::kKeyValuesClass, {{CalDataC::Uid(4, 1), 0, {}}}},
    }));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"two", "nine"}));
    for (const auto& r : out) EXPECT_TRUE(r->isDeserialized());
    // Only the two records of the requested key and type were made and kept.
    EXPECT_EQ(provider.recordCount(), 2u);
}

TEST(Provider, ReadsOnlyOnAChangeOrAMiss) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("a")}})}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    // The count moved from 0: a reload with nothing kept, then the miss.
    provider.getConfigData(request(4, 1), out);
    // The first request reads twice: once for the reload because the count moved from 0, and once
    // for the miss.
    EXPECT_EQ(accessor.reads, 2);
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(accessor.reads, 2);
    // The second request is served from the kept records. It makes no read, only one more count
    // query.
    EXPECT_EQ(accessor.countQueries, 2);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"a"});

    // New content moves the count, so the next request reads once more and gets the new text.
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("b")}})}));
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(accessor.reads, 3);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"b"});
}

TEST(Provider, AFreshPartitionWithChangeCountZeroIsReadOnce) {
    MemoryAccessor accessor;
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    // The provider starts with count 0, the same count the accessor reports before any store.
    EXPECT_EQ(provider.changeCount(), 0u);
    ConfigDataList out;
    // Nothing stored and count 0: the miss reads once and fails as truncated.
    const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
    EXPECT_EQ(raised.code, qvkzl::kErrorCalDataTruncated);
    EXPECT_EQ(accessor.reads, 1);
}

// Records that share key and type are loaded again from their own entries:
// a reload never replaces them by records without bytes.
TEST(Provider, AReloadKeepsEveryRecordOfOneKeyAndType) {
    MemoryAccessor accessor;
    const auto bytes = pb::partitionBytes({jsonGroup(
        {{CalDataC::Uid(4, 1), 1, pb::jsonText("one")}, {CalDataC::Uid(4, 1), 2, pb::jsonText("two")},
         {CalDataC::Uid(4, 1), 3, pb::jsonText("three")}})});
    accessor.store(bytes);
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    ASSERT_EQ(textsOf(out), (std::vector<std::string>{"one", "two", "three"}));

    accessor.store(bytes);  // rewritten unchanged: the count moves
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"one", "two", "three"}));
    // Those handed out before stay as they were.
    EXPECT_EQ(provider.recordCount(), 3u);
}

// A reload that fails leaves the count as it was: the request fails, and
// the next one reads again instead of serving the records of the older read.
TEST(Provider, AFailedReloadIsTriedAgainAtTheNextRequest) {
    const auto partitionOf = [](const std::string& text) {
        return pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText(text)}})});
    };
    pb::Bytes newerRevision = partitionOf("b");
    newerRevision.at(0) = newerRevision.at(1) = newerRevision.at(2) = 9;  // the partition's revision bytes
    pb::Bytes corruptDirectory = partitionOf("b");
    // Dropping the last five bytes leaves a directory that fails to decode as truncated.
    corruptDirectory.resize(corruptDirectory.size() - 5);
    const struct {
        const char* what;
        pb::Bytes stored;
        int failingReads;
        std::int32_t code;
        std::optional<std::string> next;  // what the next request gets; none: the same failure
    } cases[] = {
        {"a read error once", partitionOf("b"), 1, -52008, "b"},
        {"a partition of a newer revision", newerRevision, 0, qvkzl::kErrorCalDataRevisionTooNew, std::nullopt},
        {"a corrupt directory", corruptDirectory, 0, qvkzl::kErrorCalDataTruncated, std::nullopt},
    };
    // Each case first reads "a" successfully and then stores the failing content. A read error
    // passes once failingReads runs out, while bad content fails again until the device content
    // changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryAccessor accessor;
        accessor.store(partitionOf("a"));
        SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
        ConfigDataList out;
        provider.getConfigData(request(4, 1), out);
        ASSERT_EQ(textsOf(out), std::vector<std::string>{"a"});

        accessor.store(c.stored);
        accessor.failingReads = c.failingReads;
        EXPECT_EQ(raisedBy([&] { provider.getConfigData(request(4, 1), out); }).code, c.code);
        if (c.next) {
            provider.getConfigData(request(4, 1), out);
            EXPECT_EQ(textsOf(out), std::vector<std::string>{*c.next});
        } else {
            EXPECT_EQ(raisedBy([&] { provider.getConfigData(request(4, 1), out); }).code, c.code);
        }
        // Mended on the device: its new content.
        accessor.store(partitionOf("c"));
        provider.getConfigData(request(4, 1), out);
        EXPECT_EQ(textsOf(out), std::vector<std::string>{"c"});
    }
}

TEST(Provider, ARecordDeletedOnTheDeviceGoesAwayAtTheReload) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({jsonGroup(
        {{CalDataC::Uid(4, 1), 0, pb::jsonText("one")}, {CalDataC::Uid(4, 2), 0, pb::jsonText("two")}})}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    provider.getConfigData(request(4, 2), out);
    ASSERT_EQ(textsOf(out), std::vector<std::string>{"two"});
    // This record is kept to show that a record handed out survives its removal from the provider.
    const auto handedOut = out.front();
    provider.getConfigData(request(4, 1), out);
    ASSERT_EQ(provider.recordCount(), 2u);

    // Rewriting the partition without key 4:2 moves the count, and the reload drops that record,
    // leaving one.
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("one")}})}));
    provider.getConfigData(request(4, 2), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(provider.recordCount(), 1u);
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"one"});
    EXPECT_EQ(textOf(handedOut), "two");  // a record handed out stays usable
}

// The partition changes between the count query and the read of a miss: the
// kept records are made again from that read, which the count now names.
TEST(Provider, AMissReadingANewerCountRebuildsTheKeptRecords) {
    const auto partitionOf = [](const std::string& first) {
        return pb::partitionBytes({jsonGroup(
            {{CalDataC::Uid(4, 1), 0, pb::jsonText(first)}, {CalDataC::Uid(4, 2), 0, pb::jsonText("two")}})});
    };
    MemoryAccessor accessor;
    accessor.store(partitionOf("one"));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    ASSERT_EQ(textsOf(out), std::vector<std::string>{"one"});

    // The content changes just after the count query of the next request, so its miss reads
    // content newer than the count it asked for.
    accessor.storeAfterCountQuery = partitionOf("one, rewritten");
    provider.getConfigData(request(4, 2), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"two"});
    // Key 4:1 was kept from the first read, yet it now gives the rewritten text, so the kept
    // records were rebuilt from the newer read.
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"one, rewritten"});
}

TEST(Provider, OfTwoEqualEntriesTheLaterWins) {
    MemoryAccessor accessor;
    // The same key and data instance 5 appear in two groups. Only the entry of the later group is
    // returned.
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 5, pb::jsonText("earlier")}}),
                                       jsonGroup({{CalDataC::Uid(4, 1), 5, pb::jsonText("later")}})}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"later"});
}

TEST(Provider, AReservedByteCreatesRecordsButFindsNone) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("a")}})}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    // The request carries reserved byte 3. The entry for 4:1 is still loaded and kept, as the
    // count of 1 shows, but no kept key has that reserved byte.
    provider.getConfigData(request(4, 1, kJsonType, 3), out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(provider.recordCount(), 1u);
}

TEST(Provider, DeviceDescriptorsOfRequests) {
    const struct {
        std::uint32_t partition;
        bool acceptAny;
        const char* descriptor;
        bool found;
    } cases[] = {
        {0x000100A0, false, "", true},      {0x000100A0, false, "dev", true},
        {0x000100A0, false, "other", false}, {0x000100A0, false, "de", false},
        {0x0001FFFF, false, "other", true}, {0x000100A0, true, "other", true},
    };
    for (const auto& c : cases) {
        MemoryAccessor accessor(1, "dev");
        accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("a")}})}));
        SelectiveConfigDataProvider provider(c.acceptAny, c.partition, accessor);
        ConfigDataList out;
        provider.getConfigData(request(4, 1, kJsonType, 0, c.descriptor), out);
        EXPECT_EQ(out.size(), c.found ? 1u : 0u) << c.descriptor << " " << std::hex << c.partition;
    }
}

TEST(Provider, APartitionThatBecameEmptyDropsEveryRecordAndFailsTruncated) {
    for (const bool reportedAsEmpty : {false, true}) {
        MemoryAccessor accessor;
        accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, pb::jsonText("a")}})}));
        SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
        ConfigDataList out;
        provider.getConfigData(request(4, 1), out);
        ASSERT_EQ(out.size(), 1u);
        const auto kept = out.front();

        // The partition either reads as no bytes or reports nothing stored. Both drop every kept
        // record and fail as truncated.
        accessor.store(reportedAsEmpty ? std::nullopt : std::optional<pb::Bytes>(pb::Bytes{}));
        const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
        EXPECT_EQ(raised.code, qvkzl::kErrorCalDataTruncated);
        EXPECT_EQ(provider.recordCount(), 0u);
        EXPECT_EQ(textOf(kept), "a");  // a record handed out stays usable
    }
}

TEST(Provider, ACorruptRecordFailsWhenItIsAskedFor) {
    MemoryAccessor accessor;
    // The bytes {1, 1} do not parse as a JSON text record. The failure surfaces when the record is
    // requested and parsed, as the invalid-data error.
    accessor.store(pb::partitionBytes({jsonGroup({{CalDataC::Uid(4, 1), 0, {1, 1}}})}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    ConfigDataList out;
    const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
    EXPECT_EQ(raised.code, qvkzl::kErrorEEPROMDataInvalid);
}

// Loads the redirect records of the given keys and the JSON texts of the
// others into the provider.
void loadAll(SelectiveConfigDataProvider& provider, const std::vector<std::uint8_t>& redirectInstances,
             const std::vector<std::uint8_t>& textInstances) {
    ConfigDataList out;
    // Each request makes the provider read and keep the records of that key and type. The results
    // themselves are thrown away.
    for (auto i : redirectInstances) provider.getConfigData(request(4, i, kRedirectType), out);
    for (auto i : textInstances) provider.getConfigData(request(4, i), out);
}

TEST(Provider, ARedirectIsFollowedAndItsLastMatchingPairDecides) {
    MemoryAccessor accessor;
    // Key 4:1 redirects to 4:2 as JSON, then 4:3 as JSON, then 4:2 in the key-values class. The
    // last pair of the requested type names 4:3, so the answer is "third".
    accessor.store(pb::partitionBytes({
        pb::Group{pb::kRedirectClass,
                  {{CalDataC::Uid(4, 1), 0,
                    pb::redirect({{CalDataC::Uid(4, 2), pb::kJsonTextClass},
                                  {CalDataC::Uid(4, 3), pb::kJsonTextClass},
                                  {CalDataC::Uid(4, 2), pb::kKeyValuesClass}})}}},
        jsonGroup({{CalDataC::Uid(4, 2), 0, pb::jsonText("second")}, {CalDataC::Uid(4, 3), 0, pb::jsonText("third")}}),
    }));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    loadAll(provider, {1}, {2, 3});
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"third"});
}

TEST(Provider, RedirectsThatComeBackAreRefused) {
    // Each pair (a, b) is a redirect from 4:a to 4:b. Every chain returns to a key that is still
    // being followed.
    const std::vector<std::vector<std::pair<std::uint8_t, std::uint8_t>>> chains = {
        {{1, 1}},                  // to itself
        {{1, 2}, {2, 1}},          // back and forth
        {{1, 2}, {2, 3}, {3, 2}},  // a loop further down
    };
    for (const auto& chain : chains) {
        std::vector<pb::Entry> entries;
        std::vector<std::uint8_t> keys;
        for (const auto& link : chain) {
            entries.push_back({CalDataC::Uid(4, link.first), 0,
                               pb::redirect({{CalDataC::Uid(4, link.second), pb::kJsonTextClass}})});
            keys.push_back(link.first);
        }
        MemoryAccessor accessor;
        accessor.store(pb::partitionBytes({pb::Group{pb::kRedirectClass, entries}}));
        SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
        // Only redirect records are loaded, and no key holds JSON text.
        loadAll(provider, keys, {});
        ConfigDataList out;
        const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
        EXPECT_EQ(raised.code, qvkzl::kErrorSoftwareFault);
        EXPECT_EQ(raised.orderedData.at(0), elaboration("redirect records form a loop"));
    }
}

TEST(Provider, ARedirectToTheSameKeyTwiceIsNoLoop) {
    MemoryAccessor accessor;
    // Naming the same target twice in one redirect is not a loop. The answer is that target's
    // text.
    accessor.store(pb::partitionBytes({
        pb::Group{pb::kRedirectClass,
                  {{CalDataC::Uid(4, 1), 0,
                    pb::redirect({{CalDataC::Uid(4, 2), pb::kJsonTextClass},
                                  {CalDataC::Uid(4, 2), pb::kJsonTextClass}})}}},
        jsonGroup({{CalDataC::Uid(4, 2), 0, pb::jsonText("target")}}),
    }));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    loadAll(provider, {1}, {2});
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"target"});
}

TEST(Provider, AnUnregisteredClassInARedirectFails) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({pb::Group{
        pb::kRedirectClass, {{CalDataC::Uid(4, 1), 0, pb::redirect({{CalDataC::Uid(4, 2), "No Such.dqclass"}})}}}}));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    loadAll(provider, {1}, {});
    ConfigDataList out;
    const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
    EXPECT_EQ(raised.code, qvkzl::kErrorSoftwareFault);
    EXPECT_EQ(raised.orderedData.at(0), elaboration("could not find class name"));
}

// ---------------------------------------------------------------------------
// Keys reached again through redirect records

// Heap requests made by `call`. Following a redirect record copies its list
// and names the class of each pair it reads, so the count rises with every
// key that is followed: it counts the work of a request without timing it.
std::size_t heapRequestsOf(const std::function<void()>& call) {
    // The probe counts the heap requests made while it lives, without refusing any.
    auto probe = qvtestsupport::AllocationProbe::observe();
    call();
    return probe.requests();
}

// Builds one JSON-text pair per instance, all of UID type 4, in the order given.
std::vector<std::pair<CalDataC::Uid, std::string>> pairsTo(const std::vector<std::uint8_t>& instances) {
    std::vector<std::pair<CalDataC::Uid, std::string>> pairs;
    for (auto i : instances) pairs.push_back({CalDataC::Uid(4, i), pb::kJsonTextClass});
    return pairs;
}

// Partitions of growing depth: `partitionAt(depth)` gives the partition,
// `redirectKeys(depth)` and `textKeys(depth)` the keys to load, and the
// request for key 4:1 gives `expected` at every depth.
struct DepthRun {
    std::function<pb::Bytes(int)> partitionAt;
    std::function<std::vector<std::uint8_t>(int)> redirectKeys;
    std::function<std::vector<std::uint8_t>(int)> textKeys;
    std::vector<std::string> expected;
};

// The heap requests of the request for key 4:1 at each depth from 1 to
// `maxDepth`, its answer checked each time.
std::vector<std::size_t> heapRequestsByDepth(const DepthRun& run, int maxDepth) {
    std::vector<std::size_t> counts;
    for (int depth = 1; depth <= maxDepth; ++depth) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        MemoryAccessor accessor;
        accessor.store(run.partitionAt(depth));
        SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
        loadAll(provider, run.redirectKeys(depth), run.textKeys(depth));
        ConfigDataList out;
        provider.getConfigData(request(4, 1), out);  // every record parsed now
        EXPECT_EQ(textsOf(out), run.expected);
        out.clear();
        // Only the second request is counted. The first one did all reading and parsing, so this
        // count measures the work of following redirects.
        counts.push_back(heapRequestsOf([&] { provider.getConfigData(request(4, 1), out); }));
        EXPECT_EQ(textsOf(out), run.expected);
        // Each loaded key reads once, plus the extra reload read of the first request. No request
        // after the loads reads again.
        EXPECT_EQ(accessor.reads, static_cast<int>(run.redirectKeys(depth).size() + run.textKeys(depth).size()) + 1);
    }
    return counts;
}

// Each further level may add at most `perLevel` heap requests (given as
// twice the pairs a level reads, and a few for the bookkeeping): the work
// grows in proportion to the depth, not as the number of paths.
void expectLinearGrowth(const std::vector<std::size_t>& counts, std::size_t perLevel) {
    // For example, with counts {40, 50, 61} and perLevel 22, depth 3 may reach at most 40 + 2 * 22
    // = 84.
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_LE(counts[i], counts[0] + i * perLevel) << "depth " << i + 1 << ", counts from depth 1: "
                                                         << ::testing::PrintToString(counts);
    }
}

// Key 4:i (i = 1..depth) names key 4:i+1 `fanOut` times, then once in a
// class of another type; key 4:depth+1 holds three JSON texts. One request
// used to look the last key up fanOut^depth times.
TEST(Provider, ARedirectNamingTheNextKeyManyTimesFollowsEachKeyOnce) {
    // Following every naming separately would mean 6^6 = 46656 lookups of the last key at depth 6.
    constexpr int kFanOut = 6;
    constexpr int kDepth = 6;
    DepthRun run;
    run.partitionAt = [](int depth) {
        std::vector<pb::Entry> redirects;
        for (int i = 1; i <= depth; ++i) {
            auto pairs = pairsTo(std::vector<std::uint8_t>(kFanOut, static_cast<std::uint8_t>(i + 1)));
            // This pair names 4:1 in the key-values class. Being of another type it is skipped, so
            // it neither decides the answer nor makes a loop.
            pairs.push_back({CalDataC::Uid(4, 1), pb::kKeyValuesClass});
            redirects.push_back({CalDataC::Uid(4, static_cast<std::uint8_t>(i)), 0, pb::redirect(pairs)});
        }
        const CalDataC::Uid last(4, static_cast<std::uint8_t>(depth + 1));
        // The three texts are stored out of order, with data instances 3, 1, 2, and must come back
        // sorted.
        return pb::partitionBytes({pb::Group{pb::kRedirectClass, redirects},
                                   jsonGroup({{last, 3, pb::jsonText("three")},
                                              {last, 1, pb::jsonText("one")},
                                              {last, 2, pb::jsonText("two")}})});
    };
    run.redirectKeys = [](int depth) {
        std::vector<std::uint8_t> keys;
        for (int i = 1; i <= depth; ++i) keys.push_back(static_cast<std::uint8_t>(i));
        return keys;
    };
    run.textKeys = [](int depth) { return std::vector<std::uint8_t>{static_cast<std::uint8_t>(depth + 1)}; };
    run.expected = {"one", "two", "three"};
    // Each level reads kFanOut + 1 pairs. Twice that plus 8 for bookkeeping allows 22 heap
    // requests per level.
    expectLinearGrowth(heapRequestsByDepth(run, kDepth), 2 * (kFanOut + 1) + 8);
}

// Two keys at each level, each naming both keys of the next level: 2^depth
// paths to the last level, a key reached again on every one of them but
// never while it is being followed, so no loop. The last pair decides:
// right, right, ..., right.
TEST(Provider, ALadderOfDiamondsIsNoLoopAndFollowsEachKeyOnce) {
    constexpr int kDepth = 10;
    // Level l (1..depth+1) holds the keys 4:2l ("left") and 4:2l+1 ("right").
    const auto left = [](int level) { return static_cast<std::uint8_t>(2 * level); };
    const auto right = [](int level) { return static_cast<std::uint8_t>(2 * level + 1); };
    DepthRun run;
    run.partitionAt = [&](int depth) {
        // Key 4:1 starts the ladder by naming both keys of level 1, right last.
        std::vector<pb::Entry> redirects{{CalDataC::Uid(4, 1), 0, pb::redirect(pairsTo({left(1), right(1)}))}};
        for (int level = 1; level <= depth; ++level) {
            for (const std::uint8_t key : {left(level), right(level)}) {
                redirects.push_back(
                    {CalDataC::Uid(4, key), 0, pb::redirect(pairsTo({left(level + 1), right(level + 1)}))});
            }
        }
        return pb::partitionBytes({pb::Group{pb::kRedirectClass, redirects},
                                   jsonGroup({{CalDataC::Uid(4, left(depth + 1)), 0, pb::jsonText("left")},
                                              {CalDataC::Uid(4, right(depth + 1)), 0, pb::jsonText("right")}})});
    };
    run.redirectKeys = [&](int depth) {
        std::vector<std::uint8_t> keys{1};
        for (int level = 1; level <= depth; ++level) {
            keys.push_back(left(level));
            keys.push_back(right(level));
        }
        return keys;
    };
    run.textKeys = [&](int depth) { return std::vector<std::uint8_t>{left(depth + 1), right(depth + 1)}; };
    run.expected = {"right"};
    // Two pairs per key and two keys per level allow 2 * 4 + 8 = 16 heap requests per level.
    expectLinearGrowth(heapRequestsByDepth(run, kDepth), 2 * 4 + 8);
}

// A key reached through two others is no loop, even when it is itself a
// redirect: 1 -> {2, 3}, 2 -> 4, 3 -> {4, 5 (another class)}, 4 -> 6.
TEST(Provider, ADiamondOverARedirectKeyIsNoLoop) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({
        pb::Group{pb::kRedirectClass,
                  {{CalDataC::Uid(4, 1), 0, pb::redirect(pairsTo({2, 3}))},
                   {CalDataC::Uid(4, 2), 0, pb::redirect(pairsTo({4}))},
                   {CalDataC::Uid(4, 3), 0,
                    pb::redirect({{CalDataC::Uid(4, 4), pb::kJsonTextClass},
                                  {CalDataC::Uid(4, 5), pb::kKeyValuesClass}})},
                   {CalDataC::Uid(4, 4), 0, pb::redirect(pairsTo({6}))}}},
        jsonGroup({{CalDataC::Uid(4, 6), 1, pb::jsonText("b")}, {CalDataC::Uid(4, 6), 0, pb::jsonText("a")},
                   {CalDataC::Uid(4, 5), 0, pb::jsonText("not this")}}),
    }));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    loadAll(provider, {1, 2, 3, 4}, {5, 6});
    ConfigDataList out;
    provider.getConfigData(request(4, 1), out);
    // The last pair of 4:1 is 4:3, whose last JSON pair is 4:4, which leads to 4:6. Its texts come
    // back sorted by data instance, "a" before "b".
    EXPECT_EQ(textsOf(out), (std::vector<std::string>{"a", "b"}));
}

// A loop is still found, and named by the key that came back, when keys
// followed before it are reached again on the way: 1 -> {2, 2, 3},
// 2 -> 4 (a text), 3 -> {2, 1}.
TEST(Provider, ALoopBehindKeysReachedAgainIsRefusedWithItsKey) {
    MemoryAccessor accessor;
    accessor.store(pb::partitionBytes({
        pb::Group{pb::kRedirectClass,
                  {{CalDataC::Uid(4, 1), 0, pb::redirect(pairsTo({2, 2, 3}))},
                   {CalDataC::Uid(4, 2), 0, pb::redirect(pairsTo({4}))},
                   {CalDataC::Uid(4, 3), 0, pb::redirect(pairsTo({2, 1}))}}},
        jsonGroup({{CalDataC::Uid(4, 4), 0, pb::jsonText("text")}}),
    }));
    SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
    loadAll(provider, {1, 2, 3}, {4});
    ConfigDataList out;
    // Trace from 4:1: 4:2 gives the text, 4:2 gives it again, then 4:3 names 4:2, which is fine,
    // and then 4:1. Key 4:1 is still being followed, so the loop is named by key 1 with type 103.
    const RaisedError raised = raisedBy([&] { provider.getConfigData(request(4, 1), out); });
    EXPECT_EQ(raised.code, qvkzl::kErrorSoftwareFault);
    EXPECT_EQ(raised.orderedData,
              (std::vector<OrderedElement>{elaboration("redirect records form a loop"),
                                           usage("key", "UID type 0x4 instance 1 Device Descriptor \"\"", "string"),
                                           usage("DataType", "103", "int32_t")}));
    // Key 2 alone resolves; key 3 comes back to itself through 1.
    provider.getConfigData(request(4, 2), out);
    EXPECT_EQ(textsOf(out), std::vector<std::string>{"text"});
    // Trace from 4:3: 4:2 resolves, then 4:1 is followed, and its last pair reaches 4:3 again, so
    // the loop is named by key 3.
    const RaisedError fromThree = raisedBy([&] { provider.getConfigData(request(4, 3), out); });
    EXPECT_EQ(fromThree.orderedData.at(1), usage("key", "UID type 0x4 instance 3 Device Descriptor \"\"", "string"));
}

// Random redirect graphs over a few keys, each request checked against
// following every path as written: a key with records of the type gives
// them in data-instance order; a key without records gives what the target
// of its last pair of the type gives (nothing when no pair names the type);
// a key that comes back while it is being followed is a loop, an unknown
// class a failure, whichever comes first along the pairs in order.
TEST(Provider, RedirectsAnswerAsFollowingEveryPathDoes) {
    // Targets run from 1 to 7, so a pair may name 4:7, a key with no records that gives nothing.
    constexpr std::uint8_t kKeys = 6;
    struct Pair {
        std::uint8_t target;
        int kind;  // 0 JSON text, 1 another class, 2 an unknown class
    };
    struct Key {
        std::vector<std::pair<std::uint8_t, std::string>> texts;  // data instance, text
        std::optional<std::vector<Pair>> redirect;
    };
    struct Outcome {
        std::vector<std::string> texts;
        std::string failure;  // empty: none
        bool operator==(const Outcome& other) const { return texts == other.texts && failure == other.failure; }
    };
    // The fixed seed makes every run build the same 400 graphs.
    std::mt19937 random(20240611);
    const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    for (int round = 0; round < 400; ++round) {
        std::map<std::uint8_t, Key> keys;
        for (std::uint8_t k = 1; k <= kKeys; ++k) {
            Key& key = keys[k];
            // About one key in three gets up to three texts with distinct data instances from 0 to
            // 7. Duplicate draws are dropped.
            if (pick(3) == 0) {
                const std::uint32_t count = 1 + pick(3);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const auto instance = static_cast<std::uint8_t>(pick(8));
                    if (std::none_of(key.texts.begin(), key.texts.end(),
                                     [&](const auto& t) { return t.first == instance; })) {
                        key.texts.push_back({instance, std::to_string(k) + "." + std::to_string(instance)});
                    }
                }
            }
            // Three keys in four get a redirect of zero to four pairs. Of every 20 draws, 15 give
            // a JSON text pair, 4 a pair of another class and 1 a pair of an unknown class.
            if (pick(4) != 0) {
                key.redirect.emplace();
                const std::uint32_t count = pick(5);
                for (std::uint32_t i = 0; i < count; ++i) {
                    const std::uint32_t kind = pick(20);
                    key.redirect->push_back(
                        {static_cast<std::uint8_t>(1 + pick(kKeys + 1)), kind < 15 ? 0 : kind < 19 ? 1 : 2});
                }
            }
        }

        // Following every path, as written above.
        std::function<Outcome(std::uint8_t, std::vector<std::uint8_t>&)> follow =
            [&](std::uint8_t k, std::vector<std::uint8_t>& chain) -> Outcome {
            const auto found = keys.find(k);
            if (found == keys.end()) return {};
            const Key& key = found->second;
            // Texts of the type win over a redirect of the same key and come back sorted by data
            // instance.
            if (!key.texts.empty()) {
                auto texts = key.texts;
                std::sort(texts.begin(), texts.end());
                Outcome outcome;
                for (const auto& t : texts) outcome.texts.push_back(t.second);
                return outcome;
            }
            if (!key.redirect) return {};
            // Only keys with a redirect are checked against the chain, so a text key reached twice
            // is never a loop.
            if (std::find(chain.begin(), chain.end(), k) != chain.end()) return {{}, "loop at " + std::to_string(k)};
            chain.push_back(k);
            Outcome last;
            for (const Pair& pair : *key.redirect) {
                // An unknown class fails at once, before any later pair is looked at.
                if (pair.kind == 2) return {{}, "unknown class"};
                if (pair.kind == 1) continue;
                last = follow(pair.target, chain);
                if (!last.failure.empty()) return last;
            }
            // The key is popped on the way out, so reaching it again later along another path is
            // not a loop.
            chain.pop_back();
            return last;
        };

        std::vector<pb::Entry> redirects, texts;
        std::vector<std::uint8_t> redirectKeys, textKeys;
        // written is a readable form of the graph, such as " 1(texts) -> 2 3kv 4?", shown in the
        // trace of a failing round.
        std::string written;
        for (const auto& [k, key] : keys) {
            for (const auto& t : key.texts) texts.push_back({CalDataC::Uid(4, k), t.first, pb::jsonText(t.second)});
            if (!key.texts.empty()) textKeys.push_back(k);
            written += " " + std::to_string(k) + (key.texts.empty() ? "" : "(texts)");
            if (!key.redirect) continue;
            std::vector<std::pair<CalDataC::Uid, std::string>> pairs;
            written += " ->";
            for (const Pair& pair : *key.redirect) {
                pairs.push_back({CalDataC::Uid(4, pair.target), pair.kind == 0   ? pb::kJsonTextClass
                                                                : pair.kind == 1 ? pb::kKeyValuesClass
                                                                                 : "No Such.dqclass"});
                written += " " + std::to_string(pair.target) + (pair.kind == 0 ? "" : pair.kind == 1 ? "kv" : "?");
            }
            redirects.push_back({CalDataC::Uid(4, k), 0, pb::redirect(pairs)});
            redirectKeys.push_back(k);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ":" + written);
        MemoryAccessor accessor;
        accessor.store(pb::partitionBytes({pb::Group{pb::kRedirectClass, redirects}, jsonGroup(texts)}));
        SelectiveConfigDataProvider provider(false, 0x000100A0, accessor);
        // Texts first: a text request finds no redirect to follow yet.
        loadAll(provider, {}, textKeys);
        loadAll(provider, redirectKeys, {});

        for (std::uint8_t k = 1; k <= kKeys; ++k) {
            std::vector<std::uint8_t> chain;
            const Outcome expected = follow(k, chain);
            Outcome got;
            ConfigDataList out;
            // Errors are turned into the model's form. A loop becomes "loop at k" taken from the
            // key text, a missing class becomes "unknown class", and anything else becomes its
            // payload so that it never matches.
            try {
                provider.getConfigData(request(4, k), out);
                got.texts = textsOf(out);
            } catch (const qverr::Exception& error) {
                const RaisedError raised = describe(error);
                if (raised.orderedData.at(0) == elaboration("redirect records form a loop")) {
                    // "UID type 0x4 instance <k> Device Descriptor ..."
                    const std::string keyText = raised.orderedData.at(1).value;
                    const std::string before = "UID type 0x4 instance ";
                    // For example, "UID type 0x4 instance 3 Device Descriptor ..." gives "3", the
                    // text up to the next space.
                    got.failure = "loop at " + keyText.substr(before.size(), keyText.find(' ', before.size()) -
                                                                                 before.size());
                    EXPECT_EQ(raised.orderedData.at(2), usage("DataType", "103", "int32_t"));
                } else if (raised.orderedData.at(0) == elaboration("could not find class name")) {
                    got.failure = "unknown class";
                } else {
                    got.failure = raised.payload;
                }
            }
            EXPECT_TRUE(got == expected) << "key " << int(k) << ": got " << ::testing::PrintToString(got.texts) << " "
                                         << got.failure << ", expected "
                                         << ::testing::PrintToString(expected.texts) << " " << expected.failure;
        }
    }
}

}  // namespace
