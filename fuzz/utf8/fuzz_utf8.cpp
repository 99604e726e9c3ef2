// UTF-8 decoding reads nothing past its range (every buffer here is its own
// heap block of exact size, so AddressSanitizer sees any overread), and wide
// text survives wide -> UTF-8 -> wide.
#include <qvcmn/exceptions.h>
#include <qvcmn/unicode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Aborting on a failed property turns it into a crash that the fuzzer records together with its
// input.
void check(bool condition)
{
    if (!condition) std::abort();
}

void decodeBytes(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<char[]> bytes(new char[size]);
    std::memcpy(bytes.get(), data, size);
    const char* first = bytes.get();
    const char* last = first + size;
    std::size_t length = 0;
    try {
        length = qv::cmn::wideLengthOfUtf8(first, last);
    } catch (const qv::cmn::exception::InvalidSequence&) {
        // Each wide character takes at least one byte, so size + 1 slots leave enough room; the
        // only throw expected here is InvalidSequence.
        std::vector<wchar_t> out(size + 1);
        try {
            qv::cmn::utf8ToWide(first, last, out.data(), out.data() + out.size());
            check(false);  // the length pass and the conversion must agree
        } catch (const qv::cmn::exception::InvalidSequence&) {
        }
        return;
    }
    std::unique_ptr<wchar_t[]> wide(new wchar_t[length + 1]);
    // The buffer is exactly length characters, so the conversion must fill it exactly.
    check(qv::cmn::utf8ToWide(first, last, wide.get(), wide.get() + length) == length);
    if (length > 0) {
        try {
            // One slot too few must throw BufferOverflow; for example, length 3 leaves room for 2.
            qv::cmn::utf8ToWide(first, last, wide.get(), wide.get() + length - 1);
            check(false);
        } catch (const qv::cmn::exception::BufferOverflow&) {
        }
    }
    // Re-encoding decoded text gives the same bytes.
    std::unique_ptr<char[]> again(new char[size]);
    // The output is exactly size bytes. With empty input, length and size are both 0 and nothing
    // is written.
    check(qv::cmn::wideToUtf8(wide.get(), wide.get() + length, again.get(), again.get() + size) == size);
    check(std::memcmp(again.get(), first, size) == 0);
}

void compareHalves(const std::uint8_t* data, std::size_t size)
{
    // An odd size gives the extra byte to b: size 5 splits as 2 and 3.
    const std::size_t half = size / 2;
    std::unique_ptr<char[]> a(new char[half]);
    std::unique_ptr<char[]> b(new char[size - half]);
    std::memcpy(a.get(), data, half);
    std::memcpy(b.get(), data + half, size - half);
    const int ab = qv::cmn::compareUtf8NoCase(a.get(), a.get() + half, b.get(), b.get() + size - half);
    const int ba = qv::cmn::compareUtf8NoCase(b.get(), b.get() + size - half, a.get(), a.get() + half);
    // Case-insensitive comparison must be antisymmetric, and a range compared with itself must be
    // equal.
    check(ab == -ba);
    check(qv::cmn::compareUtf8NoCase(a.get(), a.get() + half, a.get(), a.get() + half) == 0);
}

void roundTripWide(const std::uint8_t* data, std::size_t size)
{
    // Trailing bytes beyond a multiple of four are ignored. The extra zero slot terminates the
    // text for utf8LengthOfWide.
    const std::size_t count = size / 4;
    std::vector<wchar_t> wide(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t v;
        std::memcpy(&v, data + 4 * i, 4);
        // Clearing the top bit keeps every value positive.
        v &= 0x7FFFFFFF;
        // Five-byte forms are written but not read back: keep values that
        // have a readable form.
        if (v >= 0x200000 && v < 0x4000000) v &= 0x1FFFFF;
        // A zero would end the text early for utf8LengthOfWide, so it becomes 1.
        if (v == 0) v = 1;
        wide[i] = static_cast<wchar_t>(v);
    }
    const std::size_t bytes = qv::cmn::utf8LengthOfWide(wide.data());
    std::unique_ptr<char[]> utf8(new char[bytes]);
    check(qv::cmn::wideToUtf8(wide.data(), wide.data() + count, utf8.get(), utf8.get() + bytes) == bytes);
    check(qv::cmn::wideLengthOfUtf8(utf8.get(), utf8.get() + bytes) == count);
    std::unique_ptr<wchar_t[]> back(new wchar_t[count]);
    check(qv::cmn::utf8ToWide(utf8.get(), utf8.get() + bytes, back.get(), back.get() + count) == count);
    check(std::memcmp(back.get(), wide.data(), count * sizeof(wchar_t)) == 0);
}

}  // namespace

// The three properties run independently on the same input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    decodeBytes(data, size);
    compareHalves(data, size);
    roundTripWide(data, size);
    return 0;
}
