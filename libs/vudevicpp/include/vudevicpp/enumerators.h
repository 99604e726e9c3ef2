// Enumerators handed to the host: item names as IkzSysEnumStringList and
// property tags as IkzSysEnumPropertyTag.
//
// IQVEnumOnSTLImpl implements Next, Skip, Reset and Clone over a container
// that never changes once the enumerator exists. The enumerator that is
// created owns its container; clones share it and keep it alive through a
// reference on its owner, so a clone may outlive the enumerator it was made
// from. Every enumerator over one container sees the same sequence, with a
// position of its own. An enumerator has no lock: one thread at a time uses
// it (clones may be used on other threads).
#ifndef VUDEVICPP_ENUMERATORS_H
#define VUDEVICPP_ENUMERATORS_H

#include <kzsys/kzsys.h>
#include <qvcmn/bstr.h>
#include <qvcmn/string.h>
#include <qvcmn/vector.h>
#include <vudevicpp/comobject.h>

#include <cstdint>
#include <memory>
#include <set>

template <class Base, const IID* piid, class T, class Copy, class Container>
class IQVEnumOnSTLImpl : public Base {
  public:
    // Sets the owner (taking a reference on it when not null), the
    // container and the position at its first element.
    void Init(IUnknown* owner, Container* container) {
        if (owner != nullptr) owner->AddRef();
        if (m_spUnk != nullptr) m_spUnk->Release();
        m_spUnk = owner;
        m_pcollection = container;
        m_iter = container->begin();
    }

    HRESULT Next(std::uint32_t count, T* elements, std::uint32_t* fetched) override {
        if (elements == nullptr || (count != 1 && fetched == nullptr)) return E_POINTER;
        if (m_pcollection == nullptr) return E_FAIL;
        std::uint32_t copied = 0;
        while (copied < count && m_iter != m_pcollection->end()) {
            const HRESULT hr = Copy::copy(&elements[copied], &*m_iter);
            if (FAILED(hr)) {
                // Nothing copied by this call survives; the position stays
                // past the elements that were copied.
                for (std::uint32_t i = 0; i < copied; ++i) Copy::destroy(&elements[i]);
                if (fetched != nullptr) *fetched = 0;
                return hr;
            }
            ++copied;
            ++m_iter;
        }
        if (fetched != nullptr) *fetched = copied;
        return copied < count ? S_FALSE : S_OK;
    }

    HRESULT Skip(std::uint32_t count) override {
        if (m_pcollection == nullptr) return E_FAIL;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (m_iter == m_pcollection->end()) return S_FALSE;
            ++m_iter;
        }
        return S_OK;
    }

    HRESULT Reset() override {
        if (m_pcollection == nullptr) return E_FAIL;
        m_iter = m_pcollection->begin();
        return S_OK;
    }

    HRESULT Clone(Base** out) override;

  protected:
    IQVEnumOnSTLImpl() = default;
    ~IQVEnumOnSTLImpl() = default;

    // The object that keeps the container alive (one reference), or null
    // when this enumerator owns the container itself.
    IUnknown* m_spUnk = nullptr;
    Container* m_pcollection = nullptr;
    typename Container::const_iterator m_iter{};
};

// The COM class enumerators and their clones are made of.
template <class Base, const IID* piid, class T, class Copy, class Container, class ThreadModel>
class CQVComEnumOnSTL : public IQVEnumOnSTLImpl<Base, piid, T, Copy, Container>,
                        public virtual CQVComObjectRootEx<ThreadModel> {
  public:
    QV_BEGIN_COM_MAP(CQVComEnumOnSTL)
    QV_COM_INTERFACE_ENTRY_IID(*piid, Base)
    QV_END_COM_MAP()

  protected:
    virtual ~CQVComEnumOnSTL() {
        if (this->m_spUnk != nullptr) this->m_spUnk->Release();
    }
};

template <class Base, const IID* piid, class T, class Copy, class Container>
HRESULT IQVEnumOnSTLImpl<Base, piid, T, Copy, Container>::Clone(Base** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    typedef CQVComObject<CQVComEnumOnSTL<Base, piid, T, Copy, Container, CQVComMultiThreadModelNoCS>>
        CloneObject;
    CloneObject* clone = nullptr;
    const HRESULT created = CloneObject::CreateInstance(&clone);
    if (FAILED(created)) return created;
    clone->Init(m_spUnk != nullptr ? m_spUnk : static_cast<Base*>(this), m_pcollection);
    clone->m_iter = m_iter;
    const HRESULT hr = clone->QueryInterface(*piid, reinterpret_cast<void**>(out));
    if (FAILED(hr)) {
        // The clone has no reference yet: take one to destroy it.
        clone->AddRef();
        clone->Release();
    }
    return hr;
}

// Item names. The object created with CreateOwning owns its vector of wide
// strings; each element handed out is a new length-prefixed string.
template <class Container>
class CkzSysEnumItemNamesSTL
    : public CQVComEnumOnSTL<IkzSysEnumStringList, &IID_IkzSysEnumStringList, wchar_t*,
                             CkzSysEnumItemNamesSTL<Container>, Container, CQVComMultiThreadModelNoCS> {
  public:
    // Copy policy.
    static HRESULT copy(wchar_t** dest, const qv::cmn::WideString* src);
    static void destroy(wchar_t** p);

    // A new enumerator with one reference that owns names. Throws the integer
    // E_OUTOFMEMORY when it cannot be allocated (names is then freed).
    static CQVComObject<CkzSysEnumItemNamesSTL>* CreateOwning(std::unique_ptr<Container> names) {
        CQVComObject<CkzSysEnumItemNamesSTL>* object = CQVComObject<CkzSysEnumItemNamesSTL>::CreateInstance();
        object->Init(nullptr, names.release());
        return object;
    }

  protected:
    virtual ~CkzSysEnumItemNamesSTL() {
        if (this->m_spUnk == nullptr) delete this->m_pcollection;
    }
};

// Property tags; the object created with CreateOwning owns its set.
template <class Container>
class CkzSysEnumPropertyTagsSTL
    : public CQVComEnumOnSTL<IkzSysEnumPropertyTag, &IID_IkzSysEnumPropertyTag, std::uint32_t,
                             CkzSysEnumPropertyTagsSTL<Container>, Container, CQVComMultiThreadModelNoCS> {
  public:
    static HRESULT copy(std::uint32_t* dest, const std::uint32_t* src) {
        *dest = *src;
        return S_OK;
    }
    static void destroy(std::uint32_t*) {}

    // A new enumerator with one reference that owns tags. Throws the integer
    // E_OUTOFMEMORY when it cannot be allocated (tags is then freed).
    static CQVComObject<CkzSysEnumPropertyTagsSTL>* CreateOwning(std::unique_ptr<Container> tags) {
        CQVComObject<CkzSysEnumPropertyTagsSTL>* object =
            CQVComObject<CkzSysEnumPropertyTagsSTL>::CreateInstance();
        object->Init(nullptr, tags.release());
        return object;
    }

  protected:
    virtual ~CkzSysEnumPropertyTagsSTL() {
        if (this->m_spUnk == nullptr) delete this->m_pcollection;
    }
};

typedef qv::cmn::Vector<qv::cmn::WideString> CkzSysItemNameList;
typedef CkzSysEnumItemNamesSTL<CkzSysItemNameList> CkzSysEnumItemNames;
typedef std::set<std::uint32_t> CkzSysPropertyTagSet;
typedef CkzSysEnumPropertyTagsSTL<CkzSysPropertyTagSet> CkzSysEnumPropertyTags;

template <class Container>
HRESULT CkzSysEnumItemNamesSTL<Container>::copy(wchar_t** dest, const qv::cmn::WideString* src) {
    *dest = qv::cmn::bstrAlloc(src->c_str());
    return *dest != nullptr ? S_OK : E_OUTOFMEMORY;
}

template <class Container>
void CkzSysEnumItemNamesSTL<Container>::destroy(wchar_t** p) {
    qv::cmn::bstrFree(*p);
    *p = nullptr;
}

#endif  // VUDEVICPP_ENUMERATORS_H
