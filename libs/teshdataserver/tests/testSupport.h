// Helpers shared by the tests of the calibration records and the registry:
// bytes, error payloads, and a small record class.
#ifndef TESHDATASERVER_TESTS_TESTSUPPORT_H
#define TESHDATASERVER_TESTS_TESTSUPPORT_H

#include <caldatac/calData.h>
#include <qverr/exception.h>

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Joins the parts in order into one byte vector.
inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Big-endian: 0x01020304 gives the bytes 01 02 03 04.
inline Bytes u32be(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A string as stored: a big-endian u32 length, then the bytes. For example, "ab" gives 00 00 00 02
// 61 62.
inline Bytes storedString(const std::string& text) {
    Bytes out = u32be(static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

inline qvapal::tBasicString byteString(const Bytes& bytes) {
    qvapal::tBasicString out;
    out.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return out;
}

// Uses length() rather than the terminator, so embedded zeros are kept.
inline Bytes bytesOf(const qvapal::tBasicString& text) {
    const auto* first = reinterpret_cast<const std::uint8_t*>(text.c_str());
    return Bytes(first, first + text.length());
}

// ---------------------------------------------------------------------------
// Error payloads

// One element of "ordered_data"; numbers are given as their decimal text.
struct OrderedElement {
    std::string type;
    std::string usage;
    std::string value;
    std::string valueType;

    // Two elements are equal only when all four fields are equal.
    bool operator==(const OrderedElement& other) const {
        return type == other.type && usage == other.usage && value == other.value && valueType == other.valueType;
    }
};

// Lets gtest print an element when an expectation on orderedData fails.
inline void PrintTo(const OrderedElement& e, std::ostream* os) {
    *os << "{" << e.type << ", " << e.usage << ", " << e.value << ", " << e.valueType << "}";
}

inline OrderedElement elaboration(const std::string& text) { return {"elaboration", text, "", ""}; }
inline OrderedElement usage(const std::string& name, const std::string& value, const std::string& valueType) {
    return {"usage", name, value, valueType};
}

// The parts of a raised error that the tests look at.
struct RaisedError {
    std::int32_t code = 0;
    std::string errorConstant;
    std::string file;
    // -1 remains when the payload carries no numeric "line".
    std::int64_t line = -1;
    std::string component;
    std::string translator;
    std::vector<OrderedElement> orderedData;
    std::string payload;
};

// Strings are returned as they are; numbers are cut to an integer and given as decimal text; a
// missing or other member gives "".
inline std::string memberText(const cJSON* object, const char* name) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    if (cJSON_IsString(item)) return item->valuestring;
    if (cJSON_IsNumber(item)) return std::to_string(static_cast<long long>(item->valuedouble));
    return "";
}

// Parses what() as JSON. A payload that is not JSON records a test failure, and only the code and
// payload are filled in.
inline RaisedError describe(const qverr::Exception& error) {
    RaisedError out;
    out.code = error.code();
    out.payload = error.what();
    cJSON* root = cJSON_Parse(out.payload.c_str());
    if (root == nullptr) {
        ADD_FAILURE() << "payload is not JSON: " << out.payload;
        return out;
    }
    out.errorConstant = memberText(root, "error_constant");
    out.file = memberText(root, "file");
    const cJSON* line = cJSON_GetObjectItemCaseSensitive(root, "line");
    if (cJSON_IsNumber(line)) out.line = static_cast<std::int64_t>(line->valuedouble);
    out.component = memberText(root, "component");
    out.translator = memberText(root, "translator");
    const cJSON* info = cJSON_GetObjectItemCaseSensitive(root, "translator_info");
    // A missing translator_info gives a null lookup, so the loop below adds nothing.
    const cJSON* data = cJSON_GetObjectItemCaseSensitive(info, "ordered_data");
    const cJSON* element = nullptr;
    cJSON_ArrayForEach(element, data) {
        out.orderedData.push_back({memberText(element, "type"), memberText(element, "usage"),
                                   memberText(element, "value"), memberText(element, "value_type")});
    }
    // Frees the parse tree; every field was already copied into out.
    cJSON_Delete(root);
    return out;
}

// Runs `call`, which must throw qverr::Exception, and describes the error.
inline RaisedError raisedBy(const std::function<void()>& call) {
    // Anything other than a qverr::Exception, or no throw at all, records a failure and returns a
    // default RaisedError with code 0 and line -1.
    try {
        call();
    } catch (const qverr::Exception& error) {
        return describe(error);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected exception: " << error.what();
        return {};
    } catch (...) {
        ADD_FAILURE() << "unexpected exception of unknown type";
        return {};
    }
    ADD_FAILURE() << "nothing was thrown";
    return {};
}

// ---------------------------------------------------------------------------
// A small record class on the shared record frame: revision header (current
// revision 2), a u32, a string, the trailing bytes.

class TestRecord : public CalDataC::iCalData {
public:
    // Single revision 2 under the name "CalDataC/TestRecord", set at the end of this header.
    static const CalDataC::RevisionPolicy kPolicy;

    void deserialize(tDataReader& reader) override { CalDataC::deserializeFields(*this, reader); }
    void serialize(tDataWriter& writer) const override { CalDataC::serializeFields(*this, writer); }
    const char* getClassName() const override { return "TestRecord"; }

    // readRecord handles the revision header and the trailing bytes. The lambda reads the body: a
    // u32, then a string, which is skipped once the status is fatal.
    void readFields(tDataReader& reader, qvapal::tStatus& status) {
        CalDataC::readRecord(*this, revisionInfo, kPolicy, trailingBytes, reader, status,
                             [this](tDataReader& r, qvapal::tStatus& s) {
                                 value = r.readU32(s);
                                 if (s.isFatal()) return;
                                 r.readString(name, s);
                             });
    }
    // Writes the body in the same order readFields reads it.
    void writeFields(tDataWriter& writer, qvapal::tStatus& status) const {
        CalDataC::writeRecord(*this, revisionInfo, kPolicy, trailingBytes, writer, status,
                              [this](tDataWriter& w, qvapal::tStatus& s) {
                                  w.writeU32(value, s);
                                  w.writeString(name, s);
                              });
    }

    CalDataC::RevisionInfo revisionInfo;
    std::uint32_t value = 0;
    qvapal::tBasicString name;
    std::vector<std::uint8_t> trailingBytes;
};

inline const CalDataC::RevisionPolicy TestRecord::kPolicy = CalDataC::singleRevision(2, "CalDataC/TestRecord");

// A complete stored TestRecord.
inline Bytes storedTestRecord(std::uint32_t value, const std::string& name, const Bytes& header = {2, 2, 2},
                              const Bytes& trailing = {}) {
    // Header bytes, value as a u32be, the length-prefixed name, then the trailing count as a u32be
    // and the trailing bytes. For example, (1, "a") gives 02 02 02 00 00 00 01 00 00 00 01 61 00
    // 00 00 00.
    return concat({header, u32be(value), storedString(name), u32be(static_cast<std::uint32_t>(trailing.size())),
                   trailing});
}

#endif
