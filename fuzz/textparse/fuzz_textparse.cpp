// Text parsers of the utility library on arbitrary input: GUID texts, IP
// address texts and integers in every base. Nothing escapes but the
// documented exceptions, and what parses prints back the same way.
#include <qvcmn/exceptions.h>
#include <qvcmn/guid.h>
#include <qvcmn/osdep/ipaddress.h>
#include <qvcmn/osdep/stringtointeger.h>
#include <qvcmn/string.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Aborts on a broken invariant, so that libFuzzer keeps the input that broke it.
void check(bool condition)
{
    if (!condition) std::abort();
}

// Widens each byte to one wide character, so every byte value reaches the GUID parser; only
// BadGuidString may escape.
void guids(const std::uint8_t* data, std::size_t size)
{
    qv::cmn::WideString text;
    for (std::size_t i = 0; i < size; ++i) text.append(1, static_cast<wchar_t>(data[i]));
    try {
        const qv::cmn::Guid g(text);
        qv::cmn::WideString printed;
        g.toString(printed);
        // A GUID that parses must print as 38 characters, match the input text apart from letter
        // case, and parse back to the same value.
        check(printed.size() == 38);
        check(printed.compareNoCase(text) == 0);
        check(qv::cmn::Guid(printed) == g);
    } catch (const qv::cmn::exception::BadGuidString&) {
    }
}

void addresses(const std::uint8_t* data, std::size_t size)
{
    const qv::cmn::NarrowString text(reinterpret_cast<const char*>(data), size);
    qv::cmn::osdep::IPAddress address;
    // When parse reports failure, the constructor given the same text must throw InvalidArgument,
    // or the check after it aborts.
    const bool ok = qv::cmn::osdep::IPAddress::parse(text, address);
    if (!ok) {
        try {
            qv::cmn::osdep::IPAddress thrown(text);
            check(false);
        } catch (const qv::cmn::exception::InvalidArgument&) {
        }
        return;
    }
    // An empty text may parse without a family; any other text that parses must give one.
    check(size == 0 || address.family() != qv::cmn::osdep::IPAddress::kNone);
}

void integers(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return;
    // Byte 0 picks a base from 0 to 39, so bases outside 2..36 are tried too: byte 41 gives base
    // 1, and a 32-bit conversion that then succeeds aborts.
    const std::uint32_t base = data[0] % 40;
    // The text in its own exact-size block, so any overread is seen.
    std::unique_ptr<char[]> text(new char[size - 1]);
    // With a one-byte input the block is empty and n is 0.
    std::memcpy(text.get(), data + 1, size - 1);
    const auto n = static_cast<std::uint32_t>(size - 1);
    for (bool strict : {false, true}) {
        bool negative = false;
        try {
            qv::cmn::osdep::stringToUnsigned32(text.get(), n, base, negative, strict);
            check(base >= 2 && base <= 36);
        } catch (const qv::cmn::exception::UnableToConvert&) {
        }
        try {
            qv::cmn::osdep::stringToUnsigned16(text.get(), n, base, negative, strict);
        } catch (const qv::cmn::exception::UnableToConvert&) {
        }
        try {
            qv::cmn::osdep::stringToUnsigned8(text.get(), n, base, negative, strict);
        } catch (const qv::cmn::exception::UnableToConvert&) {
        }
    }
    const qv::cmn::NarrowString s(text.get(), n);
    try {
        // toInt8 must not escape this range when it converts.
        const std::int32_t v = s.toInt8(base);
        check(v >= -255 && v <= 255);
    } catch (const qv::cmn::exception::UnableToConvert&) {
    }
}

}  // namespace

// Every input goes through all three parsers, each reading the same bytes its own way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    guids(data, size);
    addresses(data, size);
    integers(data, size);
    return 0;
}
