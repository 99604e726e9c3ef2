// CqvBStr: the owner of one length-prefixed wide string, the form of every
// text that crosses the host interfaces. The pointer it holds is what is
// passed to and from the host; null is a valid text of length 0 and differs
// from the empty text (a block whose count is 0). Whoever receives a string
// through an out-parameter owns it.
#ifndef VUDEVICPP_CQVBSTR_H
#define VUDEVICPP_CQVBSTR_H

#include <qvcmn/string.h>

#include <cstdint>

class CqvBStr {
  public:
    CqvBStr() noexcept = default;
    // A new copy; a null text, or a failed copy, gives null.
    CqvBStr(const wchar_t* text) noexcept;
    // Takes p as it is when attach is set or p is null, else copies it.
    CqvBStr(wchar_t* p, bool attach) noexcept;
    CqvBStr(const CqvBStr& other) noexcept;
    CqvBStr(CqvBStr&& other) noexcept : m_str(other.Detach()) {}
    ~CqvBStr() { Empty(); }

    // Replaces the string by a new copy (null when the copy fails). The text
    // may be this holder's own string.
    CqvBStr& operator=(const wchar_t* text) noexcept;
    CqvBStr& operator=(const CqvBStr& other) noexcept;
    CqvBStr& operator=(CqvBStr&& other) noexcept;

    // Frees the string and sets null.
    void Empty() noexcept;
    // Hands the string over without freeing it; the holder becomes null.
    wchar_t* Detach() noexcept;

    operator wchar_t*() const noexcept { return m_str; }
    // For use as an out-parameter; the holder must be empty at that time.
    wchar_t** operator&() noexcept { return &m_str; }
    // A new wide string with the same characters; null gives the empty string.
    operator qv::cmn::WideString() const;

    // The stored count; 0 for null.
    std::uint32_t Length() const noexcept;

  private:
    wchar_t* m_str = nullptr;
};

#endif  // VUDEVICPP_CQVBSTR_H
