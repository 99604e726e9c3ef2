// The platform layer's growable narrow string.
//
// It never throws: an operation that cannot get memory sets the
// allocation-failed flag, and the operations that take a status also set
// -52000 there. The content is defined by the length, not by the
// terminator, so a string may hold arbitrary bytes (stored records are kept
// in one); whenever a buffer exists the character at `length()` is a NUL.
#ifndef QVAPAL_BASICSTRING_H
#define QVAPAL_BASICSTRING_H

#include <qvapal/status.h>

#include <cstddef>
#include <string_view>

namespace qvapal {

class tBasicString {
public:
    static constexpr std::size_t kMaxSize = static_cast<std::size_t>(-1);

    tBasicString() noexcept = default;
    // Builds the copy in a temporary and swaps it in; on exhaustion sets
    // -52000 in the status and leaves the string empty.
    tBasicString(const char* text, tStatus& status) noexcept;
    // Copies the characters and the allocation-failed flag: a source whose
    // flag is set gives a copy of its characters with the flag set. When the
    // copy's own buffer cannot be had, the copy is empty with the flag set.
    tBasicString(const tBasicString& other) noexcept;
    tBasicString(tBasicString&& other) noexcept;
    // Copy-and-swap; on exhaustion the target is left empty with its flag set.
    tBasicString& operator=(const tBasicString& other) noexcept;
    tBasicString& operator=(tBasicString&& other) noexcept;
    ~tBasicString();

    // Characters; null while nothing was ever allocated.
    const char* data() const noexcept { return text_; }
    char* data() noexcept { return text_; }
    // Always a NUL-terminated text ("" without a buffer).
    const char* c_str() const noexcept { return text_ != nullptr ? text_ : ""; }
    std::size_t length() const noexcept { return length_; }
    std::size_t size() const noexcept { return length_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return length_ == 0; }
    bool allocationFailed() const noexcept { return allocationFailed_; }
    std::string_view view() const noexcept { return std::string_view(c_str(), length_); }

    // Grows the capacity to at least n characters, keeping the content.
    // n == kMaxSize, or an allocation failure, sets the flag and keeps the
    // old buffer and content.
    void reserve(std::size_t n) noexcept;

    // Removes min(count, length - position) characters at `position`.
    // A position past the end removes nothing.
    void erase(std::size_t position, std::size_t count) noexcept;

    // Replaces the content by the first `count` characters of `text` (which
    // may lie inside this string). When the capacity does not suffice the
    // copy is built in a new buffer first, so a failed allocation only sets
    // the flag and leaves the old content. Count 0 empties the string.
    void assign(const char* text, std::size_t count) noexcept;
    // The same for the characters [first, last); an inverted range changes
    // nothing.
    void assignRange(const char* first, const char* last) noexcept;

    // Sets the length to n, filling new positions with `fill`. An allocation
    // failure sets the flag and changes nothing else.
    void resize(std::size_t n, char fill) noexcept;

    // Sets the length to n for a reader to fill: when it must grow, the old
    // content is not kept. New positions read as NUL until overwritten.
    // Does nothing when the status already holds an error; a failure sets
    // the flag and -52000 in the status.
    void resizeWithStatus(std::size_t n, tStatus& status) noexcept;

    // Appends a NUL-terminated text, also one inside this string's own
    // buffer. Does nothing when the status already holds an error; a
    // length overflow or allocation failure sets the flag and -52000.
    void append(const char* text, tStatus& status) noexcept;

    // Exchanges everything, the allocation-failed flag included.
    void swap(tBasicString& other) noexcept;

    friend bool operator==(const tBasicString& a, const tBasicString& b) noexcept {
        return a.view() == b.view();
    }
    friend bool operator!=(const tBasicString& a, const tBasicString& b) noexcept { return !(a == b); }

private:
    // Exchanges buffer, capacity and length but keeps each flag.
    void swapStorage(tBasicString& other) noexcept;

    char* text_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    bool allocationFailed_ = false;
};

inline void swap(tBasicString& a, tBasicString& b) noexcept { a.swap(b); }

}  // namespace qvapal

#endif
