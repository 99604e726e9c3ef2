// The status record passed by reference, last, through most library calls.
//
// A status carries a signed 32-bit code (0 success, negative error, positive
// warning) and an owned JSON payload that says where a failure was raised
// and what detail the raising code attached. The payload lives in a buffer
// laid out for the in-place editor of <qverr/json.h>; it grows through the
// status's reallocator (at least 512 bytes, then powers of two).
//
// Precedence: a success status takes any non-zero code, a warning is
// replaced only by an error, an error is never replaced, so the first error
// of a call chain wins together with its own payload.
//
// Allocation failures never throw and never change the code: cursors come
// back null, writers given a null cursor do nothing, and the payload stays
// well-formed but shorter. The optional `complete` flags report that.
#ifndef QVERR_STATUS_H
#define QVERR_STATUS_H

#include <qvapal/status.h>
#include <qverr/json.h>

#include <cstdint>

namespace qverr {

// One raise site, kept in constant data.
struct SourceLocation {
    const char* file;           // path of the source file
    std::int32_t line;          // line of the raise site
    const char* component;      // may be null
    const char* errorConstant;  // qualified name of the raised constant, e.g. "qvkzl::kErrorAliasCollision"
};

class Status {
public:
    using Reallocator = bool (*)(Status& status, std::uint32_t requestedSize);

    // Largest text a payload can hold (the buffer adds its NUL and sentinel).
    static constexpr std::uint32_t kMaxTextLength = 0x7FFFFFFD;
    // Smallest buffer the default reallocator hands out.
    static constexpr std::uint32_t kMinimumCapacity = 512;

    std::int32_t code = 0;
    std::uint32_t capacity = 0;  // size of `text`'s buffer; 0 when there is none
    Reallocator reallocate = &Status::defaultReallocate;
    char* text = nullptr;  // the payload buffer, or null

    Status() noexcept = default;
    ~Status();
    // Statuses are copied only through assign, merge and mergeMove.
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    // Grows the buffer to at least `requestedSize` bytes (512, else the next
    // power of two), keeping the text; 0 releases it. Never shrinks.
    static bool defaultReallocate(Status& status, std::uint32_t requestedSize) noexcept;

    // Offers a code under the precedence rule; a taken code resets an
    // existing payload to "{}". Returns whether the code was taken.
    bool setCode(std::int32_t newCode) noexcept;

    // Back to success with no payload, whatever the code was.
    void reset() noexcept;

    // Replaces the payload wholesale ("{}" for null). Returns the position of
    // the new text's last character, or null.
    char* setPayload(const char* newText) noexcept;

    // Cursor on the closing bracket of the payload's top-level object, after
    // making the buffer at least `reserve` + 2 bytes; null on failure or when
    // the payload is not a well-formed object.
    char* payloadCursor(std::uint32_t reserve) noexcept;

    // Roughly doubles the buffer; returns `cursor` relocated into it, or null.
    char* growPayload(char* cursor) noexcept;

    // Grow callback for the payload writers; `status` is the Status.
    static char* growCallback(char* cursor, void* status) noexcept;
    json::Grower grower() noexcept { return json::Grower{&Status::growCallback, this}; }

    // Unconditional copy of code and payload. False (code unchanged) when the
    // payload could not be copied.
    bool assign(const Status& other) noexcept;

    // Offers the other's code; when taken, copies its payload. Returns
    // whether the code was taken.
    bool merge(const Status& other, bool* complete = nullptr) noexcept;

    // Offers the other's code; when taken and both share the reallocator, the
    // other's buffer is taken over (the other keeps its code, loses its text).
    bool mergeMove(Status& other, bool* complete = nullptr) noexcept;

    // Payload writers that grow the buffer as needed; null when growth fails.
    char* addString(char* cursor, const char* key, const char* value) noexcept;
    // Writes "file", "line" and, when present, "component".
    char* addSourceLocation(char* cursor, const SourceLocation& location) noexcept;

    // Raises `newCode` at `location`: when taken, the payload becomes exactly
    // {"error_constant":...,"file":...,"line":...,"component":...}.
    bool setCodeAt(std::int32_t newCode, const SourceLocation& location, bool* complete = nullptr) noexcept;
    // The same without "error_constant".
    bool setCodeAtLocation(std::int32_t newCode, const SourceLocation& location,
                           bool* complete = nullptr) noexcept;

    bool isError() const noexcept { return code < 0; }
    // The payload text, or "" when there is none.
    const char* payload() const noexcept { return text != nullptr ? text : ""; }

private:
    void releaseBuffer() noexcept;
    bool raise(std::int32_t newCode, const SourceLocation& location, bool withConstant,
               bool* complete) noexcept;
};

// Carries a platform status into `status`: the low 32 bits of its code and,
// for a full-size record, "file", "line" and "component". Returns false when
// a payload member could not be written.
bool convertAPALStatus(const nQVAPALS100::tStatus& platformStatus, Status& status) noexcept;

}  // namespace qverr

#endif
