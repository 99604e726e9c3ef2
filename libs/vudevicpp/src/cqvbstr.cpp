/*
 * Owns one length-prefixed wide string allocated through qv::cmn. Construction and assignment copy
 * the text, attaching adopts a pointer without copying, Empty frees it, and Detach hands the
 * pointer to the caller so this object no longer holds it.
 */
#include <qvcmn/bstr.h>
#include <vudevicpp/cqvbstr.h>

#include <memory>

CqvBStr::CqvBStr(const wchar_t* text) noexcept : m_str(qv::cmn::bstrAlloc(text)) {}

// With attach set, or with a null p, the pointer is kept as it is and this object takes over
// freeing it; otherwise the text is copied and p stays the caller's.
CqvBStr::CqvBStr(wchar_t* p, bool attach) noexcept
    : m_str(attach || p == nullptr ? p : qv::cmn::bstrAlloc(p)) {}

CqvBStr::CqvBStr(const CqvBStr& other) noexcept : m_str(qv::cmn::bstrAlloc(other.m_str)) {}

CqvBStr& CqvBStr::operator=(const wchar_t* text) noexcept {
    // Copy before freeing: text may point into the string being replaced.
    wchar_t* copy = qv::cmn::bstrAlloc(text);
    Empty();
    m_str = copy;
    return *this;
}

CqvBStr& CqvBStr::operator=(const CqvBStr& other) noexcept { return *this = other.m_str; }

CqvBStr& CqvBStr::operator=(CqvBStr&& other) noexcept {
    if (this != std::addressof(other)) {
        Empty();
        m_str = other.Detach();
    }
    return *this;
}

void CqvBStr::Empty() noexcept {
    if (m_str != nullptr) {
        qv::cmn::bstrFree(m_str);
        m_str = nullptr;
    }
}

wchar_t* CqvBStr::Detach() noexcept {
    wchar_t* p = m_str;
    m_str = nullptr;
    return p;
}

CqvBStr::operator qv::cmn::WideString() const {
    if (m_str == nullptr) return qv::cmn::WideString();
    return qv::cmn::WideString(m_str, m_str + qv::cmn::bstrLength(m_str));
}

std::uint32_t CqvBStr::Length() const noexcept { return qv::cmn::bstrLength(m_str); }
