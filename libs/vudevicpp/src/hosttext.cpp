/*
 * Converts between host wide text and UTF-8 strings, each way by measuring the converted length
 * first, sizing the result once, then converting into it.
 */
#include <qvcmn/unicode.h>
#include <vudevicpp/hosttext.h>

#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace vudevicpp {

namespace {

// Length-prefixed host strings count in 32 bits.
constexpr std::size_t kMaxHostTextBytes = 0xFFFFFFFFu;

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

std::string toUtf8(const wchar_t* text) {
    if (text == nullptr) return std::string();
    const std::size_t bytes = qv::cmn::utf8LengthOfWide(text);
    std::string result(bytes, '\0');
    if (bytes != 0) qv::cmn::wideToUtf8(text, text + std::wcslen(text), &result[0], &result[0] + bytes);
    return result;
}

qv::cmn::WideString toWideString(const std::string& text) {
    std::size_t length = text.size();
    // Input past the 32-bit limit is cut there, and the cut moves back over continuation bytes
    // (those of the form 10xxxxxx) so it lands on the first byte of a sequence and no character is
    // split.
    if (length > kMaxHostTextBytes) {
        length = kMaxHostTextBytes;
        while (length > 0 && isContinuationByte(text[length])) --length;
    }
    if (length == 0) return qv::cmn::WideString();
    const char* const first = text.data();
    const char* const last = first + length;
    const std::size_t count = qv::cmn::wideLengthOfUtf8(first, last);
    qv::cmn::WideString wide(static_cast<std::uint32_t>(count), L'\0');
    qv::cmn::utf8ToWide(first, last, &wide[0], &wide[0] + count);
    return wide;
}

}  // namespace vudevicpp
