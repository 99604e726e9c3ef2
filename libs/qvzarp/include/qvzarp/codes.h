// Status codes of the FPGA-driver host's plug-in family and the host's rule
// for handing text out into a caller-supplied buffer.
#ifndef QVZARP_CODES_H
#define QVZARP_CODES_H

#include <qvapal/status.h>

#include <cstdint>
#include <cstring>

namespace qvzarp {

// The caller's text buffer cannot hold the text and its terminating NUL; the
// length needed is still reported.
constexpr std::int32_t kErrorBufferTooSmall = -63080;
// A session kind the device does not offer.
constexpr std::int32_t kErrorUnsupportedSessionKind = -63193;

// Hands `text` out to a caller buffer of `size` bytes. `length` (when not
// null) always receives the text's length without its NUL, so a caller can
// size a second attempt at length + 1; a null `buffer` only asks for that
// length. A buffer that is too small is left untouched and
// kErrorBufferTooSmall is set without a raise site.
inline void copyStringOut(const char* text, char* buffer, std::uint32_t size, std::int32_t* length,
                          nQVAPALS100::tStatus& status) noexcept {
    const std::size_t textLength = text ? std::strlen(text) : 0;
    if (length) *length = static_cast<std::int32_t>(textLength);
    if (!buffer) return;
    if (textLength < size) {
        if (textLength) std::memcpy(buffer, text, textLength);
        buffer[textLength] = '\0';
        return;
    }
    status.setCode(kErrorBufferTooSmall, nullptr, nullptr, 0);
}

}  // namespace qvzarp

#endif
