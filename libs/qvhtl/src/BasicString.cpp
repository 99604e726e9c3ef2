/*
 * Implements the translator's growable byte string and its allocator. Every editing method first
 * checks the status it is given and does nothing once that status holds an error. It then checks
 * its arguments and reports memory full or invalid parameter on the status instead of throwing. A
 * NUL always follows the length_ content bytes in the buffer. All growth goes through grow, which
 * builds a new block of capacity + 1 bytes and copies the content, releasing the old block only
 * after success, so a failed request leaves the string as it was. Edits whose source may point
 * into the string's own buffer (assign, append, insert) locate or copy that source before the
 * buffer can move.
 */
#include <qvhtl/BasicString.h>
#include <qvhtl/err/Allocator.h>

#include <qvapal/status.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qvhtl {

namespace err {

namespace {
// Every memory-full report from this file carries this site, which names the allocator header and
// its line; the tests read that line back from the payload.
const qverr::SourceLocation kMemoryFullSite = {"qvhtl/err/Allocator.h", 32, qvapal::kComponentName,
                                               "qvapalerr_memoryFull"};
}  // namespace

char* Allocator::allocate(std::size_t bytes) noexcept {
    // A zero request yields null without calling malloc, so null means either zero bytes or a
    // failed malloc; grow always asks for at least one byte.
    return bytes == 0 ? nullptr : static_cast<char*>(std::malloc(bytes));
}

// Accepts null, as std::free does, so the destructor and grow need no check for a string that
// never had a buffer.
void Allocator::release(char* block) noexcept { std::free(block); }

void Allocator::raiseMemoryFull(qverr::Status& status) noexcept { status.setCodeAt(qvapalerr_memoryFull, kMemoryFullSite); }

}  // namespace err

namespace {

// The largest capacity whose buffer size (capacity + 1) a single object can
// have; anything above is reported as memory full without asking malloc.
constexpr std::size_t kMaxCapacity = static_cast<std::size_t>(PTRDIFF_MAX) - 1;

const qverr::SourceLocation kInvalidParameterSite = {"qvhtl/BasicString", __LINE__, qvapal::kComponentName,
                                                     "qvapalerr_invalidParameter"};

void raiseInvalidParameter(qverr::Status& status) noexcept {
    status.setCodeAt(qvapalerr_invalidParameter, kInvalidParameterSite);
}

}  // namespace

// Takes the buffer over and leaves other with no buffer, so other's destructor releases nothing
// and other can be assigned again.
BasicString::BasicString(BasicString&& other) noexcept
    : data_(other.data_), capacity_(other.capacity_), length_(other.length_) {
    other.data_ = nullptr;
    other.capacity_ = 0;
    other.length_ = 0;
}

BasicString& BasicString::operator=(BasicString&& other) noexcept {
    if (this != &other) {
        // Moving into a local and swapping hands this object's old buffer to taken, whose
        // destructor releases it at the end of the block.
        BasicString taken(std::move(other));
        swap(taken);
    }
    return *this;
}

BasicString::~BasicString() { err::Allocator::release(data_); }

void BasicString::swap(BasicString& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(length_, other.length_);
}

// Keeps the buffer and its capacity; the terminator is written only when a buffer exists, since a
// string that never grew has none.
void BasicString::clear() noexcept {
    length_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
}

bool BasicString::holds(const char* p) const noexcept {
    // Compared as addresses: ordering unrelated pointers directly is undefined.
    if (data_ == nullptr || p == nullptr) return false;
    // The terminator position begin + length_ also counts as inside, so a pointer equal to end()
    // is recognised.
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(data_);
    return a >= begin && a <= begin + length_;
}

bool BasicString::grow(std::size_t n, qverr::Status& status) noexcept {
    // A string without a buffer always allocates, even for n == 0, so reserve(0) on an empty
    // string yields the minimum capacity.
    if (capacity_ >= n && capacity_ != 0) return true;
    std::size_t newCapacity = n < kMinimumCapacity ? kMinimumCapacity : n;
    const std::size_t oneAndHalf = capacity_ + capacity_ / 2;  // capacity_ <= kMaxCapacity: no wrap
    // Example: capacity 200 and n 201 give newCapacity 201, which 200 + 100 = 300 beats; with n
    // 400 the request wins and stays 400.
    if (oneAndHalf > newCapacity) newCapacity = oneAndHalf;
    if (newCapacity > kMaxCapacity) {
        err::Allocator::raiseMemoryFull(status);
        return false;
    }
    // The one byte beyond the capacity holds the NUL terminator.
    char* block = err::Allocator::allocate(newCapacity + 1);
    if (block == nullptr) {
        err::Allocator::raiseMemoryFull(status);
        return false;
    }
    // The old block is released only after its content is copied, and only on this success path,
    // so every failure above leaves data_ and the content untouched.
    if (length_ != 0) std::memcpy(block, data_, length_);
    block[length_] = '\0';
    err::Allocator::release(data_);
    data_ = block;
    capacity_ = newCapacity;
    return true;
}

void BasicString::reserve(std::size_t n, qverr::Status& status) noexcept {
    // Never shrinks: grow returns at once when the capacity already suffices.
    if (status.isError()) return;
    grow(n, status);
}

void BasicString::assign(const char* p, std::size_t count, qverr::Status& status) noexcept {
    if (status.isError()) return;
    if (p == nullptr && count != 0) {
        raiseInvalidParameter(status);
        return;
    }
    if (count == 0) {
        clear();
        return;
    }
    // The content fits, so the copy is done in place with memmove, because p may point into data_
    // itself, as when a substring of this string is assigned.
    if (count <= capacity_) {
        std::memmove(data_, p, count);
        length_ = count;
        data_[length_] = '\0';
        return;
    }
    // Built aside so that a failure keeps the old content (and a source
    // inside this string stays valid while it is copied).
    BasicString fresh;
    // On failure fresh is destroyed holding nothing; on success the swap gives the old buffer to
    // fresh, which releases it on return.
    if (!fresh.grow(count, status)) return;
    std::memcpy(fresh.data_, p, count);
    fresh.length_ = count;
    fresh.data_[count] = '\0';
    swap(fresh);
}

void BasicString::assign(const char* first, const char* last, qverr::Status& status) noexcept {
    if (status.isError()) return;
    // Both ends must be null together, or both set with last not before first; two nulls make an
    // empty assignment that clears the string.
    if ((first == nullptr) != (last == nullptr) || (first != nullptr && last < first)) {
        raiseInvalidParameter(status);
        return;
    }
    assign(first, static_cast<std::size_t>(last - first), status);
}

void BasicString::assign(const char* text, qverr::Status& status) noexcept {
    // A null text counts as empty and clears the string rather than raising invalid parameter.
    assign(text, text != nullptr ? std::strlen(text) : 0, status);
}

void BasicString::append(const char* p, std::size_t count, qverr::Status& status) noexcept {
    if (status.isError()) return;
    if (p == nullptr && count != 0) {
        raiseInvalidParameter(status);
        return;
    }
    if (count == 0) return;
    // length_ never exceeds kMaxCapacity, so this subtraction cannot wrap; an oversized count is
    // refused before any byte of p is read.
    if (count > kMaxCapacity - length_) {
        err::Allocator::raiseMemoryFull(status);
        return;
    }
    const std::size_t newLength = length_ + count;
    if (newLength > capacity_) {
        // The source may lie inside the buffer that growing releases.
        const bool inside = holds(p);
        // The offset is taken while the old block is still alive, and p is rebased onto the new
        // block after grow has released the old one.
        const std::size_t offset = inside ? static_cast<std::size_t>(p - data_) : 0;
        if (!grow(newLength, status)) return;
        if (inside) p = data_ + offset;
    }
    // Without growth, p may still overlap the destination, hence memmove.
    std::memmove(data_ + length_, p, count);
    length_ = newLength;
    data_[length_] = '\0';
}

void BasicString::append(const char* first, const char* last, qverr::Status& status) noexcept {
    if (status.isError()) return;
    if ((first == nullptr) != (last == nullptr) || (first != nullptr && last < first)) {
        raiseInvalidParameter(status);
        return;
    }
    append(first, static_cast<std::size_t>(last - first), status);
}

void BasicString::append(const char* text, qverr::Status& status) noexcept {
    append(text, text != nullptr ? std::strlen(text) : 0, status);
}

void BasicString::append(std::size_t count, char ch, qverr::Status& status) noexcept {
    if (status.isError() || count == 0) return;
    if (count > kMaxCapacity - length_) {
        err::Allocator::raiseMemoryFull(status);
        return;
    }
    if (!grow(length_ + count, status)) return;
    std::memset(data_ + length_, static_cast<unsigned char>(ch), count);
    length_ += count;
    data_[length_] = '\0';
}

void BasicString::insert(std::size_t position, const char* first, const char* last,
                         qverr::Status& status) noexcept {
    if (status.isError()) return;
    if (position > length_ || (first == nullptr) != (last == nullptr) || (first != nullptr && last < first)) {
        raiseInvalidParameter(status);
        return;
    }
    const std::size_t count = static_cast<std::size_t>(last - first);
    if (count == 0) return;
    if (count > kMaxCapacity - length_) {
        err::Allocator::raiseMemoryFull(status);
        return;
    }
    BasicString aside;
    // A source inside this string is copied aside first, because both grow and the gap-opening
    // memmove would move or overwrite its bytes; when "xyz" is inserted into itself at 1, the copy
    // stays "xyz" while "yz" shifts right.
    if (holds(first)) {
        aside.assign(first, count, status);
        if (status.isError()) return;
        first = aside.data_;
    }
    if (!grow(length_ + count, status)) return;
    // Shifts the tail right by count; when position equals length_ nothing moves and the text is
    // simply appended.
    std::memmove(data_ + position + count, data_ + position, length_ - position);
    std::memcpy(data_ + position, first, count);
    length_ += count;
    data_[length_] = '\0';
}

void BasicString::erase(std::size_t position, std::size_t count, qverr::Status& status) noexcept {
    // A position at or past the end is a silent no-op, not an invalid parameter.
    if (status.isError() || position >= length_ || count == 0) return;
    // Clamped to what follows position: for "hello world", position 5 with count 100 removes the 6
    // remaining bytes.
    const std::size_t removed = count < length_ - position ? count : length_ - position;
    std::memmove(data_ + position, data_ + position + removed, length_ - position - removed);
    length_ -= removed;
    data_[length_] = '\0';
}

void BasicString::trimLineEnds(qverr::Status& status) noexcept {
    if (status.isError() || length_ == 0) return;
    std::size_t end = length_;
    while (end > 0 && (data_[end - 1] == '\r' || data_[end - 1] == '\n')) --end;
    std::size_t begin = 0;
    while (begin < end && (data_[begin] == '\r' || data_[begin] == '\n')) ++begin;
    // Trailing breaks go first, so when the whole string is breaks, begin stops at end and the
    // result is empty; breaks between other characters stay.
    if (begin != 0) std::memmove(data_, data_ + begin, end - begin);
    length_ = end - begin;
    data_[length_] = '\0';
}

}  // namespace qvhtl
