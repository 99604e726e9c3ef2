// Byte builders and round trips shared by the tests of the equalization
// group's record classes.
#ifndef CALDATAC_TESTS_EQUALIZATIONTESTSUPPORT_H
#define CALDATAC_TESTS_EQUALIZATIONTESTSUPPORT_H

#include <gtest/gtest.h>
#include <qvkzl/errors.h>

#include <cstdint>
#include <cstring>

#include "recordTestSupport.h"
#include "testBytes.h"

namespace eqtest {

constexpr std::int64_t kTruncated = qvkzl::kErrorCalDataTruncated;
constexpr std::int64_t kTooOld = qvkzl::kErrorCalDataRevisionTooOld;
constexpr std::int64_t kTooNew = qvkzl::kErrorCalDataRevisionTooNew;

// The bytes a record or element writes through writeFields.
template <class T>
Bytes bytesOfFields(const T& value) {
    return written([&](tDataWriter& w, qvapal::tStatus& s) { writeOnce(value, w, s); });
}

// Reads `stored` as T (which must take all of it without error) and returns
// what it writes back.
template <class T>
Bytes readAndWriteBack(const Bytes& stored, T* out = nullptr) {
    for (bool direct : {true, false}) {
        T record;
        const Outcome read = readInto(record, stored, direct);
        EXPECT_EQ(read.code, 0);
        EXPECT_EQ(read.consumed, stored.size());
        if (!direct) continue;
        if (out != nullptr) *out = record;
    }
    T record;
    readInto(record, stored);
    return writeOf(record);
}

// Every proper prefix of `stored` is refused as truncated data. A string
// cut short in an array source is the codec's error -52012 instead.
template <class T>
void expectEveryPrefixTruncated(const Bytes& stored, bool hasStrings = false) {
    for (std::size_t length = 0; length < stored.size(); ++length) {
        SCOPED_TRACE(length);
        const Bytes cut(stored.begin(), stored.begin() + length);
        for (bool direct : {true, false}) {
            T record;
            const std::int64_t code = readInto(record, cut, direct).code;
            if (!direct && hasStrings && code == qvapal::tStatus::kEndOfData) continue;
            EXPECT_EQ(code, kTruncated);
        }
    }
}

}  // namespace eqtest

#endif
