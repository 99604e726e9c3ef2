// An in-process stand-in for another expert of the host, driven directly
// through its COM-style interfaces: items with bags, a name enumeration,
// a notification sink, and knobs for the failures a foreign expert can show.
#ifndef VUDEVIACCESSOR_TESTS_FAKEHOSTEXPERT_H
#define VUDEVIACCESSOR_TESTS_FAKEHOSTEXPERT_H

#include <kzsys/kzsys.h>
#include <qvcmn/string.h>
#include <vudevicpp/comobject.h>
#include <vudevicpp/enumerators.h>
#include <vudevicpp/propertybag.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace accessortest {

// The object's count, read by adding and dropping one reference.
inline std::uint32_t refCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// A new empty property bag with one reference.
inline IkzSysPropertyBag4* newBag() {
    CQVComObject<CkzDynamicPropertyBag>* bag = CQVComObject<CkzDynamicPropertyBag>::CreateInstance();
    return bag;
}

// A property bag that does not answer IkzSysPropertyBag3, as a bag of an
// older host might not.
class BagWithoutVersion3 : public CQVComObject<CkzDynamicPropertyBag> {
  public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IkzSysPropertyBag3) {
            if (out != nullptr) *out = nullptr;
            return E_NOINTERFACE;
        }
        return CQVComObject<CkzDynamicPropertyBag>::QueryInterface(iid, out);
    }
};

class FakeHostExpert : public IkzSysExpert2,
                       public IkzSysExpertPlugPlay,
                       public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    QV_BEGIN_COM_MAP(FakeHostExpert)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertInfo, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpert, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpert2, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertPlugPlay, IkzSysExpertPlugPlay)
    QV_END_COM_MAP()

    // --- knobs (set before use) ---------------------------------------------
    // Item bags by name; the fake holds one reference on each.
    void addItem(const std::wstring& name, IkzSysPropertyBag4* bag) {
        items_[name] = bag;
        names.push_back(name);
    }
    std::vector<std::wstring> names;  // what EnumItemNames enumerates
    HRESULT enumResult = S_OK;        // a failure, or S_FALSE for "no items"
    HRESULT getItemResult = S_OK;     // a failure returned by GetItem
    // Result of a SetNotificationSink with a sink; a failure keeps the sink
    // as it was, a success code installs the sink.
    HRESULT sinkResult = S_OK;

    // --- journal ------------------------------------------------------------
    std::vector<std::string> calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Each SetNotificationSink argument, in order.
    std::vector<IkzSysFrameworkNotificationHandler*> sinkCalls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sinkCalls_;
    }
    bool hasSink() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sink_ != nullptr;
    }

    // Delivers one notification to the sink, as the expert's own thread
    // would: under the fake's lock, so that removing the sink waits for it.
    // The sink's result, or S_FALSE when no sink is set.
    HRESULT deliver(std::uint32_t kind, const std::vector<std::wstring>& list) {
        std::unique_ptr<CkzSysItemNameList> wide(new CkzSysItemNameList);
        for (const std::wstring& name : list) wide->push_back(qv::cmn::WideString(name.c_str()));
        IkzSysEnumStringList* const enumerator = CkzSysEnumItemNames::CreateOwning(std::move(wide));
        HRESULT hr = S_FALSE;
        {
            std::lock_guard<std::mutex> lock(delivery_);
            IkzSysFrameworkNotificationHandler* sink = nullptr;
            {
                std::lock_guard<std::mutex> state(mutex_);
                sink = sink_;
                if (sink != nullptr) sink->AddRef();
            }
            if (sink != nullptr) {
                hr = sink->Notify(static_cast<IkzSysExpert2*>(this), kind, enumerator);
                sink->Release();
            }
        }
        enumerator->Release();
        return hr;
    }

    // --- IkzSysExpertInfo ---------------------------------------------------
    HRESULT GetGuid(GUID*) override { return E_NOTIMPL; }
    HRESULT GetName(wchar_t**) override { return E_NOTIMPL; }
    HRESULT GetVersion(wchar_t**) override { return E_NOTIMPL; }
    HRESULT GetSecondaryName(wchar_t**) override { return E_NOTIMPL; }

    // --- IkzSysExpert -------------------------------------------------------
    HRESULT Initialize() override { return journal("Initialize"); }
    HRESULT Uninitialize() override { return journal("Uninitialize"); }
    HRESULT GetAllItems(IkzSysPropertyBagCollection*) override { return E_NOTIMPL; }
    HRESULT EnumItemNames(IkzSysEnumStringList** out) override {
        journal("EnumItemNames");
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (enumResult != S_OK) return enumResult;
        std::unique_ptr<CkzSysItemNameList> wide(new CkzSysItemNameList);
        for (const std::wstring& name : names) wide->push_back(qv::cmn::WideString(name.c_str()));
        IkzSysEnumStringList* const enumerator = CkzSysEnumItemNames::CreateOwning(std::move(wide));
        enumerator_ = enumerator;
        *out = enumerator;
        return S_OK;
    }
    HRESULT GetItem(const wchar_t* name, IkzSysPropertyBag4** bag) override {
        journal("GetItem");
        if (name == nullptr || bag == nullptr) return E_POINTER;
        *bag = nullptr;
        if (getItemResult != S_OK) return getItemResult;
        const auto found = items_.find(name);
        if (found == items_.end()) return KZSYS_E_ITEM_NOT_EXIST;
        *bag = found->second;
        if (*bag != nullptr) (*bag)->AddRef();
        return S_OK;
    }
    HRESULT GetItemProperties(const wchar_t*, std::uint32_t, const std::uint32_t*, std::int32_t,
                              IkzSysPropertyBag4**) override {
        return E_NOTIMPL;
    }
    HRESULT SetLocale(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT RenameItem(const wchar_t*, const wchar_t*, std::int32_t, std::int32_t*, wchar_t**) override {
        return E_NOTIMPL;
    }
    HRESULT ValidateItemChanges(const wchar_t*, IkzSysPropertyBag*, IkzSysEnumPropertyTag**, wchar_t**) override {
        return E_NOTIMPL;
    }
    HRESULT ApplyItemChanges(const wchar_t*, IkzSysPropertyBag*, std::int32_t*) override { return E_NOTIMPL; }

    // --- IkzSysExpertPlugPlay -----------------------------------------------
    HRESULT SetNotificationSink(IkzSysFrameworkNotificationHandler* sink) override {
        std::lock_guard<std::mutex> delivery(delivery_);
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back("SetNotificationSink");
        sinkCalls_.push_back(sink);
        if (sink != nullptr && FAILED(sinkResult)) return sinkResult;
        if (sink != nullptr) sink->AddRef();
        if (sink_ != nullptr) sink_->Release();
        sink_ = sink;
        return sink != nullptr ? sinkResult : S_OK;
    }

    // The enumerator handed out last (for reference checks; no reference).
    IkzSysEnumStringList* lastEnumerator() const { return enumerator_; }

  protected:
    FakeHostExpert() = default;
    virtual ~FakeHostExpert() {
        if (sink_ != nullptr) sink_->Release();
        for (auto& item : items_)
            if (item.second != nullptr) item.second->Release();
    }

  private:
    HRESULT journal(const char* call) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        return S_OK;
    }

    std::map<std::wstring, IkzSysPropertyBag4*> items_;
    IkzSysEnumStringList* enumerator_ = nullptr;
    // Order: delivery_ before mutex_.
    std::mutex delivery_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<IkzSysFrameworkNotificationHandler*> sinkCalls_;
    IkzSysFrameworkNotificationHandler* sink_ = nullptr;
};

// A fake expert without the plug-and-play interface.
class ExpertWithoutPlugPlay : public CQVComObject<FakeHostExpert> {
  public:
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (iid == IID_IkzSysExpertPlugPlay) {
            if (out != nullptr) *out = nullptr;
            return E_NOINTERFACE;
        }
        return CQVComObject<FakeHostExpert>::QueryInterface(iid, out);
    }
};

// Owner of a new fake expert of class C (one reference).
template <class C = CQVComObject<FakeHostExpert>>
struct FakeExpertRef {
    FakeExpertRef() : object(new C) { object->AddRef(); }
    ~FakeExpertRef() { object->Release(); }
    FakeExpertRef(const FakeExpertRef&) = delete;
    FakeExpertRef& operator=(const FakeExpertRef&) = delete;
    C* operator->() const { return object; }
    IkzSysExpert* expert() const { return static_cast<IkzSysExpert2*>(object); }
    C* object;
};

}  // namespace accessortest

#endif  // VUDEVIACCESSOR_TESTS_FAKEHOSTEXPERT_H
