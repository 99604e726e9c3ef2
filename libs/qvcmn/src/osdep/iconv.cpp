#include <qvcmn/osdep/iconv.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>

#include "throw.h"

namespace qv::cmn::osdep {

namespace {

constexpr char kIConv[] = "IConv";
constexpr char kWide[] = "wchar_t";

// The narrow code set that the empty name stands for.
const char* resolveCodeSet(const char* codeSet)
{
    if (codeSet != nullptr && codeSet[0] != '\0') return codeSet;
    const char* locale = nl_langinfo(CODESET);
    if (locale == nullptr || locale[0] == '\0' || std::strcmp(locale, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(locale, "US-ASCII") == 0 || std::strcmp(locale, "ASCII") == 0)
        return "UTF-8";
    return locale;
}

class Descriptor {
public:
    Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) QVCMN_THROW(exception::InvalidLocale, kIConv);
    }
    ~Descriptor() { iconv_close(cd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Runs the conversion loop: a unit iconv rejects becomes one "?" in the output
// and one input unit is skipped. Returns the output end reached.
template <class In, class Out>
Out* run(iconv_t cd, const In* first, const In* last, Out* out, Out* outEnd)
{
    char* in = const_cast<char*>(reinterpret_cast<const char*>(first));
    std::size_t inLeft = first ? static_cast<std::size_t>(last - first) * sizeof(In) : 0;
    char* o = reinterpret_cast<char*>(out);
    std::size_t room = static_cast<std::size_t>(outEnd - out) * sizeof(Out);
    while (inLeft >= sizeof(In) && room >= sizeof(Out)) {
        if (iconv(cd, &in, &inLeft, &o, &room) != static_cast<std::size_t>(-1)) continue;
        // E2BIG: the next character does not fit the room left; the output is
        // full, and a "?" there would stand for text that was valid.
        if (errno == E2BIG) break;
        if (inLeft < sizeof(In) || room < sizeof(Out)) break;
        const Out replacement = static_cast<Out>('?');
        std::memcpy(o, &replacement, sizeof(Out));
        o += sizeof(Out);
        room -= sizeof(Out);
        in += sizeof(In);
        inLeft -= sizeof(In);
    }
    // Return a stateful target to its initial shift state when room allows.
    iconv(cd, nullptr, nullptr, &o, &room);
    return reinterpret_cast<Out*>(o);
}

}  // namespace

std::size_t convertToWide(const char* first, const char* last, const char* codeSet, wchar_t* out,
                          wchar_t*& outEnd)
{
    Descriptor cd(kWide, resolveCodeSet(codeSet));
    outEnd = run(cd.get(), first, last, out, outEnd);
    return static_cast<std::size_t>(outEnd - out);
}

std::size_t convertFromWide(const wchar_t* first, const wchar_t* last, const char* codeSet,
                            char* out, char*& outEnd)
{
    Descriptor cd(resolveCodeSet(codeSet), kWide);
    outEnd = run(cd.get(), first, last, out, outEnd);
    return static_cast<std::size_t>(outEnd - out);
}

}  // namespace qv::cmn::osdep
