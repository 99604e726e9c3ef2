// The object the host holds: ExpertAdapter<T> answers the host's six expert
// interfaces and forwards every operation to one expert of class T (a
// vudevicpp::Expert).
//
// Each host operation checks the host's pointers, converts the arguments
// (wide texts to UTF-8, 32-bit flags to bool, bag interfaces to
// PropertyBagHandle), calls one expert operation, converts the results back
// (new length-prefixed wide strings, enumerators, bags with their reference)
// and turns every exception into an HRESULT (mapException). No exception
// ever reaches the host.
//
// Life of an adapter: the factory makes it with no expert; Initialize builds
// a new expert and only then deletes the previous one; Uninitialize first
// clears the host's notification sink, then deletes the expert; the last
// Release does the same as Uninitialize and then destroys the notification
// handler. An operation that needs the expert while there is none answers
// E_UNEXPECTED.
//
// The adapter has no lock of its own: expert operations are safe to call
// concurrently, and the host does not call Initialize or Uninitialize while
// other calls on the same adapter are in progress.
//
// T is constructed as T(SyncNotificationHandler*): the handler through which
// the expert's item notifications reach the host's sink; it outlives the
// expert.
#ifndef VUDEVICPP_EXPERTADAPTER_H
#define VUDEVICPP_EXPERTADAPTER_H

#include <kzsys/kzsys.h>
#include <qvcmn/string.h>
#include <vudevicpp/comobject.h>
#include <vudevicpp/enumerators.h>
#include <vudevicpp/expert.h>
#include <vudevicpp/hosttext.h>
#include <vudevicpp/hresultexception.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace vudevicpp {

// Stores a new length-prefixed wide copy of text in *out (the empty text
// gives an empty, non-null string). S_OK; E_OUTOFMEMORY, or E_FAIL for text
// that is not UTF-8, with a null *out; E_POINTER for a null out. Never throws.
HRESULT toNewBStr(const std::string& text, wchar_t** out) noexcept;

// The HRESULT of the exception being handled, first match wins:
// std::bad_alloc E_OUTOFMEMORY; HResultException its own HRESULT; any other
// std::exception E_FAIL; an int thrown by value that int; anything else
// E_FAIL. Call only inside a catch handler.
HRESULT hresultOfCurrentException() noexcept;

// Raise sites of the adapter's own UnexpectedException: an operation that
// needs the expert while there is none, and an expert that answered a
// property request without a bag.
ErrorLocation noExpertLocation() noexcept;
ErrorLocation noBagLocation() noexcept;

template <class T>
class ExpertAdapter : public IkzSysExpert2,
                      public IkzSysExpertPlugPlay,
                      public IkzSysExpertDiagnostic2,
                      public IkzSysExpertCreateDelete,
                      public IkzSysExpertFirmware2,
                      public IkzSysExpertImportExport,
                      public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    // The first entry also answers IUnknown.
    QV_BEGIN_COM_MAP(ExpertAdapter)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertInfo, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpert, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpert2, IkzSysExpert2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertPlugPlay, IkzSysExpertPlugPlay)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertDiagnostic, IkzSysExpertDiagnostic2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertDiagnostic2, IkzSysExpertDiagnostic2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertCreateDelete, IkzSysExpertCreateDelete)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertFirmware, IkzSysExpertFirmware2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertFirmware2, IkzSysExpertFirmware2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysExpertImportExport, IkzSysExpertImportExport)
    QV_END_COM_MAP()

    // The current expert, or null; for the host-side accessors and tests.
    T* currentExpert() const noexcept { return expert_; }

    // --- IkzSysExpertInfo ----------------------------------------------------
    HRESULT GetGuid(GUID* guid) override {
        if (guid == nullptr) return E_POINTER;
        try {
            expert().getGuid(guid);
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }
    HRESULT GetName(wchar_t** name) override { return infoText(&Expert::getName, name); }
    HRESULT GetVersion(wchar_t** version) override { return infoText(&Expert::getVersion, version); }
    HRESULT GetSecondaryName(wchar_t** name) override { return infoText(&Expert::getSecondaryName, name); }

    // --- IkzSysExpert, IkzSysExpert2 -----------------------------------------
    HRESULT Initialize() override {
        try {
            // The new expert must stand before the old one goes: a failed
            // construction leaves the adapter as it was.
            T* const fresh = new T(&handler_);
            T* const previous = expert_;
            expert_ = fresh;
            delete previous;
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT Uninitialize() override {
        try {
            // Silence the host first: nothing may be delivered while the
            // expert shuts down.
            handler_.clearSink();
            T* const previous = expert_;
            expert_ = nullptr;
            delete previous;
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT GetAllItems(IkzSysPropertyBagCollection* items) override {
        if (items == nullptr) return E_POINTER;
        try {
            PropertyBagList bags;
            expert().getAllItemBags(bags);
            if (bags.empty()) return S_FALSE;
            // The collection takes its own reference on a bag it keeps.
            for (const PropertyBagHandle& bag : bags) (void)items->Add(bag.get());
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT EnumItemNames(IkzSysEnumStringList** names) override {
        if (names == nullptr) return E_POINTER;
        try {
            TextList list;
            expert().getItemNames(list);
            if (list.empty()) return S_FALSE;
            *names = newNameEnumerator(list);
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT GetItem(const wchar_t* name, IkzSysPropertyBag4** bag) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (bag == nullptr) return E_POINTER;
            *bag = nullptr;
            const PropertyBagHandle result = expert().getItem(itemName);
            *bag = result.addRef();
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT GetItemProperties(const wchar_t* name, std::uint32_t count, const std::uint32_t* tags,
                              std::int32_t allowAsync, IkzSysPropertyBag4** bag) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (tags == nullptr || bag == nullptr) return E_POINTER;
            const PropertyTagList requested(tags, tags + count);
            *bag = nullptr;
            const PropertyBagHandle result = expert().getItemProperties(itemName, requested, allowAsync != 0);
            // The tags are looked up in the bag below.
            if (!result) throw UnexpectedException(noBagLocation());
            std::uint32_t present = 0;
            for (const std::uint32_t tag : requested)
                if (result->HasTag(tag) == S_OK) ++present;
            *bag = result.addRef();
            if (present == requested.size()) return S_OK;
            return present == 0 ? KZSYS_E_PROPERTY_NOT_FOUND : S_FALSE;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT SetLocale(std::uint32_t localeId) override {
        try {
            expert().setLocale(localeId);
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT RenameItem(const wchar_t* name, const wchar_t* newName, std::int32_t flag, std::int32_t* changed,
                       wchar_t** newId) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (newName == nullptr) return E_POINTER;
            const std::string itemNewName = toUtf8(newName);
            if (changed == nullptr || newId == nullptr) return E_POINTER;
            std::string id;
            expert().renameItem(itemName, itemNewName, flag, id);
            *changed = id.empty() ? 0 : 1;
            return toNewBStr(id, newId);
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT ValidateItemChanges(const wchar_t* name, IkzSysPropertyBag* changes,
                                IkzSysEnumPropertyTag** invalidTags, wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (changes == nullptr || invalidTags == nullptr) return E_POINTER;
            const PropertyBagHandle bag = PropertyBagHandle::fromInterface(changes);
            *invalidTags = nullptr;
            std::unique_ptr<CkzSysPropertyTagSet> tags(new CkzSysPropertyTagSet);
            std::string text;
            expert().validateItemChanges(itemName, bag, *tags, text);
            return finishTagSet(std::move(tags), invalidTags, text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT ApplyItemChanges(const wchar_t* name, IkzSysPropertyBag* changes, std::int32_t* result) override {
        return ImportItemProperties(name, changes, result, nullptr);
    }

    // --- IkzSysExpertPlugPlay --------------------------------------------------
    HRESULT SetNotificationSink(IkzSysFrameworkNotificationHandler* sink) override {
        try {
            if (sink != nullptr)
                handler_.setSink(sink);
            else
                handler_.clearSink();
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    // --- IkzSysExpertDiagnostic, IkzSysExpertDiagnostic2 -----------------------
    HRESULT ResetItem(const wchar_t* name, std::int32_t mode) override {
        // Through the table, so that an adapter deriving from this one serves
        // both versions with its ResetItem2.
        return static_cast<IkzSysExpertDiagnostic2*>(this)->ResetItem2(name, mode, nullptr, nullptr);
    }

    HRESULT SelfTestItem(const wchar_t* name, std::int32_t mode, wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            std::string text;
            bool fallBack = false;
            try {
                expert().selfTestItem(itemName, mode, text);
            } catch (const HResultException& e) {
                if (e.hresult() != InvalidModeException::kHResult || mode == 0) throw;
                fallBack = true;
            } catch (int code) {
                if (code != InvalidModeException::kHResult || mode == 0) throw;
                fallBack = true;
            }
            HRESULT hr = S_OK;
            if (fallBack) {
                // A mode the item does not know: run the one every item
                // knows, keeping what the first run wrote.
                expert().selfTestItem(itemName, 0, text);
                hr = KZSYS_S_SELFTEST_RAN_MODE0;
            }
            if (message != nullptr) (void)toNewBStr(text, message);
            return hr;
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT SelfCalibrateItem(const wchar_t* name, wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            std::string text;
            expert().selfCalibrateItem(itemName, text);
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT ResetItem2(const wchar_t* name, std::int32_t mode, std::int32_t* result, wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            bool done = false;
            std::string text;
            expert().resetItem(itemName, mode, done, text);
            if (result != nullptr) *result = done ? 1 : 0;
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    // --- IkzSysExpertCreateDelete ----------------------------------------------
    HRESULT ValidateCreateItem(IkzSysPropertyBag* request, IkzSysEnumPropertyTag** invalidTags,
                               wchar_t** message) override {
        if (request == nullptr || invalidTags == nullptr) return E_POINTER;
        try {
            const PropertyBagHandle bag = PropertyBagHandle::fromInterface(request);
            *invalidTags = nullptr;
            std::unique_ptr<CkzSysPropertyTagSet> tags(new CkzSysPropertyTagSet);
            std::string text;
            expert().validateCreateItem(bag, *tags, text);
            return finishTagSet(std::move(tags), invalidTags, text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT CreateItem(IkzSysPropertyBag* request, wchar_t** message, IkzSysPropertyBag4** newItem) override {
        if (request == nullptr || newItem == nullptr) return E_POINTER;
        try {
            const PropertyBagHandle bag = PropertyBagHandle::fromInterface(request);
            *newItem = nullptr;
            std::string text;
            const PropertyBagHandle created = expert().createItem(bag, text);
            *newItem = created.addRef();
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT DeleteItem(const wchar_t* name, std::int32_t mode, std::int32_t* result, wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            bool dependents = false;
            std::string text;
            expert().deleteItem(itemName, mode, dependents, text);
            if (result != nullptr) *result = dependents ? 1 : 0;
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    // --- IkzSysExpertFirmware, IkzSysExpertFirmware2 ---------------------------
    HRESULT FirmwareQuery(const wchar_t* name, std::int32_t flag, std::int32_t value, wchar_t** answer) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (answer == nullptr) return E_POINTER;
            const std::string text = expert().firmwareQuery(itemName, flag != 0, value);
            return toNewBStr(text, answer);
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT UpdateFirmwareFromImage(const wchar_t* name, const wchar_t* text, std::int32_t flag,
                                    const wchar_t* text2, IkzSysBinaryImage* image) override {
        if (name == nullptr || image == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (text == nullptr) return E_POINTER;
            const std::string first = toUtf8(text);
            if (text2 == nullptr) return E_POINTER;
            const std::string second = toUtf8(text2);
            const BinaryImageHandle held(image);
            bool result = false;
            expert().updateFirmwareFromImage(itemName, first, flag != 0, second, held, result);
            return result ? S_FALSE : S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT FirmwareOp5(const wchar_t* name, const wchar_t* text, std::int32_t flag, const wchar_t* text2) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (text == nullptr) return E_POINTER;
            const std::string first = toUtf8(text);
            if (text2 == nullptr) return E_POINTER;
            const std::string second = toUtf8(text2);
            bool result = false;
            expert().firmwareOp5(itemName, first, flag != 0, second, result);
            return result ? S_FALSE : S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT FirmwareOp6(const wchar_t* name, const wchar_t* text) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (text == nullptr) return E_POINTER;
            const std::string first = toUtf8(text);
            expert().firmwareOp6(itemName, first);
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT FirmwareStatus(const wchar_t* name, std::int32_t* first, std::int32_t* second,
                           wchar_t** message) override {
        if (name == nullptr || first == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            std::int32_t firstValue = 0;
            std::int32_t secondValue = -1;
            std::string text;
            expert().getFirmwareStatus(itemName, firstValue, secondValue, text);
            *first = firstValue;
            if (second != nullptr) *second = secondValue;
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    HRESULT FirmwareOp8(const wchar_t* name, std::int32_t flag, std::int32_t value, const wchar_t* text,
                        std::int32_t value2, IkzSysBinaryImage* image, wchar_t** answer) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (text == nullptr) return E_POINTER;
            const std::string first = toUtf8(text);
            if (image == nullptr) return E_POINTER;
            const BinaryImageHandle held(image);
            if (answer == nullptr) return E_POINTER;
            const std::string reply =
                expert().firmwareOp8(itemName, flag != 0, value, first, static_cast<std::uint32_t>(value2), held);
            return toNewBStr(reply, answer);
        } catch (...) {
            return mapException(nullptr);
        }
    }

    // --- IkzSysExpertImportExport ----------------------------------------------
    HRESULT EnumExportableTags(const wchar_t* name, IkzSysEnumPropertyTag** tags) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (tags == nullptr) return E_POINTER;
            *tags = nullptr;
            std::unique_ptr<CkzSysPropertyTagSet> set(new CkzSysPropertyTagSet);
            expert().getExportableTags(itemName, *set);
            if (set->empty()) return S_FALSE;
            *tags = CkzSysEnumPropertyTags::CreateOwning(std::move(set));
            return S_OK;
        } catch (...) {
            return mapException(nullptr);
        }
    }

    HRESULT ImportItemList(IkzSysPropertyBag* request, wchar_t** message, IkzSysEnumStringList** names,
                           std::int32_t* result) override {
        if (message == nullptr || names == nullptr || result == nullptr) return E_POINTER;
        try {
            const PropertyBagHandle bag = PropertyBagHandle::fromInterface(request);
            *names = nullptr;
            std::string text;
            TextList list;
            std::int32_t count = 0;
            expert().importItemList(bag, text, list, count);
            *result = count;
            *names = newNameEnumerator(list);
            return toNewBStr(text, message);
        } catch (...) {
            // The message of a failed import is not passed on.
            return mapException(nullptr);
        }
    }

    HRESULT ImportItemProperties(const wchar_t* name, IkzSysPropertyBag* changes, std::int32_t* result,
                                 wchar_t** message) override {
        if (name == nullptr) return E_POINTER;
        try {
            const std::string itemName = toUtf8(name);
            if (result == nullptr) return E_POINTER;
            // Null here is a bag without the bag interface: E_UNEXPECTED.
            const PropertyBagHandle bag = PropertyBagHandle::fromInterface(changes);
            bool applied = false;
            std::string text;
            expert().applyItemChanges(itemName, bag, applied, text);
            *result = applied ? 1 : 0;
            return finishMessage(text, message);
        } catch (...) {
            return mapException(message);
        }
    }

    // The HRESULT for the exception being handled (call only inside a catch
    // handler). With an expert, its translateError answers a status-carrying
    // exception (and, when message is not null, stores its translated text
    // there); everything else, or everything when there is no expert, maps by
    // hresultOfCurrentException and leaves message unwritten.
    HRESULT mapException(wchar_t** message) noexcept {
        T* const current = expert_;
        if (current == nullptr) return hresultOfCurrentException();
        try {
            std::string text;
            HRESULT hr = static_cast<Expert*>(current)->translateError(message != nullptr ? &text : nullptr);
            // An exception is a failure whatever its status code says.
            if (SUCCEEDED(hr)) hr = E_FAIL;
            if (message != nullptr) (void)toNewBStr(text, message);
            return hr;
        } catch (...) {
            return hresultOfCurrentException();
        }
    }

  protected:
    ExpertAdapter() : handler_(static_cast<IkzSysExpert2*>(this)) {}

    virtual ~ExpertAdapter() {
        handler_.clearSink();
        delete expert_;
        expert_ = nullptr;
        // The handler goes after the expert, which may notify while it stops.
    }

    ExpertAdapter(const ExpertAdapter&) = delete;
    ExpertAdapter& operator=(const ExpertAdapter&) = delete;

  private:
    Expert& expert() {
        if (expert_ == nullptr) throw UnexpectedException(noExpertLocation());
        return *expert_;
    }

    HRESULT infoText(std::string (Expert::*operation)(), wchar_t** out) {
        try {
            const std::string text = (expert().*operation)();
            if (out == nullptr) return E_POINTER;
            return toNewBStr(text, out);
        } catch (...) {
            return mapException(nullptr);
        }
    }

    // The message, when the host asked for one, decides the result.
    static HRESULT finishMessage(const std::string& text, wchar_t** message) noexcept {
        return message != nullptr ? toNewBStr(text, message) : S_OK;
    }

    // An empty set gives S_FALSE and no enumerator; the message is returned
    // either way, and decides the result only for a non-empty set.
    static HRESULT finishTagSet(std::unique_ptr<CkzSysPropertyTagSet> tags, IkzSysEnumPropertyTag** out,
                                const std::string& text, wchar_t** message) {
        if (tags->empty()) {
            if (message != nullptr) (void)toNewBStr(text, message);
            return S_FALSE;
        }
        *out = CkzSysEnumPropertyTags::CreateOwning(std::move(tags));
        return finishMessage(text, message);
    }

    static IkzSysEnumStringList* newNameEnumerator(const TextList& names) {
        if (names.size() > 0xFFFFFFFFu) throw std::bad_alloc();
        std::unique_ptr<CkzSysItemNameList> wide(new CkzSysItemNameList);
        wide->reserve(static_cast<std::uint32_t>(names.size()));
        for (const std::string& name : names) wide->push_back(toWideString(name));
        return CkzSysEnumItemNames::CreateOwning(std::move(wide));
    }

    SyncNotificationHandler handler_;
    T* expert_ = nullptr;
};

// The body of a plug-in's exported factory: a new adapter over T, with no
// expert yet, stored in *out as its IkzSysExpert2 interface with one
// reference. E_POINTER for a null out; E_OUTOFMEMORY when the adapter cannot
// be made (*out stays null).
template <class T>
HRESULT createExpertAdapter(void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
        typedef CQVComObject<ExpertAdapter<T>> Object;
        Object* object = nullptr;
        const HRESULT hr = Object::CreateInstance(&object);
        if (FAILED(hr)) return hr;
        IkzSysExpert2* const expert = object;
        expert->AddRef();
        *out = expert;
        return S_OK;
    } catch (int code) {
        return code;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace vudevicpp

#endif  // VUDEVICPP_EXPERTADAPTER_H
