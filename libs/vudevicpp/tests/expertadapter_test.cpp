// The adapter between the host's interfaces and an expert: pointer checks,
// conversions, results, exception mapping and the order of its life steps.
// Most cases drive the adapter over a gmock expert, so that the exact
// arguments the expert receives are visible; the life-cycle cases also run
// over the in-memory FakeExpert with a recording host sink.
#include "fakeexpert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <notifysink/recordingsink.h>
#include <qvcmn/bstr.h>
#include <qvcmn/exceptions.h>
#include <qverr/exception.h>
#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/expertadapter.h>
#include <vudevicpp/propertybag.h>

#include <cwchar>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vudevicpp;
using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;
using ::testing::Throw;

// --- the mocked expert ------------------------------------------------------

class MockExpert : public Expert {
  public:
    // serial_ is taken from the incremented counter before any fault runs, so a construction that
    // fails still uses up a serial number.
    explicit MockExpert(SyncNotificationHandler* handler) : handler_(handler), serial_(++constructed) {
        // The fault is copied and cleared before it runs, so it fires in exactly one construction
        // even though it throws out of this constructor.
        if (constructionFault) {
            const std::function<void()> fault = constructionFault;
            constructionFault = nullptr;
            life.push_back("construct failed");
            fault();
        }
        life.push_back("construct " + std::to_string(serial_));
        // A status exception translates by a small table; code 0 and the
        // warning 52012 deliberately come back as successes, which the
        // adapter must not pass on.
        ON_CALL(*this, translateError(_)).WillByDefault(Invoke([](std::string* message) -> HRESULT {
            try {
                throw;
            } catch (const qverr::ExceptionBase& e) {
                if (message != nullptr) *message = "status " + std::to_string(e.code());
                switch (e.code()) {
                    case 0:
                        return S_OK;
                    case 52012:
                        return S_FALSE;
                    case -52006:
                        return ItemNotExistException::kHResult;
                    default:
                        return E_FAIL;
                }
            }
        }));
    }
    // Records whether the handler still had a sink for removal notices when the expert went; the
    // life-cycle tests compare these journal strings word for word.
    ~MockExpert() override {
        life.push_back("destroy " + std::to_string(serial_) +
                       (handler_->hasSink(kNotifyItemsRemoved, NameList{}) ? " sink=yes" : " sink=no"));
        // Must still reach a live handler.
        handler_->notify(kNotifyItemsRemoved, "from-destructor");
    }

    // Every Expert method is mocked, so a test can set expectations on the exact converted
    // arguments the adapter passes.
    MOCK_METHOD(void, getGuid, (GUID*), (override));
    MOCK_METHOD(std::string, getName, (), (override));
    MOCK_METHOD(std::string, getVersion, (), (override));
    MOCK_METHOD(std::string, getSecondaryName, (), (override));
    MOCK_METHOD(void, getItemNames, (TextList&), (override));
    MOCK_METHOD(void, getAllItemBags, (PropertyBagList&), (override));
    MOCK_METHOD(PropertyBagHandle, getItem, (const std::string&), (override));
    MOCK_METHOD(PropertyBagHandle, getItemProperties, (const std::string&, const PropertyTagList&, bool),
                (override));
    MOCK_METHOD(void, setLocale, (std::uint32_t), (override));
    MOCK_METHOD(void, renameItem, (const std::string&, const std::string&, std::int32_t, std::string&),
                (override));
    MOCK_METHOD(void, validateItemChanges,
                (const std::string&, const PropertyBagHandle&, PropertyTagSet&, std::string&), (override));
    MOCK_METHOD(void, applyItemChanges, (const std::string&, const PropertyBagHandle&, bool&, std::string&),
                (override));
    MOCK_METHOD(void, resetItem, (const std::string&, std::int32_t, bool&, std::string&), (override));
    MOCK_METHOD(void, selfTestItem, (const std::string&, std::int32_t, std::string&), (override));
    MOCK_METHOD(void, selfCalibrateItem, (const std::string&, std::string&), (override));
    MOCK_METHOD(std::string, firmwareOp8,
                (const std::string&, bool, std::int32_t, const std::string&, std::uint32_t,
                 const BinaryImageHandle&),
                (override));
    MOCK_METHOD(void, updateFirmwareFromImage,
                (const std::string&, const std::string&, bool, const std::string&, const BinaryImageHandle&,
                 bool&),
                (override));
    MOCK_METHOD(void, firmwareOp5, (const std::string&, const std::string&, bool, const std::string&, bool&),
                (override));
    MOCK_METHOD(void, firmwareOp6, (const std::string&, const std::string&), (override));
    MOCK_METHOD(void, getFirmwareStatus, (const std::string&, std::int32_t&, std::int32_t&, std::string&),
                (override));
    MOCK_METHOD(void, validateCreateItem, (const PropertyBagHandle&, PropertyTagSet&, std::string&), (override));
    MOCK_METHOD(PropertyBagHandle, createItem, (const PropertyBagHandle&, std::string&), (override));
    MOCK_METHOD(void, deleteItem, (const std::string&, std::int32_t, bool&, std::string&), (override));
    MOCK_METHOD(void, getExportableTags, (const std::string&, PropertyTagSet&), (override));
    MOCK_METHOD(void, importItemList, (const PropertyBagHandle&, std::string&, TextList&, std::int32_t&),
                (override));
    MOCK_METHOD(HRESULT, translateError, (std::string*), (override));
    MOCK_METHOD(std::string, firmwareQuery, (const std::string&, bool, std::int32_t), (override));

    SyncNotificationHandler* handler() const { return handler_; }

    // Called from the fixture's SetUp, so each test's journal and serial numbers start again from
    // "construct 1".
    static void resetLog() {
        life.clear();
        constructed = 0;
        constructionFault = nullptr;
    }
    static std::vector<std::string> life;
    static int constructed;
    // Runs inside the next construction, which it is meant to make throw.
    static std::function<void()> constructionFault;

  private:
    // The handler the expert was built with; not owned, and the destructor still calls it.
    SyncNotificationHandler* const handler_;
    const int serial_;
};

std::vector<std::string> MockExpert::life;
int MockExpert::constructed = 0;
std::function<void()> MockExpert::constructionFault;

// --- host-side helpers --------------------------------------------------------

std::wstring text(const wchar_t* s) { return s != nullptr ? std::wstring(s) : std::wstring(L"<null>"); }

// A host text the adapter returned; freed at the end of the scope.
class HostText {
  public:
    HostText() = default;
    // Owns whatever string the adapter wrote through out().
    ~HostText() { qv::cmn::bstrFree(p_); }
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;
    // Only the last string written through this pointer is freed, so each HostText takes one
    // result.
    wchar_t** out() { return &p_; }
    wchar_t* get() const { return p_; }
    std::wstring str() const { return text(p_); }

  private:
    wchar_t* p_ = nullptr;
};

// An out text the adapter must leave alone.
class UntouchedText {
  public:
    // The out pointer starts at a sentinel string of its own, so untouched() can compare pointers
    // to tell whether the adapter wrote anything.
    UntouchedText() : sentinel_(qv::cmn::bstrAlloc(L"untouched")), p_(sentinel_) {}
    ~UntouchedText() {
        // If the adapter did write, the string it wrote is freed as well as the sentinel.
        if (p_ != sentinel_) qv::cmn::bstrFree(p_);
        qv::cmn::bstrFree(sentinel_);
    }
    UntouchedText(const UntouchedText&) = delete;
    UntouchedText& operator=(const UntouchedText&) = delete;
    wchar_t** out() { return &p_; }
    bool untouched() const { return p_ == sentinel_; }

  private:
    wchar_t* sentinel_;
    wchar_t* p_;
};

// attach adopts the creation reference, so the handle holds the bag's only reference; tests
// compare counts of 1 against this.
PropertyBagHandle newBag() { return PropertyBagHandle::attach(CkzDynamicPropertyBagObject::CreateInstance()); }

// One reference more and one less: the count the caller holds now.
std::uint32_t references(IUnknown* object) {
    // AddRef and then Release returns the count as it stands: a bag held once goes to 2 and back
    // to 1, and 1 is returned.
    object->AddRef();
    return object->Release();
}

// Reads one tag per call until Next returns anything but S_OK, which is also how the end of the
// list shows.
std::vector<std::uint32_t> drainTags(IkzSysEnumPropertyTag* e) {
    std::vector<std::uint32_t> tags;
    std::uint32_t tag = 0;
    while (e->Next(1, &tag, nullptr) == S_OK) tags.push_back(tag);
    return tags;
}

std::vector<std::wstring> drainNames(IkzSysEnumStringList* e) {
    std::vector<std::wstring> names;
    wchar_t* name = nullptr;
    while (e->Next(1, &name, nullptr) == S_OK) {
        EXPECT_EQ(qv::cmn::bstrLength(name), std::wcslen(name));
        names.emplace_back(name);
        qv::cmn::bstrFree(name);
    }
    return names;
}

// A bag of the oldest version only: it does not answer IkzSysPropertyBag4.
class OldBag : public IkzSysPropertyBag {
  public:
    // Answers only IUnknown and IkzSysPropertyBag, so a query for IkzSysPropertyBag4 fails and the
    // adapter cannot use the bag.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (iid != IID_IUnknown && iid != IID_IkzSysPropertyBag) return E_NOINTERFACE;
        *out = static_cast<IkzSysPropertyBag*>(this);
        AddRef();
        return S_OK;
    }
    // A stack object: the count only records references, so the test can check that each one was
    // given back; nothing is deleted at zero.
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    HRESULT EnumTags(IkzSysEnumPropertyTag**) override { return E_NOTIMPL; }
    HRESULT HasTag(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT GetType(std::uint32_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT Remove(std::uint32_t) override { return E_NOTIMPL; }
    HRESULT RemoveAll() override { return E_NOTIMPL; }
    HRESULT SetBool(std::uint32_t, std::int32_t) override { return E_NOTIMPL; }
    HRESULT SetInt(std::uint32_t, std::int32_t) override { return E_NOTIMPL; }
    HRESULT SetUInt(std::uint32_t, std::uint32_t) override { return E_NOTIMPL; }
    HRESULT SetDouble(std::uint32_t, double) override { return E_NOTIMPL; }
    HRESULT SetGuid(std::uint32_t, _GUID) override { return E_NOTIMPL; }
    HRESULT SetString(std::uint32_t, const wchar_t*) override { return E_NOTIMPL; }
    HRESULT SetTimestampFields(std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                               std::int32_t) override {
        return E_NOTIMPL;
    }
    HRESULT GetBool(std::uint32_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetInt(std::uint32_t, std::int32_t*) override { return E_NOTIMPL; }
    HRESULT GetUInt(std::uint32_t, std::uint32_t*) override { return E_NOTIMPL; }
    HRESULT GetDouble(std::uint32_t, double*) override { return E_NOTIMPL; }
    HRESULT GetGuid(std::uint32_t, _GUID*) override { return E_NOTIMPL; }
    HRESULT GetString(std::uint32_t, wchar_t**) override { return E_NOTIMPL; }
    HRESULT GetTimestampFields(std::uint32_t, std::int32_t*, std::int32_t*, std::int32_t*, std::int32_t*,
                               std::int32_t*, std::int32_t*) override {
        return E_NOTIMPL;
    }
    std::uint32_t count = 1;
};

// The host's collection: keeps a reference on every bag it is given.
class Collection : public IkzSysPropertyBagCollection {
  public:
    // Gives back the references Add took, so bag counts drop again when the collection goes out of
    // scope.
    ~Collection() {
        for (IkzSysPropertyBag4* bag : bags) bag->Release();
    }
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    // Fixed counts, since the collection lives on the stack.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    // Takes its own reference on each bag and keeps the bags in the order they were added.
    HRESULT Add(IkzSysPropertyBag4* bag) override {
        bag->AddRef();
        bags.push_back(bag);
        return E_FAIL;  // ignored by the adapter
    }
    std::vector<IkzSysPropertyBag4*> bags;
};

// A host image of a few bytes.
class Image : public IkzSysBinaryImage {
  public:
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    // Counts references, so a test can see the adapter hold one during a call and give it back
    // afterwards.
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    // Reports the four bytes of bytes and hands out their address.
    HRESULT GetSize(std::int32_t* size) override {
        *size = 4;
        return S_OK;
    }
    HRESULT GetData(void** data) override {
        *data = bytes;
        return S_OK;
    }
    std::uint32_t count = 1;
    unsigned char bytes[4] = {1, 2, 3, 4};
};

// --- fixture ------------------------------------------------------------------

template <class T>
class AdapterFixture : public ::testing::Test {
  public:
    // The adapter object for expert type T; createExpertAdapter returns its IkzSysExpert2 table.
    typedef CQVComObject<ExpertAdapter<T>> Object;

    // Clears both experts' journals and controls, then creates an adapter holding one reference;
    // no expert exists until initialize().
    void SetUp() override {
        MockExpert::resetLog();
        FakeExpert::resetControls();
        void* raw = nullptr;
        ASSERT_EQ(createExpertAdapter<T>(&raw), S_OK);
        expert2 = static_cast<IkzSysExpert2*>(raw);
        // A static_cast from the IkzSysExpert2 table down to the adapter object, through which the
        // tests reach currentExpert and the other tables.
        object = static_cast<Object*>(expert2);
    }
    void TearDown() override {
        // The test's final Release must return 0, so every reference a test took must have been
        // given back. A test that releases the adapter itself sets expert2 to null.
        if (expert2 != nullptr) {
            EXPECT_EQ(expert2->Release(), 0u);
        }
    }
    void initialize() {
        ASSERT_EQ(expert2->Initialize(), S_OK);
        ASSERT_NE(object->currentExpert(), nullptr);
    }
    // Valid only after initialize(), since it dereferences the current expert.
    T& expert() { return *object->currentExpert(); }

    // Each returns the adapter's table for that interface by an implicit upcast, without
    // QueryInterface and so without a reference.
    IkzSysExpertPlugPlay* plugPlay() { return object; }
    IkzSysExpertDiagnostic2* diagnostic() { return object; }
    IkzSysExpertCreateDelete* createDelete() { return object; }
    IkzSysExpertFirmware2* firmware() { return object; }
    IkzSysExpertImportExport* importExport() { return object; }

    IkzSysExpert2* expert2 = nullptr;
    Object* object = nullptr;
};

// NiceMock accepts calls without an expectation; StrictMock fails the test on any such call, which
// lets the pointer-check tests prove the expert is never reached.
typedef NiceMock<MockExpert> NiceExpert;
typedef StrictMock<MockExpert> StrictExpert;

class Adapter : public AdapterFixture<NiceExpert> {
  protected:
    // Adapter and StrictAdapter start every test with an expert already built.
    void SetUp() override {
        AdapterFixture<NiceExpert>::SetUp();
        initialize();
    }
};
class StrictAdapter : public AdapterFixture<StrictExpert> {
  protected:
    void SetUp() override {
        AdapterFixture<StrictExpert>::SetUp();
        initialize();
    }
};
// BareAdapter leaves Initialize to the test; FakeAdapter runs over FakeExpert and also starts
// without an expert.
class BareAdapter : public AdapterFixture<NiceExpert> {};
class FakeAdapter : public AdapterFixture<FakeExpert> {};

// --- factory and interfaces ----------------------------------------------------

TEST(ExpertAdapterFactory, NullOutAndIndependentAdapters) {
    // A null out pointer is refused, and two calls give two separate adapters.
    EXPECT_EQ(createExpertAdapter<NiceExpert>(nullptr), E_POINTER);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(createExpertAdapter<NiceExpert>(&a), S_OK);
    ASSERT_EQ(createExpertAdapter<NiceExpert>(&b), S_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    auto* first = static_cast<IkzSysExpert2*>(a);
    auto* second = static_cast<IkzSysExpert2*>(b);
    // One reference each, and no expert until Initialize.
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(static_cast<CQVComObject<ExpertAdapter<NiceExpert>>*>(first)->currentExpert(), nullptr);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
    // Creating adapters built no expert at all.
    EXPECT_EQ(MockExpert::constructed, 0);
}

TEST_F(BareAdapter, QueryInterfaceAnswersTheTenIdentifiersAndIUnknown) {
    struct Row {
        const IID* iid;
        void* expected;
    };
    // IUnknown, IkzSysExpertInfo, IkzSysExpert and IkzSysExpert2 all answer with this one table.
    // Diagnostic and Diagnostic2 share a table, and so do Firmware and Firmware2.
    void* const primary = static_cast<IkzSysExpert2*>(object);
    const Row rows[] = {
        {&IID_IUnknown, primary},
        {&IID_IkzSysExpertInfo, primary},
        {&IID_IkzSysExpert, primary},
        {&IID_IkzSysExpert2, primary},
        {&IID_IkzSysExpertPlugPlay, plugPlay()},
        {&IID_IkzSysExpertDiagnostic, diagnostic()},
        {&IID_IkzSysExpertDiagnostic2, diagnostic()},
        {&IID_IkzSysExpertCreateDelete, createDelete()},
        {&IID_IkzSysExpertFirmware, firmware()},
        {&IID_IkzSysExpertFirmware2, firmware()},
        {&IID_IkzSysExpertImportExport, importExport()},
    };
    for (const Row& row : rows) {
        void* out = nullptr;
        ASSERT_EQ(expert2->QueryInterface(*row.iid, &out), S_OK);
        EXPECT_EQ(out, row.expected);
        // Every table's Release acts on the one object.
        static_cast<IUnknown*>(out)->Release();
    }
    // Asked through a secondary table, IUnknown still gives the primary one.
    void* unknown = nullptr;
    ASSERT_EQ(firmware()->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, primary);
    static_cast<IUnknown*>(unknown)->Release();
    // Preset to non-null so the test sees the refusal clear it.
    void* none = primary;
    EXPECT_EQ(expert2->QueryInterface(IID_IkzSysPropertyBag4, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Every QueryInterface above took a reference and every Release gave it back, leaving only the
    // fixture's reference.
    EXPECT_EQ(references(expert2), 1u);
}

// --- without an expert -----------------------------------------------------------

// Every operation that needs the expert, with valid arguments.
std::vector<std::pair<const char*, std::function<HRESULT(AdapterFixture<NiceExpert>&)>>> expertOperations() {
    typedef AdapterFixture<NiceExpert> F;
    // Static, so the captureless lambdas below can take its address without capturing it.
    static const std::uint32_t tag = 1;
    // Each operation builds its own outs. newBag().get() gives the bag of a temporary handle,
    // which lives until the end of the full expression and so through the call.
    return {
        {"GetGuid", [](F& f) { GUID g; return f.expert2->GetGuid(&g); }},
        {"GetName", [](F& f) { HostText t; return f.expert2->GetName(t.out()); }},
        {"GetVersion", [](F& f) { HostText t; return f.expert2->GetVersion(t.out()); }},
        {"GetSecondaryName", [](F& f) { HostText t; return f.expert2->GetSecondaryName(t.out()); }},
        {"GetAllItems", [](F& f) { Collection c; return f.expert2->GetAllItems(&c); }},
        {"EnumItemNames", [](F& f) { IkzSysEnumStringList* e = nullptr; return f.expert2->EnumItemNames(&e); }},
        {"GetItem", [](F& f) { IkzSysPropertyBag4* b = nullptr; return f.expert2->GetItem(L"a", &b); }},
        {"GetItemProperties",
         [](F& f) { IkzSysPropertyBag4* b = nullptr; return f.expert2->GetItemProperties(L"a", 1, &tag, 0, &b); }},
        {"SetLocale", [](F& f) { return f.expert2->SetLocale(1033); }},
        {"RenameItem",
         [](F& f) { std::int32_t c = 0; HostText t; return f.expert2->RenameItem(L"a", L"b", 0, &c, t.out()); }},
        {"ValidateItemChanges",
         [](F& f) {
             IkzSysEnumPropertyTag* e = nullptr;
             return f.expert2->ValidateItemChanges(L"a", newBag().get(), &e, nullptr);
         }},
        {"ApplyItemChanges",
         [](F& f) { std::int32_t r = 0; return f.expert2->ApplyItemChanges(L"a", newBag().get(), &r); }},
        {"ResetItem", [](F& f) { return f.diagnostic()->ResetItem(L"a", 0); }},
        {"SelfTestItem", [](F& f) { return f.diagnostic()->SelfTestItem(L"a", 0, nullptr); }},
        {"SelfCalibrateItem", [](F& f) { return f.diagnostic()->SelfCalibrateItem(L"a", nullptr); }},
        {"ResetItem2", [](F& f) { return f.diagnostic()->ResetItem2(L"a", 0, nullptr, nullptr); }},
        {"ValidateCreateItem",
         [](F& f) {
             IkzSysEnumPropertyTag* e = nullptr;
             return f.createDelete()->ValidateCreateItem(newBag().get(), &e, nullptr);
         }},
        {"CreateItem",
         [](F& f) {
             IkzSysPropertyBag4* b = nullptr;
             return f.createDelete()->CreateItem(newBag().get(), nullptr, &b);
         }},
        {"DeleteItem", [](F& f) { return f.createDelete()->DeleteItem(L"a", 0, nullptr, nullptr); }},
        {"FirmwareQuery", [](F& f) { HostText t; return f.firmware()->FirmwareQuery(L"a", 0, 0, t.out()); }},
        {"UpdateFirmwareFromImage",
         [](F& f) { Image i; return f.firmware()->UpdateFirmwareFromImage(L"a", L"t", 0, L"u", &i); }},
        {"FirmwareOp5", [](F& f) { return f.firmware()->FirmwareOp5(L"a", L"t", 0, L"u"); }},
        {"FirmwareOp6", [](F& f) { return f.firmware()->FirmwareOp6(L"a", L"t"); }},
        {"FirmwareStatus",
         [](F& f) { std::int32_t a = 0; return f.firmware()->FirmwareStatus(L"a", &a, nullptr, nullptr); }},
        {"FirmwareOp8",
         [](F& f) { Image i; HostText t; return f.firmware()->FirmwareOp8(L"a", 0, 0, L"t", 0, &i, t.out()); }},
        {"EnumExportableTags",
         [](F& f) { IkzSysEnumPropertyTag* e = nullptr; return f.importExport()->EnumExportableTags(L"a", &e); }},
        {"ImportItemList",
         [](F& f) {
             HostText m;
             IkzSysEnumStringList* e = nullptr;
             std::int32_t r = 0;
             return f.importExport()->ImportItemList(newBag().get(), m.out(), &e, &r);
         }},
        {"ImportItemProperties",
         [](F& f) {
             std::int32_t r = 0;
             return f.importExport()->ImportItemProperties(L"a", newBag().get(), &r, nullptr);
         }},
    };
}

TEST_F(BareAdapter, WithoutAnExpertEveryExpertOperationIsUnexpected) {
    // Before Initialize no expert exists, so every one of these operations answers E_UNEXPECTED.
    for (auto& op : expertOperations()) EXPECT_EQ(op.second(*this), E_UNEXPECTED) << op.first << " before Initialize";
    initialize();
    // After Uninitialize the same operations answer E_UNEXPECTED again.
    ASSERT_EQ(expert2->Uninitialize(), S_OK);
    for (auto& op : expertOperations()) EXPECT_EQ(op.second(*this), E_UNEXPECTED) << op.first << " after Uninitialize";
    // What does not need the expert still works.
    EXPECT_EQ(expert2->Uninitialize(), S_OK);
    // Setting and clearing the sink needs no expert. After clearing, the sink is back to the one
    // reference the test holds.
    notifysink::RecordingSink* sink = notifysink::RecordingSink::create();
    EXPECT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    EXPECT_EQ(plugPlay()->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(sink->references(), 1u);
    sink->Release();
}

// --- pointer checks ----------------------------------------------------------------

TEST_F(StrictAdapter, NullRequiredPointersGiveEPointerWithoutCallingTheExpert) {
    // The StrictMock expert fails the test on any call, so every E_POINTER here must come before
    // the expert is reached.
    Image image;
    const PropertyBagHandle bag = newBag();
    IkzSysEnumPropertyTag* tags = nullptr;
    IkzSysEnumStringList* names = nullptr;
    IkzSysPropertyBag4* out = nullptr;
    std::int32_t value = 0;
    const std::uint32_t tag = 1;
    HostText t;
    // Each case leaves out one required pointer. The tags array is required even when its count is
    // 0, which is why GetItemPropertiesCountsTheRequestedTagsInTheBag passes a dummy pointer for
    // no tags.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> cases = {
        {"GetGuid", [&] { return expert2->GetGuid(nullptr); }},
        {"GetAllItems", [&] { return expert2->GetAllItems(nullptr); }},
        {"EnumItemNames", [&] { return expert2->EnumItemNames(nullptr); }},
        {"GetItem name", [&] { return expert2->GetItem(nullptr, &out); }},
        {"GetItem out", [&] { return expert2->GetItem(L"a", nullptr); }},
        {"GetItemProperties name", [&] { return expert2->GetItemProperties(nullptr, 1, &tag, 0, &out); }},
        {"GetItemProperties tags", [&] { return expert2->GetItemProperties(L"a", 0, nullptr, 0, &out); }},
        {"GetItemProperties out", [&] { return expert2->GetItemProperties(L"a", 1, &tag, 0, nullptr); }},
        {"RenameItem name", [&] { return expert2->RenameItem(nullptr, L"b", 0, &value, t.out()); }},
        {"RenameItem new name", [&] { return expert2->RenameItem(L"a", nullptr, 0, &value, t.out()); }},
        {"RenameItem changed", [&] { return expert2->RenameItem(L"a", L"b", 0, nullptr, t.out()); }},
        {"RenameItem id", [&] { return expert2->RenameItem(L"a", L"b", 0, &value, nullptr); }},
        {"ValidateItemChanges name", [&] { return expert2->ValidateItemChanges(nullptr, bag.get(), &tags, nullptr); }},
        {"ValidateItemChanges bag", [&] { return expert2->ValidateItemChanges(L"a", nullptr, &tags, nullptr); }},
        {"ValidateItemChanges out", [&] { return expert2->ValidateItemChanges(L"a", bag.get(), nullptr, nullptr); }},
        {"ApplyItemChanges name", [&] { return expert2->ApplyItemChanges(nullptr, bag.get(), &value); }},
        {"ApplyItemChanges result", [&] { return expert2->ApplyItemChanges(L"a", bag.get(), nullptr); }},
        {"ResetItem", [&] { return diagnostic()->ResetItem(nullptr, 0); }},
        {"SelfTestItem", [&] { return diagnostic()->SelfTestItem(nullptr, 0, nullptr); }},
        {"SelfCalibrateItem", [&] { return diagnostic()->SelfCalibrateItem(nullptr, nullptr); }},
        {"ResetItem2", [&] { return diagnostic()->ResetItem2(nullptr, 0, &value, nullptr); }},
        {"ValidateCreateItem bag", [&] { return createDelete()->ValidateCreateItem(nullptr, &tags, nullptr); }},
        {"ValidateCreateItem out", [&] { return createDelete()->ValidateCreateItem(bag.get(), nullptr, nullptr); }},
        {"CreateItem bag", [&] { return createDelete()->CreateItem(nullptr, nullptr, &out); }},
        {"CreateItem out", [&] { return createDelete()->CreateItem(bag.get(), nullptr, nullptr); }},
        {"DeleteItem", [&] { return createDelete()->DeleteItem(nullptr, 0, &value, nullptr); }},
        {"FirmwareQuery name", [&] { return firmware()->FirmwareQuery(nullptr, 0, 0, t.out()); }},
        {"FirmwareQuery out", [&] { return firmware()->FirmwareQuery(L"a", 0, 0, nullptr); }},
        {"UpdateFirmwareFromImage name", [&] { return firmware()->UpdateFirmwareFromImage(nullptr, L"t", 0, L"u", &image); }},
        {"UpdateFirmwareFromImage text", [&] { return firmware()->UpdateFirmwareFromImage(L"a", nullptr, 0, L"u", &image); }},
        {"UpdateFirmwareFromImage text2", [&] { return firmware()->UpdateFirmwareFromImage(L"a", L"t", 0, nullptr, &image); }},
        {"UpdateFirmwareFromImage image", [&] { return firmware()->UpdateFirmwareFromImage(L"a", L"t", 0, L"u", nullptr); }},
        {"FirmwareOp5 name", [&] { return firmware()->FirmwareOp5(nullptr, L"t", 0, L"u"); }},
        {"FirmwareOp5 text", [&] { return firmware()->FirmwareOp5(L"a", nullptr, 0, L"u"); }},
        {"FirmwareOp5 text2", [&] { return firmware()->FirmwareOp5(L"a", L"t", 0, nullptr); }},
        {"FirmwareOp6 name", [&] { return firmware()->FirmwareOp6(nullptr, L"t"); }},
        {"FirmwareOp6 text", [&] { return firmware()->FirmwareOp6(L"a", nullptr); }},
        {"FirmwareStatus name", [&] { return firmware()->FirmwareStatus(nullptr, &value, nullptr, nullptr); }},
        {"FirmwareStatus first", [&] { return firmware()->FirmwareStatus(L"a", nullptr, &value, nullptr); }},
        {"FirmwareOp8 name", [&] { return firmware()->FirmwareOp8(nullptr, 0, 0, L"t", 0, &image, t.out()); }},
        {"FirmwareOp8 text", [&] { return firmware()->FirmwareOp8(L"a", 0, 0, nullptr, 0, &image, t.out()); }},
        {"FirmwareOp8 image", [&] { return firmware()->FirmwareOp8(L"a", 0, 0, L"t", 0, nullptr, t.out()); }},
        {"FirmwareOp8 out", [&] { return firmware()->FirmwareOp8(L"a", 0, 0, L"t", 0, &image, nullptr); }},
        {"EnumExportableTags name", [&] { return importExport()->EnumExportableTags(nullptr, &tags); }},
        {"EnumExportableTags out", [&] { return importExport()->EnumExportableTags(L"a", nullptr); }},
        {"ImportItemList message", [&] { return importExport()->ImportItemList(bag.get(), nullptr, &names, &value); }},
        {"ImportItemList names", [&] { return importExport()->ImportItemList(bag.get(), t.out(), nullptr, &value); }},
        {"ImportItemList result", [&] { return importExport()->ImportItemList(bag.get(), t.out(), &names, nullptr); }},
        {"ImportItemProperties name", [&] { return importExport()->ImportItemProperties(nullptr, bag.get(), &value, nullptr); }},
        {"ImportItemProperties result", [&] { return importExport()->ImportItemProperties(L"a", bag.get(), nullptr, nullptr); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second(), E_POINTER) << c.first;
    // Held references were dropped on the way out.
    EXPECT_EQ(image.count, 1u);
    EXPECT_EQ(references(bag.get()), 1u);
}

// Unlike the other operations, these three reach the expert even with a null out pointer; the
// strict mock requires exactly one call each.
TEST_F(StrictAdapter, InfoTextsCallTheExpertBeforeTheOutPointerIsChecked) {
    EXPECT_CALL(expert(), getName()).WillOnce(Return("qv-orvel"));
    EXPECT_CALL(expert(), getVersion()).WillOnce(Return("1.0"));
    EXPECT_CALL(expert(), getSecondaryName()).WillOnce(Return("qv-orvel"));
    EXPECT_EQ(expert2->GetName(nullptr), E_POINTER);
    EXPECT_EQ(expert2->GetVersion(nullptr), E_POINTER);
    EXPECT_EQ(expert2->GetSecondaryName(nullptr), E_POINTER);
}

// The strict mock allows only translateError, so the bag conversion fails before any expert
// operation runs. Because translateError rethrows, the failure is no status, and each call ends as
// E_UNEXPECTED.
TEST_F(StrictAdapter, BagArgumentsWithoutTheBagInterface) {
    OldBag old;
    IkzSysEnumPropertyTag* tags = nullptr;
    IkzSysEnumStringList* names = nullptr;
    std::int32_t value = 0;
    HostText message;
    IkzSysPropertyBag4* out = nullptr;
    // The unexpected failure is no status: it leaves no message.
    EXPECT_CALL(expert(), translateError(_)).WillRepeatedly(Invoke([](std::string*) -> HRESULT { throw; }));
    // Where a bag is not required, null counts as a bag without the interface.
    EXPECT_EQ(importExport()->ImportItemProperties(L"a", nullptr, &value, nullptr), E_UNEXPECTED);
    EXPECT_EQ(expert2->ApplyItemChanges(L"a", nullptr, &value), E_UNEXPECTED);
    EXPECT_EQ(importExport()->ImportItemList(nullptr, message.out(), &names, &value), E_UNEXPECTED);
    // Here the bag is present but lacks IkzSysPropertyBag4. ValidateItemChanges,
    // ValidateCreateItem and CreateItem refuse a null bag with E_POINTER instead, as the
    // pointer-check test shows.
    EXPECT_EQ(expert2->ValidateItemChanges(L"a", &old, &tags, nullptr), E_UNEXPECTED);
    EXPECT_EQ(importExport()->ImportItemProperties(L"a", &old, &value, nullptr), E_UNEXPECTED);
    EXPECT_EQ(createDelete()->ValidateCreateItem(&old, &tags, nullptr), E_UNEXPECTED);
    EXPECT_EQ(createDelete()->CreateItem(&old, nullptr, &out), E_UNEXPECTED);
    // The count is unchanged, so the failed queries on the old bag left no reference behind.
    EXPECT_EQ(old.count, 1u);
}

// --- conversions -------------------------------------------------------------

TEST(ExpertAdapterText, WideToUtf8) {
    // A value beyond the Unicode range, which toUtf8 replaces by '?' while keeping the characters
    // around it.
    const wchar_t unencodable[] = {L'a', static_cast<wchar_t>(0x80000000u), L'b', 0};
    // A null pointer converts like the empty string.
    EXPECT_EQ(toUtf8(nullptr), "");
    EXPECT_EQ(toUtf8(L""), "");
    EXPECT_EQ(toUtf8(L"PXI1Slot2"), "PXI1Slot2");
    EXPECT_EQ(toUtf8(L"\u00C4nderung"), "\xC3\x84nderung");
    EXPECT_EQ(toUtf8(L"\U0001D11E"), "\xF0\x9D\x84\x9E");
    EXPECT_EQ(toUtf8(unencodable), "a?b");
}

TEST(ExpertAdapterText, NewHostStrings) {
    struct Row {
        std::string utf8;
        HRESULT hr;
        const wchar_t* wide;  // null: no string
    };
    // Valid UTF-8 of any length converts, and an empty string gives an empty host string rather
    // than null. An incomplete or invalid sequence gives E_FAIL with a null out.
    const Row rows[] = {
        {"", S_OK, L""},
        {"Reset done.", S_OK, L"Reset done."},
        {"\xC3\x89tat \xF0\x9D\x84\x9E", S_OK, L"\u00C9tat \U0001D11E"},
        {"cut \xE2\x82", E_FAIL, nullptr},
        {"\xC0\x80", E_FAIL, nullptr},
    };
    for (const Row& row : rows) {
        // out is preset to its own address, so a failing call is seen to write null.
        wchar_t* out = reinterpret_cast<wchar_t*>(&out);
        EXPECT_EQ(toNewBStr(row.utf8, &out), row.hr) << row.utf8;
        if (row.wide == nullptr) {
            EXPECT_EQ(out, nullptr);
            continue;
        }
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::wstring(out), row.wide);
        EXPECT_EQ(qv::cmn::bstrLength(out), std::wcslen(row.wide));
        qv::cmn::bstrFree(out);
    }
    // A null out pointer gives E_POINTER.
    EXPECT_EQ(toNewBStr("x", nullptr), E_POINTER);
}

TEST_F(Adapter, ArgumentsReachTheExpertConverted) {
    Image image;
    // Item names reach the expert as UTF-8.
    EXPECT_CALL(expert(), getItem("fake-\xF0\x9D\x84\x9E")).WillOnce(Return(newBag()));
    EXPECT_CALL(expert(), renameItem("\xC3\x84", "", 7, _));
    // The flag -1 reaches the expert as true, 2 below also as true, and 0 as false. The image
    // comes through a handle that holds an extra reference for the call.
    EXPECT_CALL(expert(), updateFirmwareFromImage("a", "t", true, "u", _, _))
        .WillOnce(Invoke([&](const std::string&, const std::string&, bool, const std::string&,
                             const BinaryImageHandle& held, bool&) {
            EXPECT_EQ(held.get(), &image);
            // The adapter holds its own reference for the call.
            EXPECT_EQ(image.count, 2u);
        }));
    EXPECT_CALL(expert(), firmwareOp5("a", "t", true, "", _));
    // The flag 0 becomes false and -5 passes unchanged, while -1 for the unsigned argument arrives
    // as 0xFFFFFFFF.
    EXPECT_CALL(expert(), firmwareOp8("a", false, -5, "t", 0xFFFFFFFFu, _)).WillOnce(Return("reply"));
    EXPECT_CALL(expert(), firmwareQuery("a", true, 9)).WillOnce(Return(""));
    // The tag array is passed as a list in the host's order, not sorted, and the flag 4 becomes
    // true.
    EXPECT_CALL(expert(), getItemProperties("a", PropertyTagList({3, 1, 2}), true)).WillOnce(Return(newBag()));
    EXPECT_CALL(expert(), setLocale(1036u));

    IkzSysPropertyBag4* bag = nullptr;
    ASSERT_EQ(expert2->GetItem(L"fake-\U0001D11E", &bag), S_OK);
    bag->Release();
    std::int32_t changed = -1;
    HostText id;
    EXPECT_EQ(expert2->RenameItem(L"\u00C4", L"", 7, &changed, id.out()), S_OK);
    EXPECT_EQ(firmware()->UpdateFirmwareFromImage(L"a", L"t", -1, L"u", &image), S_OK);
    EXPECT_EQ(image.count, 1u);
    EXPECT_EQ(firmware()->FirmwareOp5(L"a", L"t", 2, L""), S_OK);
    HostText reply;
    EXPECT_EQ(firmware()->FirmwareOp8(L"a", 0, -5, L"t", -1, &image, reply.out()), S_OK);
    EXPECT_EQ(reply.str(), L"reply");
    HostText query;
    EXPECT_EQ(firmware()->FirmwareQuery(L"a", 1, 9, query.out()), S_OK);
    EXPECT_EQ(query.str(), L"");
    const std::uint32_t tags[] = {3, 1, 2};
    // The bag from the expert is empty, so none of the three tags is present. The result is
    // KZSYS_E_PROPERTY_NOT_FOUND, yet the bag still comes back and must be released.
    EXPECT_EQ(expert2->GetItemProperties(L"a", 3, tags, 4, &bag), KZSYS_E_PROPERTY_NOT_FOUND);
    bag->Release();
    EXPECT_EQ(expert2->SetLocale(1036), S_OK);
}

TEST_F(Adapter, OutsStartInitialisedAndAreCopiedBack) {
    // The adapter starts the expert's outs at false and at the empty string, whatever the host's
    // variables held.
    EXPECT_CALL(expert(), resetItem("a", 3, _, _))
        .WillOnce(Invoke([](const std::string&, std::int32_t, bool& result, std::string& message) {
            EXPECT_FALSE(result);
            EXPECT_EQ(message, "");
            result = true;
            message = "Reset of a done.";
        }));
    // first starts at 0 and second at -1, not at the host's -9. Both are copied back afterwards,
    // so first reads the expert's 7 and second reads -1.
    EXPECT_CALL(expert(), getFirmwareStatus("a", _, _, _))
        .WillRepeatedly(Invoke([](const std::string&, std::int32_t& first, std::int32_t& second, std::string&) {
            EXPECT_EQ(first, 0);
            EXPECT_EQ(second, -1);
            first = 7;
        }));
    EXPECT_CALL(expert(), deleteItem("a", 0, _, _)).WillOnce(SetArgReferee<2>(true));
    EXPECT_CALL(expert(), applyItemChanges("a", _, _, _)).WillOnce(SetArgReferee<2>(true));
    EXPECT_CALL(expert(), updateFirmwareFromImage(_, _, _, _, _, _)).WillOnce(SetArgReferee<5>(true));
    EXPECT_CALL(expert(), firmwareOp5(_, _, _, _, _)).WillOnce(SetArgReferee<4>(true));

    std::int32_t result = -1;
    HostText message;
    EXPECT_EQ(diagnostic()->ResetItem2(L"a", 3, &result, message.out()), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(message.str(), L"Reset of a done.");
    std::int32_t first = -9;
    std::int32_t second = -9;
    EXPECT_EQ(firmware()->FirmwareStatus(L"a", &first, &second, nullptr), S_OK);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, -1);
    // Without a pointer for the second value the call still succeeds.
    EXPECT_EQ(firmware()->FirmwareStatus(L"a", &first, nullptr, nullptr), S_OK);
    result = -1;
    EXPECT_EQ(createDelete()->DeleteItem(L"a", 0, &result, nullptr), S_OK);
    EXPECT_EQ(result, 1);
    result = -1;
    EXPECT_EQ(expert2->ApplyItemChanges(L"a", newBag().get(), &result), S_OK);
    EXPECT_EQ(result, 1);
    Image image;
    // The expert's out flag turns into S_FALSE.
    EXPECT_EQ(firmware()->UpdateFirmwareFromImage(L"a", L"t", 0, L"u", &image), S_FALSE);
    EXPECT_EQ(firmware()->FirmwareOp5(L"a", L"t", 0, L"u"), S_FALSE);
}

TEST_F(Adapter, ResetItemRunsThroughResetItem2WithoutOuts) {
    // ResetItem passes mode 4 through, drops whatever message the expert writes, and still answers
    // S_OK.
    EXPECT_CALL(expert(), resetItem("a", 4, _, _)).WillOnce(SetArgReferee<3>(std::string("ignored")));
    EXPECT_EQ(diagnostic()->ResetItem(L"a", 4), S_OK);
}

TEST_F(Adapter, MessagesAreNewHostStringsAndDecideTheResult) {
    // Three calls: one with valid UTF-8 text, one with an empty text and one with an invalid byte.
    EXPECT_CALL(expert(), selfCalibrateItem("a", _))
        .WillOnce(SetArgReferee<1>(std::string("Self-calibration: \xC3\xA9t\xC3\xA9 \xF0\x9D\x84\x9E")))
        .WillOnce(SetArgReferee<1>(std::string("")))
        .WillOnce(SetArgReferee<1>(std::string("not UTF-8 \xFF")));
    HostText a;
    EXPECT_EQ(diagnostic()->SelfCalibrateItem(L"a", a.out()), S_OK);
    EXPECT_EQ(a.str(), L"Self-calibration: \u00E9t\u00E9 \U0001D11E");
    HostText empty;
    EXPECT_EQ(diagnostic()->SelfCalibrateItem(L"a", empty.out()), S_OK);
    // An empty message is still a new host string, not null.
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty.str(), L"");
    HostText bad;
    // A message that cannot be converted turns the expert's success into E_FAIL and leaves no
    // string.
    EXPECT_EQ(diagnostic()->SelfCalibrateItem(L"a", bad.out()), E_FAIL);
    EXPECT_EQ(bad.get(), nullptr);
}

// --- results ---------------------------------------------------------------------

TEST_F(Adapter, GetItemPropertiesCountsTheRequestedTagsInTheBag) {
    const PropertyBagHandle bag = newBag();
    bag.setInt(1, 1);
    bag.setInt(2, 2);
    // The expert returns the same bag, holding tags 1 and 2, for every request.
    ON_CALL(expert(), getItemProperties(_, _, _)).WillByDefault(Invoke([&](auto&&...) { return bag; }));
    struct Row {
        std::vector<std::uint32_t> tags;
        HRESULT hr;
    };
    // All requested tags present, or none requested, gives S_OK. Some present gives S_FALSE, as
    // for {2, 9}; none present gives KZSYS_E_PROPERTY_NOT_FOUND, as for {8, 9}.
    const Row rows[] = {
        {{}, S_OK},
        {{1, 2}, S_OK},
        {{2, 9}, S_FALSE},
        {{8, 9}, KZSYS_E_PROPERTY_NOT_FOUND},
    };
    const std::uint32_t none = 0;
    for (const Row& row : rows) {
        IkzSysPropertyBag4* out = nullptr;
        // A non-null pointer is needed even for no tags, since a null tags pointer is refused with
        // E_POINTER.
        const std::uint32_t* tags = row.tags.empty() ? &none : row.tags.data();
        EXPECT_EQ(expert2->GetItemProperties(L"a", static_cast<std::uint32_t>(row.tags.size()), tags, 0, &out),
                  row.hr);
        // The bag comes back in every case, with a reference for the host.
        ASSERT_EQ(out, bag.get());
        out->Release();
    }
    // Every out reference was released, leaving only the handle's.
    EXPECT_EQ(references(bag.get()), 1u);
}

TEST_F(Adapter, GetItemPropertiesWithoutABagFromTheExpertIsUnexpected) {
    // An empty handle from the expert makes the adapter raise a failure of its own. translateError
    // rethrows it, so it is no status, and the call ends as E_UNEXPECTED with out cleared.
    EXPECT_CALL(expert(), getItemProperties(_, _, _)).WillOnce(Return(PropertyBagHandle()));
    EXPECT_CALL(expert(), translateError(_)).WillOnce(Invoke([](std::string*) -> HRESULT { throw; }));
    const std::uint32_t tag = 1;
    IkzSysPropertyBag4* out = reinterpret_cast<IkzSysPropertyBag4*>(&out);
    EXPECT_EQ(expert2->GetItemProperties(L"a", 1, &tag, 0, &out), E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
}

TEST_F(Adapter, RenameReportsChangedFromTheNewId) {
    // The first call leaves the new id empty; the second writes "b".
    EXPECT_CALL(expert(), renameItem("a", "b", 0, _)).WillOnce(Return()).WillOnce(SetArgReferee<3>(std::string("b")));
    std::int32_t changed = -1;
    HostText unchanged;
    EXPECT_EQ(expert2->RenameItem(L"a", L"b", 0, &changed, unchanged.out()), S_OK);
    // An empty id gives changed 0 and still a non-null empty host string; "b" gives changed 1.
    EXPECT_EQ(changed, 0);
    ASSERT_NE(unchanged.get(), nullptr);
    EXPECT_EQ(unchanged.str(), L"");
    HostText renamed;
    EXPECT_EQ(expert2->RenameItem(L"a", L"b", 0, &changed, renamed.out()), S_OK);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(renamed.str(), L"b");
}

TEST_F(Adapter, ItemNamesAndAllItems) {
    EXPECT_CALL(expert(), getItemNames(_))
        .WillOnce(Return())
        .WillOnce(SetArgReferee<0>(TextList{"fake-2", "fake-1", "\xC3\x84"}));
    IkzSysEnumStringList* names = reinterpret_cast<IkzSysEnumStringList*>(&names);
    IkzSysEnumStringList* const before = names;
    // An empty name list gives S_FALSE and leaves the out pointer as it was, here the preset. The
    // tag-set operations clear it instead (see TagSetsBecomeEnumerators).
    EXPECT_EQ(expert2->EnumItemNames(&names), S_FALSE);
    EXPECT_EQ(names, before);
    ASSERT_EQ(expert2->EnumItemNames(&names), S_OK);
    // Names come back in the expert's order, converted from UTF-8.
    EXPECT_EQ(drainNames(names), (std::vector<std::wstring>{L"fake-2", L"fake-1", L"\u00C4"}));
    EXPECT_EQ(names->Release(), 0u);

    const PropertyBagHandle a = newBag();
    const PropertyBagHandle b = newBag();
    EXPECT_CALL(expert(), getAllItemBags(_))
        .WillOnce(Return())
        .WillOnce(Invoke([&](PropertyBagList& bags) { bags = {b, a}; }));
    Collection empty;
    // No bags gives S_FALSE, and Add is never called.
    EXPECT_EQ(expert2->GetAllItems(&empty), S_FALSE);
    EXPECT_TRUE(empty.bags.empty());
    {
        Collection collection;
        EXPECT_EQ(expert2->GetAllItems(&collection), S_OK);
        // Bags are added in the expert's order, b before a.
        EXPECT_EQ(collection.bags, (std::vector<IkzSysPropertyBag4*>{b.get(), a.get()}));
        // Only the collection's references remain besides ours.
        EXPECT_EQ(references(a.get()), 2u);
    }
    // The collection's destructor gave its reference back.
    EXPECT_EQ(references(a.get()), 1u);
}

TEST_F(Adapter, TagSetsBecomeEnumerators) {
    const PropertyBagHandle changes = newBag();
    EXPECT_CALL(expert(), validateItemChanges("a", _, _, _))
        .WillOnce(SetArgReferee<3>(std::string("All valid.")))
        .WillOnce(DoAll(SetArgReferee<2>(PropertyTagSet{9, 4}), SetArgReferee<3>(std::string("Only the comment."))));
    // Preset to non-null, so the test sees the S_FALSE result clear it.
    IkzSysEnumPropertyTag* tags = reinterpret_cast<IkzSysEnumPropertyTag*>(&tags);
    HostText valid;
    // An empty set: S_FALSE, no enumerator, the message still returned.
    EXPECT_EQ(expert2->ValidateItemChanges(L"a", changes.get(), &tags, valid.out()), S_FALSE);
    EXPECT_EQ(tags, nullptr);
    EXPECT_EQ(valid.str(), L"All valid.");
    HostText invalid;
    ASSERT_EQ(expert2->ValidateItemChanges(L"a", changes.get(), &tags, invalid.out()), S_OK);
    // The expert's set {9, 4} comes out in ascending order.
    EXPECT_EQ(drainTags(tags), (std::vector<std::uint32_t>{4, 9}));
    EXPECT_EQ(tags->Release(), 0u);
    EXPECT_EQ(invalid.str(), L"Only the comment.");
    // The adapter kept no reference on the changes bag.
    EXPECT_EQ(references(changes.get()), 1u);

    // One invalid tag at creation gives S_OK and that tag; the message pointer is null here.
    EXPECT_CALL(expert(), validateCreateItem(_, _, _)).WillOnce(SetArgReferee<1>(PropertyTagSet{5}));
    ASSERT_EQ(createDelete()->ValidateCreateItem(changes.get(), &tags, nullptr), S_OK);
    EXPECT_EQ(drainTags(tags), (std::vector<std::uint32_t>{5}));
    tags->Release();

    EXPECT_CALL(expert(), getExportableTags("a", _)).WillOnce(Return()).WillOnce(SetArgReferee<1>(PropertyTagSet{2}));
    tags = reinterpret_cast<IkzSysEnumPropertyTag*>(&tags);
    EXPECT_EQ(importExport()->EnumExportableTags(L"a", &tags), S_FALSE);
    EXPECT_EQ(tags, nullptr);
    ASSERT_EQ(importExport()->EnumExportableTags(L"a", &tags), S_OK);
    EXPECT_EQ(drainTags(tags), (std::vector<std::uint32_t>{2}));
    tags->Release();
}

TEST_F(Adapter, CreateItemHandsOverTheNewBag) {
    const PropertyBagHandle request = newBag();
    const PropertyBagHandle created = newBag();
    EXPECT_CALL(expert(), createItem(_, _))
        .WillOnce(Invoke([&](const PropertyBagHandle& bag, std::string& message) {
            // The host's request bag reaches the expert as the same object.
            EXPECT_EQ(bag.get(), request.get());
            message = "Created.";
            // Returned by value, so the adapter receives its own copy of the handle to the new
            // bag.
            return created;
        }));
    IkzSysPropertyBag4* out = nullptr;
    HostText message;
    ASSERT_EQ(createDelete()->CreateItem(request.get(), message.out(), &out), S_OK);
    EXPECT_EQ(out, created.get());
    EXPECT_EQ(message.str(), L"Created.");
    // Two references: the test's handle and the host's out reference.
    EXPECT_EQ(references(created.get()), 2u);
    out->Release();
    EXPECT_EQ(references(request.get()), 1u);
}

TEST_F(Adapter, ImportItemListReturnsAnEnumeratorEvenWhenEmpty) {
    EXPECT_CALL(expert(), importItemList(_, _, _, _))
        .WillOnce(Invoke([](const PropertyBagHandle&, std::string& message, TextList&, std::int32_t& result) {
            // The result starts at 0 before the expert runs.
            EXPECT_EQ(result, 0);
            result = 3;
            message = "Nothing to import.";
        }))
        .WillOnce(SetArgReferee<2>(TextList{"x", "y"}));
    HostText message;
    IkzSysEnumStringList* names = nullptr;
    std::int32_t result = -1;
    ASSERT_EQ(importExport()->ImportItemList(newBag().get(), message.out(), &names, &result), S_OK);
    // Even an empty name list gives S_OK and an enumerator, unlike EnumItemNames.
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(drainNames(names).empty());
    names->Release();
    EXPECT_EQ(result, 3);
    EXPECT_EQ(message.str(), L"Nothing to import.");
    HostText second;
    ASSERT_EQ(importExport()->ImportItemList(newBag().get(), second.out(), &names, &result), S_OK);
    EXPECT_EQ(drainNames(names), (std::vector<std::wstring>{L"x", L"y"}));
    names->Release();
    // result is reset to 0 before every call, so the 3 from the first call does not carry over.
    EXPECT_EQ(result, 0);
}

// --- exception mapping ---------------------------------------------------------------

struct Thrower {
    const char* what;
    std::function<void()> raise;
    HRESULT hr;
    const wchar_t* message;  // null: the host's pointer stays untouched
};

// Status exceptions go through the expert's translateError table: -52006 gives the item-not-found
// result and others give E_FAIL, and each leaves "status N" as the message. The table's successes
// for 0 and 52012 are turned into E_FAIL. Other exceptions leave no message: HRESULT exceptions
// give their kHResult, a thrown int gives its own value even when positive, bad_alloc gives
// E_OUTOFMEMORY, and everything else gives E_FAIL.
std::vector<Thrower> throwers() {
    const qverr::SourceLocation at{"ExpertTest", 1, "qvorvelvudeviexpert", nullptr};
    const ErrorLocation here{"ExpertTest", 1, "qvorvelvudeviexpert"};
    return {
        {"status -52006", [=] { throw qverr::Exception(-52006, at); }, ItemNotExistException::kHResult,
         L"status -52006"},
        {"status with its own table entry", [=] { throw qverr::Exception(-1, at); }, E_FAIL, L"status -1"},
        // The expert's table says success for these: an exception never is.
        {"status 0", [=] { throw qverr::Exception(0, at); }, E_FAIL, L"status 0"},
        {"status warning", [=] { throw qverr::Exception(52012, at); }, E_FAIL, L"status 52012"},
        {"HResultException", [=] { throw ItemNotExistException(here); }, ItemNotExistException::kHResult, nullptr},
        {"HResultException subclass", [=] { throw NameHasDependenciesException(here); },
         NameHasDependenciesException::kHResult, nullptr},
        {"bad_alloc", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, nullptr},
        {"int", [] { throw static_cast<int>(E_OUTOFMEMORY); }, E_OUTOFMEMORY, nullptr},
        {"positive int", [] { throw 42; }, 42, nullptr},
        {"std::exception", [] { throw std::runtime_error("x"); }, E_FAIL, nullptr},
        {"utility exception", [] { throw qv::cmn::exception::InvalidSequence(__LINE__, "ExpertTest"); }, E_FAIL, nullptr},
        {"anything else", [] { throw 2.5; }, E_FAIL, nullptr},
    };
}

TEST_F(Adapter, ExceptionMappingWithAMessagePointer) {
    for (const Thrower& t : throwers()) {
        // A fresh one-shot expectation for each thrower. In gmock a newer expectation takes
        // precedence over older ones, so this iteration's raise is the one that runs.
        EXPECT_CALL(expert(), resetItem(_, _, _, _)).WillOnce(Invoke([&](const std::string&, std::int32_t, bool&,
                                                                          std::string&) { t.raise(); }));
        std::int32_t result = -7;
        // With a message pointer, a status exception writes its message, while the other
        // exceptions must leave the pointer alone.
        if (t.message != nullptr) {
            HostText message;
            EXPECT_EQ(diagnostic()->ResetItem2(L"a", 0, &result, message.out()), t.hr) << t.what;
            EXPECT_EQ(message.str(), t.message) << t.what;
        } else {
            UntouchedText message;
            EXPECT_EQ(diagnostic()->ResetItem2(L"a", 0, &result, message.out()), t.hr) << t.what;
            EXPECT_TRUE(message.untouched()) << t.what;
        }
        // The result out is left unchanged on failure.
        EXPECT_EQ(result, -7) << t.what;
    }
}

TEST_F(Adapter, ExceptionMappingWithoutAMessage) {
    for (const Thrower& t : throwers()) {
        EXPECT_CALL(expert(), getItem(_)).WillOnce(Invoke([&](const std::string&) -> PropertyBagHandle {
            t.raise();
            return PropertyBagHandle();
        }));
        // Operations without a message pointer ask for none.
        EXPECT_CALL(expert(), translateError(::testing::IsNull())).Times(::testing::AtMost(1));
        // Only status exceptions lead to translateError, hence at most one call; the bag out is
        // preset so the test sees it cleared.
        IkzSysPropertyBag4* bag = reinterpret_cast<IkzSysPropertyBag4*>(&bag);
        EXPECT_EQ(expert2->GetItem(L"a", &bag), t.hr) << t.what;
        EXPECT_EQ(bag, nullptr) << t.what;
        ::testing::Mock::VerifyAndClearExpectations(&expert());
    }
}

TEST_F(Adapter, ImportItemListPassesNoMessageForAFailure) {
    EXPECT_CALL(expert(), importItemList(_, _, _, _))
        .WillOnce(Invoke([](const PropertyBagHandle&, std::string& message, TextList&, std::int32_t&) {
            // The expert writes a partial message before throwing. The host's message pointer must
            // still stay untouched, and translateError gets no message pointer.
            message = "partial";
            throw qverr::Exception(-52006, qverr::SourceLocation{"ExpertTest", 1, nullptr, nullptr});
        }));
    EXPECT_CALL(expert(), translateError(::testing::IsNull()));
    UntouchedText message;
    IkzSysEnumStringList* names = reinterpret_cast<IkzSysEnumStringList*>(&names);
    std::int32_t result = -1;
    EXPECT_EQ(importExport()->ImportItemList(newBag().get(), message.out(), &names, &result),
              ItemNotExistException::kHResult);
    EXPECT_TRUE(message.untouched());
    EXPECT_EQ(names, nullptr);
}

TEST_F(Adapter, FailingTranslationIsClassifiedItself) {
    EXPECT_CALL(expert(), selfCalibrateItem(_, _))
        .WillOnce(Throw(qverr::Exception(-52006, qverr::SourceLocation{"ExpertTest", 1, nullptr, nullptr})));
    // The translation itself throws bad_alloc, which is mapped like any other exception:
    // E_OUTOFMEMORY and no message.
    EXPECT_CALL(expert(), translateError(_)).WillOnce(Throw(std::bad_alloc()));
    UntouchedText message;
    EXPECT_EQ(diagnostic()->SelfCalibrateItem(L"a", message.out()), E_OUTOFMEMORY);
    EXPECT_TRUE(message.untouched());
}

// --- self-test fallback ---------------------------------------------------------------

TEST_F(Adapter, SelfTestFallsBackToModeZero) {
    ::testing::InSequence order;
    // An InvalidModeException for a mode other than 0 makes the adapter try again with mode 0.
    EXPECT_CALL(expert(), selfTestItem("a", 2, _))
        .WillOnce(Invoke([](const std::string&, std::int32_t, std::string& message) {
            message = "Mode 2 is not supported. ";
            throw InvalidModeException(ErrorLocation{"ExpertTest", 1, nullptr});
        }));
    // The message of the first run is kept, not cleared.
    EXPECT_CALL(expert(), selfTestItem("a", 0, ::testing::Eq(std::string("Mode 2 is not supported. "))))
        .WillOnce(Invoke([](const std::string&, std::int32_t, std::string& message) { message += "Passed."; }));
    HostText message;
    // Success on the retry is reported as KZSYS_S_SELFTEST_RAN_MODE0, not as S_OK.
    EXPECT_EQ(diagnostic()->SelfTestItem(L"a", 2, message.out()), KZSYS_S_SELFTEST_RAN_MODE0);
    EXPECT_EQ(message.str(), L"Mode 2 is not supported. Passed.");
}

TEST_F(Adapter, SelfTestFallbackCases) {
    const ErrorLocation here{"ExpertTest", 1, nullptr};
    const auto invalidMode = [=] { throw InvalidModeException(here); };
    // The same result thrown as a bare int also counts as an unsupported mode.
    const auto invalidModeInt = [] { throw static_cast<int>(InvalidModeException::kHResult); };
    const auto otherFailure = [=] { throw ItemNotExistException(here); };
    const auto passes = [] {};
    const auto status = [] { throw qverr::Exception(-52006, qverr::SourceLocation{"ExpertTest", 1, nullptr, nullptr}); };
    struct Row {
        const char* what;
        std::int32_t mode;
        std::function<void()> first;
        std::function<void()> second;  // null: no second call
        HRESULT hr;
    };
    // Only an unsupported mode other than 0 is retried, and then with mode 0. A failure in mode 0
    // itself, any other failure, or a failing retry is returned as mapped; a status from the retry
    // goes through translateError.
    const Row rows[] = {
        {"passes", 3, passes, nullptr, S_OK},
        {"HRESULT exception", 1, invalidMode, passes, KZSYS_S_SELFTEST_RAN_MODE0},
        {"integer", -1, invalidModeInt, passes, KZSYS_S_SELFTEST_RAN_MODE0},
        {"mode 0 itself unsupported", 0, invalidMode, nullptr, InvalidModeException::kHResult},
        {"another failure", 2, otherFailure, nullptr, ItemNotExistException::kHResult},
        {"the retry fails", 2, invalidMode, otherFailure, ItemNotExistException::kHResult},
        {"the retry fails with a status", 2, invalidMode, status, ItemNotExistException::kHResult},
    };
    for (const Row& row : rows) {
        ::testing::InSequence order;
        // The row is captured by reference; it lives through the SelfTestItem call below.
        EXPECT_CALL(expert(), selfTestItem("a", row.mode, _)).WillOnce(Invoke([&](auto&&...) { row.first(); }));
        if (row.second) EXPECT_CALL(expert(), selfTestItem("a", 0, _)).WillOnce(Invoke([&](auto&&...) { row.second(); }));
        // The message pointer is null, and the fallback works without one.
        EXPECT_EQ(diagnostic()->SelfTestItem(L"a", row.mode, nullptr), row.hr) << row.what;
        ::testing::Mock::VerifyAndClearExpectations(&expert());
    }
}

TEST_F(Adapter, SelfTestMessageFailureKeepsTheResult) {
    EXPECT_CALL(expert(), selfTestItem("a", 5, _))
        .WillOnce(Throw(InvalidModeException(ErrorLocation{"ExpertTest", 1, nullptr})));
    EXPECT_CALL(expert(), selfTestItem("a", 0, _)).WillOnce(SetArgReferee<2>(std::string("\xFF")));
    HostText message;
    EXPECT_EQ(diagnostic()->SelfTestItem(L"a", 5, message.out()), KZSYS_S_SELFTEST_RAN_MODE0);
    // The retry's message cannot be converted, so no string comes back, yet the result stays
    // KZSYS_S_SELFTEST_RAN_MODE0. SelfCalibrateItem returns E_FAIL in that case instead.
    EXPECT_EQ(message.get(), nullptr);
}

// --- life cycle ---------------------------------------------------------------------------

TEST_F(BareAdapter, InitializeBuildsTheNewExpertBeforeDeletingTheOld) {
    initialize();
    NiceExpert* const first = object->currentExpert();
    // The second Initialize builds expert 2 while expert 1 still runs, and only then destroys
    // expert 1.
    ASSERT_EQ(expert2->Initialize(), S_OK);
    EXPECT_NE(object->currentExpert(), first);
    // sink=no because this adapter never had a sink set.
    EXPECT_EQ(MockExpert::life, (std::vector<std::string>{"construct 1", "construct 2", "destroy 1 sink=no"}));
}

TEST_F(BareAdapter, FailedInitializeKeepsTheExpertItHad) {
    // Without an expert, no table translates: a status exception is E_FAIL.
    MockExpert::constructionFault = [] {
        throw qverr::Exception(-52006, qverr::SourceLocation{"ExpertTest", 1, nullptr, nullptr});
    };
    // The failed construction leaves no expert behind.
    EXPECT_EQ(expert2->Initialize(), E_FAIL);
    EXPECT_EQ(object->currentExpert(), nullptr);
    MockExpert::constructionFault = [] { throw std::bad_alloc(); };
    // bad_alloc maps to E_OUTOFMEMORY even without an expert.
    EXPECT_EQ(expert2->Initialize(), E_OUTOFMEMORY);

    initialize();
    NiceExpert* const running = object->currentExpert();
    // With an expert, the running one translates the failure of its successor.
    MockExpert::constructionFault = [] {
        throw qverr::Exception(-52006, qverr::SourceLocation{"ExpertTest", 1, nullptr, nullptr});
    };
    // The running expert is asked twice across the two failing Initialize calls below, each time
    // without a message pointer. As a NiceMock it keeps its default table, so -52006 gives the
    // item-not-found result.
    EXPECT_CALL(*running, translateError(::testing::IsNull())).Times(2);
    EXPECT_EQ(expert2->Initialize(), ItemNotExistException::kHResult);
    EXPECT_EQ(object->currentExpert(), running);
    MockExpert::constructionFault = [] { throw 17; };
    // A thrown int comes back as its own value, and the running expert stays in place after each
    // failure.
    EXPECT_EQ(expert2->Initialize(), 17);
    EXPECT_EQ(object->currentExpert(), running);
    // Four failures and one success. The two failed attempts used serials 1 and 2, so the
    // successful one logs "construct 3". No "destroy" appears, because the running expert was
    // never replaced.
    EXPECT_EQ(MockExpert::life, (std::vector<std::string>{"construct failed", "construct failed", "construct 3",
                                                          "construct failed", "construct failed"}));
}

TEST_F(FakeAdapter, UninitializeSilencesTheHostBeforeTheExpertStops) {
    notifysink::RecordingSink* sink = notifysink::RecordingSink::create();
    ASSERT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    // The adapter holds a reference of its own on the sink it was given.
    EXPECT_EQ(sink->references(), 2u);
    // Initialize runs after the sink is set, so the new expert's announcement reaches it.
    initialize();
    // The expert announced its items through the host's sink, naming the
    // adapter as the source.
    ASSERT_EQ(sink->deliveryCount(), 1u);
    const notifysink::Delivery added = sink->deliveries()[0];
    EXPECT_EQ(added.kind, kNotifyItemsAdded);
    // The source is the adapter's IkzSysExpert table.
    EXPECT_EQ(added.source, static_cast<IkzSysExpert*>(expert2));
    // The fake expert's items, in its order, converted to wide strings.
    EXPECT_EQ(added.names, (std::vector<std::wstring>{L"fake-1", L"fake-2", L"fake-\U0001D11E"}));

    ASSERT_EQ(expert2->Uninitialize(), S_OK);
    EXPECT_EQ(object->currentExpert(), nullptr);
    // Uninitialize drops the sink before the expert. The sink is back to the test's reference and
    // sees no removal notice, and the journal shows sink=no at destruction.
    EXPECT_EQ(sink->references(), 1u);
    EXPECT_EQ(sink->deliveryCount(), 1u);
    EXPECT_EQ(FakeExpert::journal(), (std::vector<std::string>{"construct 1", "destroy 1 sink=no"}));
    EXPECT_EQ(FakeExpert::liveExperts(), 0);

    // Initialize works again; the host sets its sink again afterwards.
    initialize();
    // The sink is set again after the new Initialize, because Uninitialize had cleared it.
    ASSERT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    IkzSysPropertyBag4* bag = nullptr;
    ASSERT_EQ(expert2->GetItem(L"fake-2", &bag), S_OK);
    bag->Release();
    ASSERT_EQ(expert2->Uninitialize(), S_OK);
    sink->Release();
}

TEST_F(FakeAdapter, SecondInitializeSwitchesOverWithTheSinkRegistered) {
    notifysink::RecordingSink* sink = notifysink::RecordingSink::create();
    ASSERT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    initialize();
    initialize();
    // Only the new expert remains alive.
    EXPECT_EQ(FakeExpert::liveExperts(), 1);
    // sink=yes: the sink is still registered while the old expert goes, so its removal notice
    // reaches the sink after the new expert's added notice.
    EXPECT_EQ(FakeExpert::journal(),
              (std::vector<std::string>{"construct 1", "construct 2", "destroy 1 sink=yes"}));
    // Added by the new expert, then removed by the old one.
    const std::vector<notifysink::Delivery> deliveries = sink->deliveries();
    ASSERT_EQ(deliveries.size(), 3u);
    EXPECT_EQ(deliveries[1].kind, kNotifyItemsAdded);
    EXPECT_EQ(deliveries[2].kind, kNotifyItemsRemoved);
    ASSERT_EQ(expert2->Uninitialize(), S_OK);
    sink->Release();
}

TEST_F(FakeAdapter, FinalReleaseReleasesTheSinkThenTheExpertThenTheHandler) {
    notifysink::RecordingSink* sink = notifysink::RecordingSink::create();
    ASSERT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    initialize();
    // The expert notifies from its destructor: the handler must still exist
    // then (a sanitizer build catches the opposite order), and the sink must
    // already be gone.
    EXPECT_EQ(expert2->Release(), 0u);
    // Already released, so TearDown must not release it again.
    expert2 = nullptr;
    EXPECT_EQ(FakeExpert::journal(), (std::vector<std::string>{"construct 1", "destroy 1 sink=no"}));
    EXPECT_EQ(FakeExpert::liveExperts(), 0);
    // Only the added notice arrived; the destructor's notice found no sink.
    EXPECT_EQ(sink->deliveryCount(), 1u);
    EXPECT_EQ(sink->references(), 1u);
    sink->Release();
}

TEST_F(FakeAdapter, SinkReplacedAndCleared) {
    notifysink::RecordingSink* first = notifysink::RecordingSink::create();
    notifysink::RecordingSink* second = notifysink::RecordingSink::create();
    ASSERT_EQ(plugPlay()->SetNotificationSink(first), S_OK);
    ASSERT_EQ(plugPlay()->SetNotificationSink(second), S_OK);
    // Replacing a sink gives back the reference on the old one.
    EXPECT_EQ(first->references(), 1u);
    EXPECT_EQ(second->references(), 2u);
    initialize();
    // Items are announced only to the sink set at that time.
    EXPECT_EQ(first->deliveryCount(), 0u);
    EXPECT_EQ(second->deliveryCount(), 1u);
    ASSERT_EQ(plugPlay()->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(second->references(), 1u);
    first->Release();
    second->Release();
}

TEST_F(FakeAdapter, HostThreadsCallConcurrently) {
    notifysink::RecordingSink* sink = notifysink::RecordingSink::create();
    ASSERT_EQ(plugPlay()->SetNotificationSink(sink), S_OK);
    initialize();
    // The adapter has no lock of its own: calls go straight to the expert.
    std::vector<std::thread> threads;
    // One failure counter per thread, so no two threads write the same element.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                IkzSysPropertyBag4* bag = nullptr;
                if (expert2->GetItem(L"fake-1", &bag) != S_OK) ++failures[t];
                if (bag != nullptr) bag->Release();
                IkzSysEnumStringList* names = nullptr;
                if (expert2->EnumItemNames(&names) != S_OK) ++failures[t];
                if (names != nullptr) names->Release();
                wchar_t* message = nullptr;
                // On every thread, mode 1 on the fake expert is expected to fall back to mode 0,
                // and a missing item to give the item-not-found result.
                if (diagnostic()->SelfTestItem(L"fake-2", 1, &message) != KZSYS_S_SELFTEST_RAN_MODE0) ++failures[t];
                qv::cmn::bstrFree(message);
                if (diagnostic()->ResetItem(L"missing", 0) != ItemNotExistException::kHResult) ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    ASSERT_EQ(expert2->Uninitialize(), S_OK);
    sink->Release();
}

// The adapter's own raise sites name a real line of their source unit: the
// line that builds the location.
TEST(AdapterRaiseSites, NameTheirRealSourceLine) {
    // Each location names a source file below src and a line number in it.
    for (const ErrorLocation& location : {vudevicpp::noExpertLocation(), vudevicpp::noBagLocation()}) {
        const std::string path = std::string(VUDEVICPP_SOURCE_DIR) + "/src/" + location.file + ".cpp";
        std::ifstream source(path);
        ASSERT_TRUE(source) << path;
        std::string line;
        // The loop reads the first location.line lines, so line ends up holding that line, or the
        // last line read if the file is shorter; all the work happens in the loop header.
        for (std::int32_t n = 0; n < location.line && std::getline(source, line); ++n) {
        }
        EXPECT_NE(line.find("Location"), std::string::npos) << location.file << ":" << location.line << ": " << line;
    }
}

}  // namespace
