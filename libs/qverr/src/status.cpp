/*
 * Manages a Status: a signed code plus an optional heap buffer holding a JSON object payload. All
 * growth goes through the pluggable reallocate hook. The default hook rounds sizes up by doubling
 * and copies the old text with json::initBuffer. setPayload, payloadCursor and growPayload build
 * on that hook, and growCallback lets the json add* writers enlarge the buffer in the middle of a
 * write. setCode decides which code wins and resets an existing payload to an empty object
 * whenever it takes one. raise and the merge functions combine these steps, and convertAPALStatus
 * maps a platform status record into a Status.
 */
#include <qverr/status.h>

#include <cstring>
#include <new>

namespace qverr {

namespace {

// Capping requests below this value keeps the doubling in roundedCapacity from overflowing 32
// bits.
constexpr std::uint32_t kMaxRequest = 0x80000000u;  // 2^31: never granted
const char kEmptyObject[] = "{}";

// Doubles kMinimumCapacity until it reaches the request, so every capacity is kMinimumCapacity
// times a power of two.
std::uint32_t roundedCapacity(std::uint32_t request) {
    if (request <= Status::kMinimumCapacity) return Status::kMinimumCapacity;
    std::uint32_t size = Status::kMinimumCapacity;
    while (size < request) size <<= 1;  // request < 2^31, so this ends at 2^31 at most
    return size;
}

}  // namespace

Status::~Status() { releaseBuffer(); }

void Status::releaseBuffer() noexcept {
    if (text != nullptr) reallocate(*this, 0);
}

// Default grow/free hook. Size zero frees the buffer, and a size that already fits keeps the
// buffer, so buffers never shrink. Otherwise a rounded buffer is allocated without throwing and
// the old text, or "{}" if there was none, is laid out in it. The old buffer is released only
// after that, so a failed allocation leaves the status untouched.
bool Status::defaultReallocate(Status& status, std::uint32_t requestedSize) noexcept {
    if (requestedSize == 0) {
        delete[] status.text;
        status.text = nullptr;
        status.capacity = 0;
        return true;
    }
    if (requestedSize <= status.capacity) return true;
    if (requestedSize >= kMaxRequest) return false;

    const std::uint32_t size = roundedCapacity(requestedSize);
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) return false;
    json::initBuffer(buffer, size, status.text != nullptr ? status.text : kEmptyObject);
    delete[] status.text;
    status.text = buffer;
    status.capacity = size;
    return true;
}

bool Status::setCode(std::int32_t newCode) noexcept {
    // Precedence: success takes any nonzero code, a warning takes only an error, and an error
    // takes nothing. For example, 52012 followed by -52006 is taken, but the reverse is refused;
    // zero never replaces a code.
    const bool taken = code == 0 ? newCode != 0 : (code > 0 && newCode < 0);
    if (!taken) return false;
    code = newCode;
    // A new code starts a fresh payload: an existing buffer is reset to "{}" rather than freed.
    if (text != nullptr) setPayload(nullptr);
    return true;
}

void Status::reset() noexcept {
    releaseBuffer();
    code = 0;
}

// Sizes the buffer for the text, its NUL and the sentinel byte (length + 2). A null newText means
// "{}". Returns null when the text exceeds kMaxTextLength or growth fails.
char* Status::setPayload(const char* newText) noexcept {
    if (newText == nullptr) newText = kEmptyObject;
    const std::size_t length = std::strlen(newText);
    if (length > kMaxTextLength) return nullptr;
    if (!reallocate(*this, static_cast<std::uint32_t>(length) + 2)) return nullptr;
    return json::initBuffer(text, capacity, newText);
}

// reserve is a text length, checked like setPayload's length + 2. The result is the payload's
// closing brace, which is the append point for the json writers.
char* Status::payloadCursor(std::uint32_t reserve) noexcept {
    if (reserve > kMaxTextLength) return nullptr;
    if (reserve + 2 > capacity && !reallocate(*this, reserve + 2)) return nullptr;
    return json::containerEnd(text);
}

char* Status::growPayload(char* cursor) noexcept {
    if (cursor == nullptr || text == nullptr) return nullptr;
    // The cursor is kept as an offset because growing moves the buffer.
    const std::size_t offset = static_cast<std::size_t>(cursor - text);
    // Unsigned 32-bit arithmetic: a buffer already at 2^31 bytes wraps to a
    // reserve that payloadCursor refuses.
    const std::uint32_t reserve = 2u * capacity - 4u;
    // With the default hook, a 64-byte buffer gives reserve 124 and a request of 126, which rounds
    // to 128; each call doubles the buffer.
    if (payloadCursor(reserve) == nullptr) return nullptr;
    return text + offset;
}

// Adapter with the json::Grower callback shape; the void pointer must be the Status the cursor
// points into.
char* Status::growCallback(char* cursor, void* status) noexcept {
    return static_cast<Status*>(status)->growPayload(cursor);
}

// A source without a buffer leaves this status without one too. If copying the text fails, false
// is returned and the code is left unchanged.
bool Status::assign(const Status& other) noexcept {
    if (&other == this) return true;
    if (other.capacity == 0 || other.text == nullptr) {
        releaseBuffer();
    } else if (setPayload(other.text) == nullptr) {
        return false;
    }
    code = other.code;
    return true;
}

// The return value says whether the code was taken under setCode's rules. complete says whether
// copying the payload then succeeded; when other has no text, setCode has already reset ours to
// "{}".
bool Status::merge(const Status& other, bool* complete) noexcept {
    const bool taken = setCode(other.code);
    if (complete != nullptr) *complete = true;
    if (taken && other.text != nullptr && setPayload(other.text) == nullptr && complete != nullptr) {
        *complete = false;
    }
    return taken;
}

bool Status::mergeMove(Status& other, bool* complete) noexcept {
    const bool taken = setCode(other.code);
    if (complete != nullptr) *complete = true;
    if (!taken) return false;
    // With the same hook, this side can free the other's buffer, so the buffer itself is handed
    // over. Otherwise the text is copied and other keeps its buffer.
    if (reallocate == other.reallocate) {
        releaseBuffer();
        capacity = other.capacity;
        text = other.text;
        other.capacity = 0;
        other.text = nullptr;
    } else if (setPayload(other.text) == nullptr && complete != nullptr) {
        *complete = false;
    }
    return true;
}

char* Status::addString(char* cursor, const char* key, const char* value) noexcept {
    return json::addString(cursor, key, value, grower());
}

// Writes file (empty when null) and line, and component only when it is set, growing as needed; a
// null cursor passes straight through.
char* Status::addSourceLocation(char* cursor, const SourceLocation& location) noexcept {
    if (cursor == nullptr) return nullptr;
    const json::Grower g = grower();
    cursor = json::addString(cursor, "file", location.file != nullptr ? location.file : "", g);
    cursor = json::addInt32(cursor, "line", location.line, g);
    if (location.component != nullptr) cursor = json::addString(cursor, "component", location.component, g);
    return cursor;
}

// Shared body of the two public setter forms. A refused code returns false with complete still
// true. A taken code gets a fresh payload with the location members, and complete turns false if
// any write failed, because a null cursor stops the rest of the chain.
bool Status::raise(std::int32_t newCode, const SourceLocation& location, bool withConstant,
                   bool* complete) noexcept {
    if (complete != nullptr) *complete = true;
    if (!setCode(newCode)) return false;
    char* cursor = setPayload(nullptr);
    if (withConstant) {
        cursor = addString(cursor, "error_constant",
                           location.errorConstant != nullptr ? location.errorConstant : "");
    }
    cursor = addSourceLocation(cursor, location);
    if (cursor == nullptr && complete != nullptr) *complete = false;
    return true;
}

bool Status::setCodeAt(std::int32_t newCode, const SourceLocation& location, bool* complete) noexcept {
    return raise(newCode, location, true, complete);
}

bool Status::setCodeAtLocation(std::int32_t newCode, const SourceLocation& location,
                               bool* complete) noexcept {
    return raise(newCode, location, false, complete);
}

bool convertAPALStatus(const nQVAPALS100::tStatus& platformStatus, Status& status) noexcept {
    // A platform code of zero leaves the status untouched and counts as success.
    if (platformStatus.code == 0) return true;
    // Going through uint32 keeps the low 32 bits as a signed value, so -52006 stays -52006.
    const auto code = static_cast<std::int32_t>(static_cast<std::uint32_t>(platformStatus.code));
    // A refused code is not a failure here; the result reports only whether the location members
    // could be written.
    if (!status.setCode(code)) return true;
    // Shorter records carry no file, line or component fields to read.
    if (platformStatus.structSize < nQVAPALS100::tStatus::kFullSize) return true;

    // The record may come from a separately shipped library: never trust its
    // texts to be terminated.
    char file[sizeof platformStatus.file + 1];
    char component[sizeof platformStatus.component + 1];
    // strnlen stops at the field size, and the local copies are one byte longer, so a NUL always
    // fits.
    const std::size_t fileLength = strnlen(platformStatus.file, sizeof platformStatus.file);
    const std::size_t componentLength = strnlen(platformStatus.component, sizeof platformStatus.component);
    std::memcpy(file, platformStatus.file, fileLength);
    file[fileLength] = '\0';
    std::memcpy(component, platformStatus.component, componentLength);
    component[componentLength] = '\0';

    bool ok = true;
    if (fileLength > 0) {
        // Each member first asks for a 256-byte text, then uses the non-growing writers, which
        // return null when the member does not fit. line is written only alongside a non-empty
        // file.
        char* cursor = json::writeString(status.payloadCursor(256), "file", file);
        cursor = json::writeUInt32(cursor, "line", static_cast<std::uint32_t>(platformStatus.line));
        ok = cursor != nullptr;
    }
    if (componentLength > 0) {
        ok = json::writeString(status.payloadCursor(256), "component", component) != nullptr;
    }
    return ok;
}

}  // namespace qverr
