/*
 * Keeps a growable NUL-terminated character buffer: text_ holds capacity_ characters plus one byte
 * for the terminator, length_ counts the characters in use, and allocationFailed_ records a failed
 * growth instead of throwing. Growth goes through reserve or through a temporary tBasicString
 * whose storage is swapped in, so a failed allocation leaves the current text in place. Methods
 * taking a tStatus turn a failure into qvapalerr_memoryFull on it; the others only set the flag.
 */
#include <qvapal/basicString.h>

#include <cstring>
#include <new>
#include <utility>

namespace qvapal {
namespace {

constexpr const char kSourceFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/containers/tBasicString";
// Each failure site passes its own one of these values with kSourceFile to setCode, so the
// reported location tells the sites apart.
constexpr std::uint64_t kLineResizeTooLarge = 393;
constexpr std::uint64_t kLineResizeAllocation = 406;
constexpr std::uint64_t kLineConstruct = 1587;
constexpr std::uint64_t kLineAppend = 1634;

char* allocateChars(std::size_t capacity) noexcept {
    // capacity < kMaxSize is checked by every caller, so +1 cannot wrap.
    return new (std::nothrow) char[capacity + 1];
}

}  // namespace

// Builds the text in a temporary and swaps it in only on success. A failed allocation leaves this
// object as default-constructed, with memoryFull on the status. A null text or an already fatal
// status also leaves it that way.
tBasicString::tBasicString(const char* text, tStatus& status) noexcept {
    if (status.isFatal() || text == nullptr) return;
    tBasicString copy;
    copy.assign(text, std::strlen(text));
    if (copy.allocationFailed_) {
        status.setCode(qvapalerr_memoryFull, kComponentName, kSourceFile, kLineConstruct);
        return;
    }
    swap(copy);
}

tBasicString::tBasicString(const tBasicString& other) noexcept {
    if (other.length_ != 0) {
        reserve(other.length_);
        if (!allocationFailed_) {
            std::memcpy(text_, other.text_, other.length_);
            length_ = other.length_;
            text_[length_] = '\0';
        }
    }
    // The source's characters stay valid after a failed allocation of its
    // own: the copy keeps both them and the flag.
    allocationFailed_ = allocationFailed_ || other.allocationFailed_;
}

// Swapping with this freshly built object hands over the source's buffer, length and flag. The
// source gets this object's initial state in return.
tBasicString::tBasicString(tBasicString&& other) noexcept { swap(other); }

// Copy-and-swap: if the copy's allocation fails, the old content is dropped and this object takes
// over the copy's set flag.
tBasicString& tBasicString::operator=(const tBasicString& other) noexcept {
    if (this != &other) {
        tBasicString copy(other);
        swap(copy);
    }
    return *this;
}

tBasicString& tBasicString::operator=(tBasicString&& other) noexcept {
    if (this != &other) {
        tBasicString taken(std::move(other));
        swap(taken);
    }
    return *this;
}

tBasicString::~tBasicString() { delete[] text_; }

// capacity_ never counts the terminator, so reserve(n) allocates n+1 bytes, and n equal to
// kMaxSize is refused for that extra byte. Existing characters and the terminator are copied
// across. A failure keeps the old buffer and only sets the flag.
void tBasicString::reserve(std::size_t n) noexcept {
    if (n == kMaxSize) {
        allocationFailed_ = true;
        return;
    }
    if (capacity_ >= n) return;  // a buffer exists whenever the capacity is above 0
    char* fresh = allocateChars(n);
    if (fresh == nullptr) {
        allocationFailed_ = true;
        return;
    }
    if (text_ != nullptr) std::memcpy(fresh, text_, length_);
    fresh[length_] = '\0';
    delete[] text_;
    text_ = fresh;
    capacity_ = n;
}

// Removes at most count characters from position, clamped to the end. With length 10, erase(7, 5)
// finds rest 3, removes 3, moves no bytes and leaves length 7. A position at or past the end does
// nothing.
void tBasicString::erase(std::size_t position, std::size_t count) noexcept {
    if (position >= length_ || count == 0) return;
    const std::size_t rest = length_ - position;
    const std::size_t removed = count < rest ? count : rest;
    std::memmove(text_ + position, text_ + position + removed, rest - removed);
    length_ -= removed;
    text_[length_] = '\0';
}

// A count of 0 empties the string but keeps its buffer. A null text with a nonzero count changes
// nothing.
void tBasicString::assign(const char* text, std::size_t count) noexcept {
    if (count == 0) {
        erase(0, length_);
        return;
    }
    if (text == nullptr) return;
    if (count <= capacity_ && text_ != nullptr) {
        std::memmove(text_, text, count);  // the source may overlap our buffer
        length_ = count;
        text_[length_] = '\0';
        return;
    }
    // The new buffer is filled before any swap, so text may still point into the old buffer. The
    // temporary frees the old buffer when it goes out of scope.
    tBasicString copy;
    copy.reserve(count);
    if (copy.allocationFailed_) {
        allocationFailed_ = true;
        return;
    }
    std::memcpy(copy.text_, text, count);
    copy.length_ = count;
    copy.text_[count] = '\0';
    // swapStorage, not swap, so an earlier failure flag on this string survives instead of being
    // replaced by the temporary's clear one.
    swapStorage(copy);
}

void tBasicString::assignRange(const char* first, const char* last) noexcept {
    // A reversed range is ignored; first equal to last empties the string.
    if (last < first) return;
    assign(first, static_cast<std::size_t>(last - first));
}

void tBasicString::resize(std::size_t n, char fill) noexcept {
    if (n < length_) {
        erase(n, length_ - n);
        return;
    }
    if (n == length_) return;
    // On a failed reserve the string keeps its length and content, with only the flag set.
    reserve(n);
    if (capacity_ < n || text_ == nullptr) return;  // the reserve failed
    std::memset(text_ + length_, fill, n - length_);
    length_ = n;
    text_[n] = '\0';
}

// Unlike resize, this fills new characters with zeros and reports a failure on the status. It
// reuses the buffer whenever n fits the capacity.
void tBasicString::resizeWithStatus(std::size_t n, tStatus& status) noexcept {
    if (status.isFatal()) return;
    if (n <= length_) {
        erase(n, length_ - n);
        return;
    }
    if (n <= capacity_ && text_ != nullptr) {
        // Zeroed rather than left stale, so a short read never exposes old bytes.
        std::memset(text_ + length_, 0, n - length_);
        length_ = n;
        text_[n] = '\0';
        return;
    }
    if (n == kMaxSize) {
        allocationFailed_ = true;
        status.setCode(qvapalerr_memoryFull, kComponentName, kSourceFile, kLineResizeTooLarge);
        return;
    }
    char* fresh = allocateChars(n);
    if (fresh == nullptr) {
        allocationFailed_ = true;
        status.setCode(qvapalerr_memoryFull, kComponentName, kSourceFile, kLineResizeAllocation);
        return;
    }
    std::memset(fresh, 0, n + 1);
    delete[] text_;
    text_ = fresh;
    capacity_ = n;
    length_ = n;
}

void tBasicString::append(const char* text, tStatus& status) noexcept {
    if (status.isFatal() || text == nullptr) return;
    const std::size_t added = std::strlen(text);
    if (added == 0) return;
    // Refuses a size that would reach kMaxSize before any allocation: added >= kMaxSize - length_
    // keeps length_ + added below kMaxSize without overflowing.
    if (added >= kMaxSize - length_) {
        allocationFailed_ = true;
        status.setCode(qvapalerr_memoryFull, kComponentName, kSourceFile, kLineAppend);
        return;
    }
    const std::size_t needed = length_ + added;
    // The text may lie inside our own buffer; remember it as an offset.
    const bool inside = text_ != nullptr && text >= text_ && text <= text_ + length_;
    const std::size_t offset = inside ? static_cast<std::size_t>(text - text_) : 0;
    if (needed > capacity_ || text_ == nullptr) {
        // Geometric growth keeps repeated appends linear.
        std::size_t grown = capacity_ <= (kMaxSize - 1) / 2 ? capacity_ * 2 : kMaxSize - 1;
        // Example: capacity 8 and length 8, adding 3 needs 11; grown is 16, so 16 is reserved.
        // From capacity 0, grown is 0 and exactly the needed size is reserved.
        reserve(grown > needed ? grown : needed);
        if (capacity_ < needed || text_ == nullptr) {
            allocationFailed_ = true;
            status.setCode(qvapalerr_memoryFull, kComponentName, kSourceFile, kLineAppend);
            return;
        }
    }
    // reserve may have freed the old buffer, so a source from inside it is found again by its
    // offset in the new one.
    const char* source = inside ? text_ + offset : text;
    std::memmove(text_ + length_, source, added);
    length_ = needed;
    text_[length_] = '\0';
}

void tBasicString::swap(tBasicString& other) noexcept {
    swapStorage(other);
    std::swap(allocationFailed_, other.allocationFailed_);
}

// Exchanges buffer, capacity and length but leaves each object's failure flag where it is.
void tBasicString::swapStorage(tBasicString& other) noexcept {
    std::swap(text_, other.text_);
    std::swap(capacity_, other.capacity_);
    std::swap(length_, other.length_);
}

}  // namespace qvapal
