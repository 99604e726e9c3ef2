// The element classes of the reflectometer, mismatch, S-parameter and IQ
// groups (the frame rules every record shares are tested over the whole
// registry in recordFrame_test).
#include <caldatac/reflectometer.h>
#include <caldatac/reflectometerIq.h>
#include <caldatac/reflectometerMismatch.h>
#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recordTestSupport.h"

namespace {

// The one error code expected from every cut-short read of an element.
constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;

// ---------------------------------------------------------------------------
// Element classes: complete on their own, each ending its own short data.

struct ElementClass {
    const char* name;
    std::string (*className)();
    Bytes (*emptyBytes)();  // what a new element writes through serialize
    // Reads into a fresh default element and returns the error code, which the test treats as 0
    // when nothing was thrown. consumed gets the reader position even after a failed read.
    std::int64_t (*deserializeThrows)(const Bytes& stored, std::size_t* consumed);
};

// Packs the operations for element type E as captureless lambdas, which convert to the plain
// function pointers ElementClass holds, so elements of unrelated types can share one vector.
template <class E>
ElementClass elementClass(const char* name) {
    return ElementClass{
        name,
        [] { return std::string(E().getClassName()); },
        [] {
            qvapal::tByteBuffer buffer;
            tDataWriter writer(buffer);
            // A default-built element is serialized, so emptyBytes is the shortest data the class
            // itself produces.
            E().serialize(writer);
            return bytesOf(buffer);
        },
        [](const Bytes& stored, std::size_t* consumed) {
            E element;
            tDataReader reader(stored.data(), stored.size());
            // An error thrown by deserialize comes back as its code, and consumed is set
            // afterwards in either case.
            const std::int64_t code = thrownCode([&] { element.deserialize(reader); });
            *consumed = reader.position();
            return code;
        },
    };
}

TEST(ReflectometerElementClasses, ReadWhatTheyWriteAndRefuseShortData) {
    using namespace CalDataC;
    // Each class must report its own name and write non-empty bytes. It must read those bytes back
    // consuming every one, and must reject every shorter prefix.
    const std::vector<ElementClass> classes = {
        elementClass<TwoPortReflectometerCalMeasTableReceiverCascadeStates>(
            "TwoPortReflectometerCalMeasTableReceiverCascadeStates"),
        elementClass<RelativeReflectometerCalConfigTableBand>("RelativeReflectometerCalConfigTableBand"),
        elementClass<SParamsConfigTableData>("SParamsConfigTableData"),
        elementClass<SParamsConfigTableResponse>("SParamsConfigTableResponse"),
        elementClass<SParamsConfigTableBand>("SParamsConfigTableBand"),
        elementClass<IqImpairmentsConfigTableTable>("IqImpairmentsConfigTableTable"),
        elementClass<IqImpairmentsConfigTableBand>("IqImpairmentsConfigTableBand"),
        elementClass<Settings>("Settings"),
        elementClass<IqImpairmentsConfigTableMeasurmentParameter>("IqImpairmentsConfigTableMeasurmentParameter"),
        elementClass<IqImpairmentsConfigTableFilterParameters>("IqImpairmentsConfigTableFilterParameters"),
        elementClass<IqImpairmentsConfigTableResponse>("IqImpairmentsConfigTableResponse"),
        elementClass<IqImpairmentsConfigTableQCorrections>("IqImpairmentsConfigTableQCorrections"),
    };
    for (const ElementClass& c : classes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.className(), c.name);
        const Bytes stored = c.emptyBytes();
        ASSERT_FALSE(stored.empty());
        std::size_t consumed = 0;
        EXPECT_EQ(c.deserializeThrows(stored, &consumed), 0);
        EXPECT_EQ(consumed, stored.size());
        // Every prefix from empty up to one byte short must fail with kTruncated, not succeed and
        // not give another error. For an 8-byte element that means lengths 0 to 7.
        for (std::size_t length = 0; length < stored.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_EQ(c.deserializeThrows(Bytes(stored.begin(), stored.begin() + length), &consumed), kTruncated);
        }
    }
}

}  // namespace
