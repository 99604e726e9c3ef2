// Fuzzes the status payload editor: every reader over arbitrary text, and
// sequences of writes (with and without growth) that must leave one
// well-formed JSON object in a correctly laid-out buffer.
#include <qverr/json.h>
#include <qverr/status.h>
#include <qvkzl/OrderedDataBuilder.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace json = qverr::json;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Text, NUL, zero room, sentinel; and the text is exactly one container.
void checkBuffer(const char* text, std::size_t capacity) {
    // The expected layout is text, NUL, zero padding, and the sentinel in the last byte; length +
    // 2 leaves room for the NUL and the sentinel. For capacity 8 holding "{}", bytes 2 to 6 are
    // zero and byte 7 is the sentinel. containerEnd must land on the last text character.
    const std::size_t length = std::strlen(text);
    check(length + 2 <= capacity);
    check(text[capacity - 1] == json::kSentinel);
    for (std::size_t i = length; i + 1 < capacity; ++i) check(text[i] == '\0');
    check(json::containerEnd(text) == text + length - 1);
}

// Text decoded from escapes is valid UTF-8 without surrogates or code points
// above U+10FFFF.
void checkUtf8(const unsigned char* p, const unsigned char* end) {
    // Two-byte leads must be at least 0xC2, which rejects overlong forms. Three-byte sequences
    // must not decode to a surrogate; ED A0 80 gives 0xD800 and aborts. Four-byte leads up to 0xF4
    // must decode into 0x10000..0x10FFFF. Any other lead byte, or a truncated sequence, aborts.
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC0 && c < 0xE0 && end - p >= 2 && (p[1] & 0xC0) == 0x80 && c >= 0xC2) {
            p += 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3) {
            const unsigned cp = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            check(cp < 0xD800 || cp > 0xDFFF);
            p += 3;
        } else if (c >= 0xF0 && c < 0xF5 && end - p >= 4) {
            const unsigned cp = ((c & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            check(cp >= 0x10000 && cp <= 0x10FFFF);
            p += 4;
        } else {
            check(false);
        }
    }
}

// Runs every reader over arbitrary text. Beyond the few checks here, a crash or sanitizer report
// is the failure.
void readAll(const char* text) {
    json::Value v;
    const char* end = json::parseValue(text, &v);
    if (end == nullptr) {
        check(v.kind == json::kKindError);
    } else if (v.kind == json::kKindString) {
        std::vector<char> out(v.length + 1);
        char* nul = json::unescapeString(v.start, v.length, out.data());
        // A NUL returned by unescapeString must lie within the v.length bytes the output has room
        // for before its terminator.
        if (nul != nullptr) check(static_cast<std::uint64_t>(nul - out.data()) <= v.length);
    }
    json::containerEnd(text);
    for (const char* key : {"a", "debug", "translator", ""}) {
        const char* member = json::findMember(text, key);
        if (member == nullptr) continue;
        std::uint64_t length = 0;
        const char* next = nullptr;
        json::getString(member, nullptr, &length, &next);
        json::getInt32(member, 0, &next);
    }
    // The guard caps the element walk at 10000 steps even if nextElement never returns null.
    int guard = 0;
    for (const char* e = json::firstElement(text); e != nullptr && guard < 10000; ++guard) {
        std::uint64_t length = 0;
        const char* next = nullptr;
        const char* raw = json::getString(e, nullptr, &length, &next);
        if (raw != nullptr) {
            std::vector<char> out(length + 1);
            bool ascii = true;
            for (std::uint64_t i = 0; i < length; ++i) ascii = ascii && static_cast<unsigned char>(raw[i]) < 0x80;
            // With ASCII content every other byte of the output comes from an escape.
            char* nul = json::unescapeString(raw, length, out.data());
            if (nul != nullptr && ascii) {
                checkUtf8(reinterpret_cast<const unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(nul));
            }
        }
        e = json::nextElement(json::parseValue(e));
    }
}

// Builds a payload through random writes. After each operation the buffer must keep its layout and
// the cursor must be valid; the finished text then goes through every reader.
void writeSequence(FuzzedDataProvider& input) {
    qverr::Status status;
    // Start from the input's text when it is exactly one object, else from "{}".
    const std::string initial = input.ConsumeRandomLengthString(128);
    json::Value value;
    const char* end = json::parseValue(initial.c_str(), &value);
    // start equal to the string's start rules out leading blanks, and *end == '\0' rules out
    // trailing text.
    const bool usable = end != nullptr && value.kind == json::kKindObject && value.start == initial.c_str() &&
                        *end == '\0';
    status.setPayload(usable ? initial.c_str() : nullptr);
    char* cursor = status.payloadCursor(input.ConsumeIntegralInRange<std::uint32_t>(0, 1200));
    // If a cursor with the random room cannot be had, the payload is reset to empty and asked for
    // 2 bytes.
    if (cursor == nullptr) cursor = (status.setPayload(nullptr), status.payloadCursor(2));
    check(cursor != nullptr);
    const json::Grower grower = status.grower();
    // Keys are passed only inside objects and null inside arrays. The bottom entry is the
    // payload's top object and is never popped.
    std::vector<bool> inObject{true};  // kind of each open container, innermost last

    for (int op = 0; op < 48 && input.remaining_bytes() > 0; ++op) {
        const std::string keyText = input.ConsumeRandomLengthString(24);
        const char* key = inObject.back() ? keyText.c_str() : nullptr;
        switch (input.ConsumeIntegralInRange(0, 10)) {
            case 0: {
                const std::string value = input.ConsumeRandomLengthString(300);
                cursor = json::addString(cursor, key, value.c_str(), grower);
                break;
            }
            case 1: cursor = json::addInt32(cursor, key, input.ConsumeIntegral<std::int32_t>(), grower); break;
            // A full 32-bit value goes to addUInt16, so out-of-range values reach it.
            case 2: cursor = json::addUInt16(cursor, key, input.ConsumeIntegral<std::uint32_t>(), grower); break;
            case 3: cursor = json::addUInt32(cursor, key, input.ConsumeIntegral<std::uint32_t>(), grower); break;
            case 4: cursor = json::addUInt64(cursor, key, input.ConsumeIntegral<std::uint64_t>(), grower); break;
            case 5:
                cursor = json::beginObject(cursor, key, grower);
                inObject.push_back(true);
                break;
            case 6:
                cursor = json::beginArray(cursor, key, grower);
                inObject.push_back(false);
                break;
            case 7:
                // Only containers this sequence opened are closed.
                if (inObject.size() > 1) {
                    cursor = inObject.back() ? json::endObject(cursor) : json::endArray(cursor);
                    inObject.pop_back();
                }
                break;
            case 8: {
                // Insert at the opener of a member's container value, then go back to the top.
                char* member = json::findMember(status.text, keyText.c_str());
                if (member != nullptr && (*member == '{' || *member == '[')) {
                    check(json::addInt32(member, *member == '{' ? "k" : nullptr, 1, grower) != nullptr);
                    checkBuffer(status.text, status.capacity);
                }
                cursor = status.payloadCursor(2);
                inObject.assign(1, true);
                break;
            }
            case 9: {
                const std::string text = input.ConsumeRandomLengthString(64);
                // The builder writes into the status on its own, so the cursor and nesting are
                // reset as in case 8.
                qvkzl::OrderedDataBuilder(status, keyText.c_str())
                    .addElaboration(text.c_str())
                    .addStringUsage("usage", text.c_str())
                    .addUInt64Usage("n", input.ConsumeIntegral<std::uint64_t>());
                cursor = status.payloadCursor(2);
                inObject.assign(1, true);
                break;
            }
            default: {
                // A write into a buffer without room or growth changes nothing.
                const std::string before = status.text;
                // The size is the text, NUL and sentinel plus 0 to 8 spare bytes, with no grower.
                // For "{}" with no spare bytes the capacity is 4, the write finds no room, and the
                // text must stay "{}".
                std::vector<char> copy(before.size() + 2 + input.ConsumeIntegralInRange<std::size_t>(0, 8));
                json::initBuffer(copy.data(), static_cast<std::uint32_t>(copy.size()), before.c_str());
                char* at = json::containerEnd(copy.data());
                check(at != nullptr);
                const std::string value = input.ConsumeRandomLengthString(16);
                if (json::writeString(at, "k", value.c_str()) == nullptr) {
                    check(before == copy.data());
                }
                checkBuffer(copy.data(), copy.size());
                break;
            }
        }
        check(cursor != nullptr);  // the default reallocator grows far beyond these sizes
        checkBuffer(status.text, status.capacity);
    }
    readAll(status.text);
}

void escapeRoundTrip(const std::string& text) {
    // escapedLength must give the exact escaped size, and escape must end exactly there.
    // Unescaping then has to restore the original text.
    std::vector<char> escaped(json::escapedLength(text.c_str()) + 1);
    char* end = json::escape(escaped.data(), text.c_str());
    check(static_cast<std::size_t>(end - escaped.data()) == escaped.size() - 1);
    *end = '\0';
    std::vector<char> decoded(escaped.size());
    char* nul = json::unescapeString(escaped.data(), escaped.size() - 1, decoded.data());
    check(nul != nullptr);
    check(std::strcmp(decoded.data(), text.c_str()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readAll(text.c_str());
    // Building the string from c_str cuts it at the first NUL, so the round trip covers only the
    // text before it.
    escapeRoundTrip(text.c_str());

    // The same bytes are read again, this time through the provider, to drive the write sequence.
    FuzzedDataProvider input(data, size);
    writeSequence(input);
    return 0;
}
