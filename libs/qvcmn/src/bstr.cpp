/*
 * Length-prefixed wide strings: each block holds a 32-bit character count, then the characters and
 * a terminator. Callers receive a pointer just past the count.
 */
#include <qvcmn/bstr.h>

#include <cstring>
#include <cwchar>
#include <new>

#include <qvcmn/memory.h>

namespace qv::cmn {

namespace {
constexpr std::size_t kPrefix = sizeof(std::uint32_t);
}

// Returns null for null text, for text too long to keep the block size within 32 bits, and when
// allocation fails.
wchar_t* bstrAlloc(const wchar_t* text) noexcept
{
    if (text == nullptr) return nullptr;
    const std::size_t count = std::wcslen(text);
    // 4 × count + 8 bytes: the count, the characters and the terminator.
    if (count > (0xFFFFFFFFull - 8) / sizeof(wchar_t)) return nullptr;
    const std::size_t bytes = kPrefix + (count + 1) * sizeof(wchar_t);
    unsigned char* block;
    try {
        block = static_cast<unsigned char*>(allocate(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const auto stored = static_cast<std::uint32_t>(count);
    std::memcpy(block, &stored, kPrefix);
    auto* handle = reinterpret_cast<wchar_t*>(block + kPrefix);
    std::memcpy(handle, text, (count + 1) * sizeof(wchar_t));
    return handle;
}

std::uint32_t bstrLength(const wchar_t* handle) noexcept
{
    if (handle == nullptr) return 0;
    std::uint32_t count;
    // The count sits in the four bytes before the handle; memcpy reads it without assuming
    // alignment.
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(handle) - kPrefix, kPrefix);
    return count;
}

void bstrFree(wchar_t* handle) noexcept
{
    if (handle == nullptr) return;
    // Steps back over the prefix to the address that allocate returned, so only handles from
    // bstrAlloc may be passed here.
    deallocate(reinterpret_cast<unsigned char*>(handle) - kPrefix);
}

}  // namespace qv::cmn
