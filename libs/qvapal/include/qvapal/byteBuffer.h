// A growable byte buffer that allocates without throwing, for writers that
// must not throw (the calibration record writer appends to one).
#ifndef QVAPAL_BYTEBUFFER_H
#define QVAPAL_BYTEBUFFER_H

#include <qvapal/status.h>

#include <cstddef>
#include <cstdint>

namespace qvapal {

// Reports a recorded allocation failure: when `allocationFailed` is set,
// offers -52000 to the status with the raise site shared by the
// no-throw containers. Returns the flag.
bool reportAllocationFailure(bool allocationFailed, tStatus& status) noexcept;

class tByteBuffer {
public:
    tByteBuffer() noexcept = default;
    // An empty buffer holding `reserve` bytes of room; nothing is allocated
    // when the status already holds an error or `reserve` is 0. A failure
    // sets the flag and -52000.
    tByteBuffer(std::size_t reserve, tStatus& status) noexcept;
    tByteBuffer(const tByteBuffer&) = delete;
    tByteBuffer& operator=(const tByteBuffer&) = delete;
    tByteBuffer(tByteBuffer&& other) noexcept;
    tByteBuffer& operator=(tByteBuffer&& other) noexcept;
    ~tByteBuffer();

    const std::uint8_t* data() const noexcept { return data_; }
    std::uint8_t* data() noexcept { return data_; }
    std::size_t length() const noexcept { return length_; }
    std::size_t size() const noexcept { return length_; }
    std::size_t capacity() const noexcept { return capacity_; }
    // Set by a failed allocation and never cleared.
    bool allocationFailed() const noexcept { return allocationFailed_; }

    // Opens a zeroed gap of n bytes at `position` (at most `length()`),
    // moving the bytes after it up; grows to max(2 x capacity, needed).
    // Does not change the length. Returns false, changing nothing, on
    // overflow or allocation failure (which set the flag) and for a
    // position past the end.
    bool makeRoom(std::size_t position, std::size_t n) noexcept;

    // Appends one byte; nothing when the status already holds an error.
    // Once an allocation has failed every later append
    // reports -52000 and stores nothing.
    void appendByte(std::uint8_t byte, tStatus& status) noexcept;

    // Appends n bytes in one step, with the same rules as appendByte; on a
    // failure nothing of the run is stored.
    void appendBytes(const void* bytes, std::size_t n, tStatus& status) noexcept;

    // Appends n bytes that the caller fills in (their content is unspecified
    // until then) and returns where they start; with the same rules as
    // appendBytes, a failure appends nothing and returns null. Lets a writer
    // convert values straight into the buffer instead of through a copy.
    std::uint8_t* extend(std::size_t n, tStatus& status) noexcept;

    // Drops the content and keeps the allocation, so a buffer can be reused
    // for the next record.
    void clear() noexcept { length_ = 0; }

    // For content that must not linger in freed memory (a credential): from
    // now on every block the buffer lets go, on a growth, a move-assignment
    // over it or its destruction, is zeroed before it is freed.
    void wipeOnRelease() noexcept { wipeOnRelease_ = true; }

private:
    // Makes room for n more bytes after the content (doubling), copying only
    // the content; false and the flag on overflow or allocation failure.
    bool growFor(std::size_t n) noexcept;
    // Frees a block of this buffer's, zeroed first when asked.
    void release(std::uint8_t* block, std::size_t capacity) const noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    bool allocationFailed_ = false;
    bool wipeOnRelease_ = false;
};

}  // namespace qvapal

#endif
