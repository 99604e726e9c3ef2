/*
 * Holds a growable byte array (data_, capacity_, length_) whose appends reserve space through
 * extend and growFor, doubling capacity so repeated appends stay linear. A failed growth sets
 * allocationFailed_, which stays set: later extends skip growth and report qvapalerr_memoryFull
 * through reportAllocationFailure. When wipeOnRelease_ is set, each block given back is zeroed
 * first, whether on growth, move-assignment or destruction.
 */
#include <qvapal/byteBuffer.h>

#include <cstring>
#include <new>
#include <utility>

namespace qvapal {
namespace {
constexpr const char kStlStatusFile[] = "./dep_mirror/deps/qvapal/includes/qvapal/protons/status/stlStatus";
constexpr std::uint64_t kStlStatusLine = 34;
}  // namespace

// Returns the flag it was given, so callers can test and report in one step.
bool reportAllocationFailure(bool allocationFailed, tStatus& status) noexcept {
    if (allocationFailed) status.setCode(qvapalerr_memoryFull, kComponentName, kStlStatusFile, kStlStatusLine);
    return allocationFailed;
}

tByteBuffer::tByteBuffer(std::size_t reserve, tStatus& status) noexcept {
    if (status.isFatal() || reserve == 0) return;
    data_ = new (std::nothrow) std::uint8_t[reserve];
    if (data_ == nullptr) {
        allocationFailed_ = true;
        reportAllocationFailure(true, status);
        return;
    }
    capacity_ = reserve;
}

// The source ends empty with a clear flag but keeps its own wipe setting.
tByteBuffer::tByteBuffer(tByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      length_(std::exchange(other.length_, 0)),
      allocationFailed_(std::exchange(other.allocationFailed_, false)),
      wipeOnRelease_(other.wipeOnRelease_) {}

tByteBuffer& tByteBuffer::operator=(tByteBuffer&& other) noexcept {
    if (this != &other) {
        release(data_, capacity_);
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
        length_ = std::exchange(other.length_, 0);
        allocationFailed_ = std::exchange(other.allocationFailed_, false);
        // ORed, so a buffer asked to wipe stays wiping after it takes another buffer's block.
        wipeOnRelease_ = wipeOnRelease_ || other.wipeOnRelease_;
    }
    return *this;
}

tByteBuffer::~tByteBuffer() { release(data_, capacity_); }

void tByteBuffer::release(std::uint8_t* block, std::size_t capacity) const noexcept {
    // explicit_bzero, unlike memset, is not dropped for a block about to be freed.
    if (wipeOnRelease_ && block != nullptr) explicit_bzero(block, capacity);
    delete[] block;
}

bool tByteBuffer::growFor(std::size_t n) noexcept {
    // Refuses n when length_ + n would wrap size_t. Growth takes the larger of double the capacity
    // and exactly what is needed. Capacity 8, length 8 and n 1 need 9 and get 16. Capacity 0
    // doubles to 0, so exactly the needed size is taken.
    if (n > static_cast<std::size_t>(-1) - length_) {
        allocationFailed_ = true;
        return false;
    }
    const std::size_t needed = length_ + n;
    if (needed <= capacity_) return true;
    const std::size_t doubled = capacity_ <= static_cast<std::size_t>(-1) / 2 ? capacity_ * 2 : needed;
    const std::size_t newCapacity = doubled > needed ? doubled : needed;
    auto* fresh = new (std::nothrow) std::uint8_t[newCapacity];
    if (fresh == nullptr) {
        allocationFailed_ = true;
        return false;
    }
    if (length_ > 0) std::memcpy(fresh, data_, length_);
    release(data_, capacity_);
    data_ = fresh;
    capacity_ = newCapacity;
    return true;
}

// Opens a zero-filled gap of n bytes at position by moving the tail right, into room that growFor
// has made for length_ + n bytes. A position past the end fails.
bool tByteBuffer::makeRoom(std::size_t position, std::size_t n) noexcept {
    if (position > length_) return false;
    if (!growFor(n)) return false;
    if (n == 0) return true;
    std::memmove(data_ + position + n, data_ + position, length_ - position);
    std::memset(data_ + position, 0, n);
    return true;
}

void tByteBuffer::appendByte(std::uint8_t byte, tStatus& status) noexcept {
    if (std::uint8_t* slot = extend(1, status)) *slot = byte;
}

void tByteBuffer::appendBytes(const void* bytes, std::size_t n, tStatus& status) noexcept {
    if (n == 0) return;
    if (std::uint8_t* slot = extend(n, status)) std::memcpy(slot, bytes, n);
}

// The returned slot points at n unwritten bytes at the old end. It stays valid only until the next
// growth, which releases the block.
std::uint8_t* tByteBuffer::extend(std::size_t n, tStatus& status) noexcept {
    if (status.isFatal() || n == 0) return nullptr;
    // Appending never moves or zero-fills content: only a growth copies it.
    if (!allocationFailed_) growFor(n);
    if (reportAllocationFailure(allocationFailed_, status)) return nullptr;
    std::uint8_t* slot = data_ + length_;
    length_ += n;
    return slot;
}

}  // namespace qvapal
