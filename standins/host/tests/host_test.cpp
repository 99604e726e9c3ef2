// End to end through dlopen: the stand-in host loads a plug-in library built
// over the in-memory test expert and drives every host operation as the host
// framework would, with its own bags, collection, images and sink.
#include <gtest/gtest.h>
#include <notifysink/recordingsink.h>
#include <qvhost/host.h>
#include <vudevicpp/propertybag.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using qvhost::Ref;

// Tags in the order the third item's bag lists them below: name, serial number, temperature, flag
// and comment.
constexpr std::uint32_t kTagName = 0x1000;
constexpr std::uint32_t kTagSerialNumber = 0x1001;
constexpr std::uint32_t kTagTemperature = 0x1002;
constexpr std::uint32_t kTagSimulated = 0x1003;
constexpr std::uint32_t kTagComment = 0x1004;
// The result a rename to an empty name gives; it has no named constant here.
constexpr HRESULT kNameInvalid = static_cast<HRESULT>(0x8004037Au);
// An item name with a character outside the Basic Multilingual Plane, so wide and UTF-8
// conversions of four-byte sequences are checked end to end.
const std::wstring kOutsideBmp = L"fake-\U0001D11E";

// Signature of the library's qvfake_control export.
typedef int (*ControlFunction)(const char*, char*, std::size_t);

// A host image of a few bytes.
class Image : public IkzSysBinaryImage {
  public:
    // Counts references without ever deleting, since the image lives on the test's stack. Tests
    // check that count is back to 1 to show the expert released whatever it took.
    HRESULT QueryInterface(const IID&, void**) override { return E_NOINTERFACE; }
    std::uint32_t AddRef() override { return ++count; }
    std::uint32_t Release() override { return --count; }
    HRESULT GetSize(std::int32_t* size) override {
        *size = static_cast<std::int32_t>(sizeof(bytes));
        return S_OK;
    }
    HRESULT GetData(void** data) override {
        *data = bytes;
        return S_OK;
    }
    std::uint32_t count = 1;
    // Six bytes, which is the size=6 the firmware operation echoes back.
    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
};

// A request bag of the host's.
Ref<IkzSysPropertyBag4> hostBag() {
    // The check that references() is 1 relies on CreateInstance giving exactly the one reference
    // this holder takes over.
    return Ref<IkzSysPropertyBag4>(CkzDynamicPropertyBagObject::CreateInstance());
}

// Current reference count: Release returns the count after itself, which equals the count before
// the AddRef. An object held once gives 1.
std::uint32_t references(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

class HostEndToEnd : public ::testing::Test {
  public:
    // One library load serves every test in the suite, using the path from the QVHOST_FAKE_PLUGIN
    // macro. A missing control export leaves control null, which SetUp reports per test.
    static void SetUpTestSuite() {
        library = new qvhost::PluginLibrary(QVHOST_FAKE_PLUGIN);
        control = reinterpret_cast<ControlFunction>(library->symbol("qvfake_control"));
    }
    // Runs after every test has released its expert, so unloading does not remove code from under
    // live objects.
    static void TearDownTestSuite() {
        delete library;
        library = nullptr;
    }

  protected:
    // The library's controls are process-wide, so each test first clears the journal and any armed
    // faults. Then a new expert is created and every interface the tests use is queried up front.
    void SetUp() override {
        ASSERT_NE(control, nullptr);
        ASSERT_EQ(send("reset"), "");
        expert = qvhost::createExpert(library->factory());
        plugPlay = qvhost::query<IkzSysExpertPlugPlay>(expert.get(), IID_IkzSysExpertPlugPlay);
        diagnostic = qvhost::query<IkzSysExpertDiagnostic2>(expert.get(), IID_IkzSysExpertDiagnostic2);
        createDelete = qvhost::query<IkzSysExpertCreateDelete>(expert.get(), IID_IkzSysExpertCreateDelete);
        firmware = qvhost::query<IkzSysExpertFirmware2>(expert.get(), IID_IkzSysExpertFirmware2);
        importExport = qvhost::query<IkzSysExpertImportExport>(expert.get(), IID_IkzSysExpertImportExport);
        ASSERT_TRUE(plugPlay && diagnostic && createDelete && firmware && importExport);
        // The fixture owns this one reference; start hands the sink to the expert, which takes its
        // own.
        sink = notifysink::RecordingSink::create();
    }
    // The interface holders go first, so the detached expert's Release is the last one and must
    // return 0. The sink must be back to the fixture's single reference and no fake expert may
    // remain.
    void TearDown() override {
        plugPlay.reset();
        diagnostic.reset();
        createDelete.reset();
        firmware.reset();
        importExport.reset();
        // A test may already have released the expert itself, leaving the holder empty.
        if (expert) {
            EXPECT_EQ(expert.detach()->Release(), 0u);
        }
        EXPECT_EQ(sink->references(), 1u);
        sink->Release();
        EXPECT_EQ(send("live"), "0");
    }

    // Sends a control command; fails the test for a rejected one.
    static std::string send(const std::string& command) {
        char reply[4096];
        const int rc = control(command.c_str(), reply, sizeof(reply));
        EXPECT_EQ(rc, 0) << command;
        return reply;
    }
    // Each journal entry ends with a newline, so splitting with getline gives no trailing empty
    // line.
    static std::vector<std::string> journal() {
        std::vector<std::string> lines;
        std::istringstream in(send("journal"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // The sink is set before Initialize, so the item announcement made during Initialize reaches
    // it.
    void start() {
        ASSERT_EQ(plugPlay->SetNotificationSink(sink), S_OK);
        ASSERT_EQ(expert->Initialize(), S_OK);
    }

    static qvhost::PluginLibrary* library;
    static ControlFunction control;

    Ref<IkzSysExpert2> expert;
    Ref<IkzSysExpertPlugPlay> plugPlay;
    Ref<IkzSysExpertDiagnostic2> diagnostic;
    Ref<IkzSysExpertCreateDelete> createDelete;
    Ref<IkzSysExpertFirmware2> firmware;
    Ref<IkzSysExpertImportExport> importExport;
    notifysink::RecordingSink* sink = nullptr;
};

qvhost::PluginLibrary* HostEndToEnd::library = nullptr;
ControlFunction HostEndToEnd::control = nullptr;

// The factory rejects a null out-pointer. A second expert is a separate object holding exactly one
// reference, which its holder drops at the end of the test.
TEST_F(HostEndToEnd, FactoryAndInterfaces) {
    auto factory = library->factory();
    EXPECT_EQ(factory(nullptr), E_POINTER);
    Ref<IkzSysExpert2> other = qvhost::createExpert(factory);
    EXPECT_NE(other.get(), expert.get());
    EXPECT_EQ(references(other.get()), 1u);
    // The older interface versions share the newer tables.
    const Ref<IkzSysExpertDiagnostic> old = qvhost::query<IkzSysExpertDiagnostic>(expert.get(), IID_IkzSysExpertDiagnostic);
    EXPECT_EQ(static_cast<void*>(old.get()), static_cast<void*>(diagnostic.get()));
    const Ref<IUnknown> unknown = qvhost::query<IUnknown>(firmware.get(), IID_IUnknown);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(expert.get()));
    // Bag interfaces are not part of the expert, so this query gives an empty holder.
    EXPECT_FALSE(qvhost::query<IUnknown>(expert.get(), IID_IkzSysPropertyBag4));
}

// Before Initialize every item operation returns E_UNEXPECTED and leaves its out-pointer alone,
// while Uninitialize and sink changes succeed. The empty journal shows no fake expert was built.
TEST_F(HostEndToEnd, BeforeInitializeOperationsAreUnexpected) {
    GUID guid{};
    wchar_t* text = nullptr;
    Ref<IkzSysEnumStringList> names;
    Ref<IkzSysPropertyBag4> bag;
    EXPECT_EQ(expert->GetGuid(&guid), E_UNEXPECTED);
    EXPECT_EQ(expert->GetName(&text), E_UNEXPECTED);
    EXPECT_EQ(expert->EnumItemNames(names.out()), E_UNEXPECTED);
    EXPECT_EQ(expert->GetItem(L"fake-1", bag.out()), E_UNEXPECTED);
    EXPECT_EQ(diagnostic->SelfTestItem(L"fake-1", 0, &text), E_UNEXPECTED);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(expert->Uninitialize(), S_OK);
    EXPECT_EQ(plugPlay->SetNotificationSink(sink), S_OK);
    EXPECT_EQ(plugPlay->SetNotificationSink(nullptr), S_OK);
    EXPECT_EQ(journal(), std::vector<std::string>{});
}

TEST_F(HostEndToEnd, InformationItemsAndBags) {
    start();
    // The expert announced its items to the sink, naming the adapter.
    ASSERT_EQ(sink->deliveryCount(), 1u);
    // Initialize sends one kind 1 (added) delivery, with the adapter as source and the items in
    // list order.
    EXPECT_EQ(sink->deliveries()[0].kind, 1u);
    EXPECT_EQ(sink->deliveries()[0].source, static_cast<IkzSysExpert*>(expert.get()));
    EXPECT_EQ(sink->deliveries()[0].names, (std::vector<std::wstring>{L"fake-1", L"fake-2", kOutsideBmp}));

    wchar_t* text = nullptr;
    ASSERT_EQ(expert->GetName(&text), S_OK);
    EXPECT_EQ(qvhost::takeText(text), L"qv-fake");
    ASSERT_EQ(expert->GetVersion(&text), S_OK);
    EXPECT_EQ(qvhost::takeText(text), L"1.0");
    ASSERT_EQ(expert->GetSecondaryName(&text), S_OK);
    EXPECT_EQ(qvhost::takeText(text), L"qv-fake-secondary");
    GUID guid{};
    ASSERT_EQ(expert->GetGuid(&guid), S_OK);
    EXPECT_EQ(guid.Data1, 0x6A1F3C20u);

    Ref<IkzSysEnumStringList> names;
    ASSERT_EQ(expert->EnumItemNames(names.out()), S_OK);
    EXPECT_EQ(qvhost::readNames(names.get()), (std::vector<std::wstring>{L"fake-1", L"fake-2", kOutsideBmp}));

    // create gives the holder its one reference. The static_cast is valid because the holder wraps
    // the concrete BagCollection.
    Ref<IkzSysPropertyBagCollection> collection(qvhost::BagCollection::create());
    ASSERT_EQ(expert->GetAllItems(collection.get()), S_OK);
    const auto bags = static_cast<qvhost::BagCollection*>(collection.get())->bags();
    ASSERT_EQ(bags.size(), 3u);
    // The third item's name comes back as the four-byte UTF-8 form, and its serial number has type
    // 3 (uint).
    const std::vector<qvhost::Property> third = qvhost::readBag(bags[2].get());
    ASSERT_EQ(third.size(), 5u);
    EXPECT_EQ(third[0].tag, kTagName);
    EXPECT_EQ(third[0].value, "\"fake-\xF0\x9D\x84\x9E\"");
    EXPECT_EQ(third[1].tag, kTagSerialNumber);
    EXPECT_EQ(third[1].type, 3);
    EXPECT_EQ(third[1].value, "1003");
    EXPECT_EQ(third[2].value, "25.5");
    EXPECT_EQ(third[3].value, "true");
    EXPECT_EQ(third[4].value, "\"\"");

    Ref<IkzSysPropertyBag4> bag;
    ASSERT_EQ(expert->GetItem(kOutsideBmp.c_str(), bag.out()), S_OK);
    // GetItem returns the very bag object GetAllItems added.
    EXPECT_EQ(bag.get(), bags[2].get());
    // out() already dropped the earlier bag, and the failed lookup leaves the holder empty.
    EXPECT_EQ(expert->GetItem(L"nothing", bag.out()), KZSYS_E_ITEM_NOT_EXIST);
    EXPECT_FALSE(bag);
}

TEST_F(HostEndToEnd, ItemPropertiesResults) {
    start();
    // Each row holds the requested tags, whether an asynchronous answer is allowed, and the
    // expected result. With some tags missing the result is S_FALSE, with all missing it is
    // KZSYS_E_PROPERTY_NOT_FOUND, and the slow temperature tag with asynchrony allowed gives
    // KZSYS_E_REFRESH_PENDING.
    struct Row {
        std::vector<std::uint32_t> tags;
        std::int32_t allowAsync;
        HRESULT hr;
    };
    const Row rows[] = {
        {{}, 0, S_OK},
        {{kTagName, kTagSerialNumber}, 0, S_OK},
        {{kTagName, 0x9999}, 0, S_FALSE},
        {{0x9998, 0x9999}, 0, KZSYS_E_PROPERTY_NOT_FOUND},
        {{kTagTemperature}, 1, KZSYS_E_REFRESH_PENDING},
        {{kTagTemperature}, 0, S_OK},
    };
    // An empty vector's data() may be null, so a request with a count of zero still passes a valid
    // pointer.
    const std::uint32_t none = 0;
    for (const Row& row : rows) {
        Ref<IkzSysPropertyBag4> bag;
        EXPECT_EQ(expert->GetItemProperties(L"fake-2", static_cast<std::uint32_t>(row.tags.size()),
                                            row.tags.empty() ? &none : row.tags.data(), row.allowAsync, bag.out()),
                  row.hr);
        // A bag comes back on success and also when no tag was found, but not while a refresh is
        // pending.
        EXPECT_EQ(static_cast<bool>(bag), SUCCEEDED(row.hr) || row.hr == KZSYS_E_PROPERTY_NOT_FOUND);
    }
    // The slow property was reported as changed.
    ASSERT_EQ(sink->deliveryCount(), 2u);
    EXPECT_EQ(sink->deliveries()[1].kind, 3u);
    EXPECT_EQ(sink->deliveries()[1].names, std::vector<std::wstring>{L"fake-2"});
}

// Null out-pointers are rejected without calling the expert, except ImportItemProperties, which
// answers E_UNEXPECTED. Afterwards nothing holds a reference on the image or on the host bag.
TEST_F(HostEndToEnd, NullPointers) {
    start();
    const Ref<IkzSysPropertyBag4> bag = hostBag();
    Ref<IkzSysEnumPropertyTag> tags;
    std::int32_t value = 0;
    Image image;
    wchar_t* text = nullptr;
    EXPECT_EQ(expert->GetGuid(nullptr), E_POINTER);
    EXPECT_EQ(expert->GetName(nullptr), E_POINTER);
    EXPECT_EQ(expert->GetItem(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(expert->EnumItemNames(nullptr), E_POINTER);
    EXPECT_EQ(expert->RenameItem(L"fake-1", nullptr, 0, &value, &text), E_POINTER);
    EXPECT_EQ(expert->ValidateItemChanges(L"fake-1", nullptr, tags.out(), nullptr), E_POINTER);
    EXPECT_EQ(importExport->ImportItemProperties(L"fake-1", nullptr, &value, nullptr), E_UNEXPECTED);
    EXPECT_EQ(createDelete->CreateItem(bag.get(), nullptr, nullptr), E_POINTER);
    EXPECT_EQ(firmware->FirmwareOp8(L"fake-1", 0, 0, L"t", 0, nullptr, &text), E_POINTER);
    EXPECT_EQ(firmware->FirmwareStatus(L"fake-1", nullptr, &value, nullptr), E_POINTER);
    EXPECT_EQ(image.count, 1u);
    EXPECT_EQ(references(bag.get()), 1u);
    // Only GetName reached the expert.
    EXPECT_EQ(journal(), (std::vector<std::string>{"construct 1", "getName"}));
}

// After SetLocale(1036), status messages come back in the French text the rows expect. Each row
// arms a fault for the next operation and checks the result it maps to. Result must stay
// untouched, and only status faults write a message, with the status number in its text.
TEST_F(HostEndToEnd, ExceptionMappingTable) {
    start();
    ASSERT_EQ(expert->SetLocale(1036), S_OK);
    struct Row {
        const char* fault;
        HRESULT hr;
        const wchar_t* message;  // null: left as the host set it
    };
    const Row rows[] = {
        {"status:-52006", KZSYS_E_ITEM_NOT_EXIST, L"\u00C9chec de l'op\u00E9ration (\u00E9tat -52006)."},
        {"status:-52000", E_OUTOFMEMORY, L"\u00C9chec de l'op\u00E9ration (\u00E9tat -52000)."},
        // A status exception is a failure whatever its code.
        {"status:0", E_FAIL, L"\u00C9chec de l'op\u00E9ration (\u00E9tat 0)."},
        {"status:52012", E_FAIL, L"\u00C9chec de l'op\u00E9ration (\u00E9tat 52012)."},
        {"hresult:0x8004037E", KZSYS_E_NAME_HAS_DEPENDENCIES, nullptr},
        {"bad_alloc", E_OUTOFMEMORY, nullptr},
        {"int:0x8007000E", E_OUTOFMEMORY, nullptr},
        {"int:5", 5, nullptr},
        {"std", E_FAIL, nullptr},
        {"other", E_FAIL, nullptr},
    };
    for (const Row& row : rows) {
        send(std::string("fault ") + row.fault);
        // A static buffer gives a pointer the adapter never allocates, so an unchanged pointer
        // proves no message was written. takeText is called only on messages the adapter replaced.
        static wchar_t sentinelText[] = L"untouched";
        wchar_t* const sentinel = sentinelText;
        wchar_t* message = sentinel;
        std::int32_t result = -3;
        EXPECT_EQ(diagnostic->ResetItem2(L"fake-1", 0, &result, &message), row.hr) << row.fault;
        EXPECT_EQ(result, -3) << row.fault;
        if (row.message == nullptr) {
            EXPECT_EQ(message, sentinel) << row.fault;
        } else {
            EXPECT_EQ(qvhost::takeText(message), row.message) << row.fault;
        }
    }
    // Operations without a message pointer map the same way.
    send("fault status:-52006");
    Ref<IkzSysEnumStringList> names;
    EXPECT_EQ(expert->EnumItemNames(names.out()), KZSYS_E_ITEM_NOT_EXIST);
    send("fault int:0x80040375");
    GUID guid{};
    EXPECT_EQ(expert->GetGuid(&guid), KZSYS_E_ITEM_NOT_EXIST);
}

// Mode 2 is unsupported, so the adapter retries in mode 0 and returns KZSYS_S_SELFTEST_RAN_MODE0.
// Its message is the explanation followed by the retry's message.
TEST_F(HostEndToEnd, DiagnosticsAndSelfTestFallback) {
    start();
    wchar_t* message = nullptr;
    EXPECT_EQ(diagnostic->SelfTestItem(L"fake-1", 2, &message), KZSYS_S_SELFTEST_RAN_MODE0);
    EXPECT_EQ(qvhost::takeText(message), L"Mode 2 is not supported. Self-test of fake-1 passed.");
    EXPECT_EQ(diagnostic->SelfTestItem(L"fake-1", 0, &message), S_OK);
    EXPECT_EQ(qvhost::takeText(message), L"Self-test of fake-1 passed.");
    // A null message pointer is accepted.
    EXPECT_EQ(diagnostic->SelfTestItem(L"nothing", 2, nullptr), KZSYS_E_ITEM_NOT_EXIST);

    std::int32_t result = -1;
    EXPECT_EQ(diagnostic->ResetItem2(L"fake-2", 1, &result, &message), S_OK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(qvhost::takeText(message), L"Reset of fake-2 done.");
    EXPECT_EQ(diagnostic->ResetItem(L"fake-2", 7), KZSYS_E_INVALID_MODE);
    EXPECT_EQ(diagnostic->SelfCalibrateItem(kOutsideBmp.c_str(), &message), S_OK);
    EXPECT_EQ(qvhost::takeText(message), L"Self-calibration of " + kOutsideBmp + L" complete.");

    const std::vector<std::string> log = journal();
    // Entries 1 to 3 follow "construct 1": the rejected mode 2 call, the mode 0 retry carrying the
    // text so far in brackets, and the plain mode 0 call.
    const std::vector<std::string> tests(log.begin() + 1, log.begin() + 4);
    EXPECT_EQ(tests, (std::vector<std::string>{"selfTestItem fake-1 2 []",
                                               "selfTestItem fake-1 0 [Mode 2 is not supported. ]",
                                               "selfTestItem fake-1 0 []"}));
}

TEST_F(HostEndToEnd, ChangesCreationRenameAndDeletion) {
    start();
    // Validation and changes with the host's own bags.
    const Ref<IkzSysPropertyBag4> changes = hostBag();
    ASSERT_EQ(changes->SetString(kTagComment, L"rack 4"), S_OK);
    Ref<IkzSysEnumPropertyTag> invalid;
    wchar_t* message = nullptr;
    // S_FALSE with no invalid-tag enumerator means the changes are valid.
    EXPECT_EQ(expert->ValidateItemChanges(L"fake-1", changes.get(), invalid.out(), &message), S_FALSE);
    EXPECT_FALSE(invalid);
    EXPECT_EQ(qvhost::takeText(message), L"The changes are valid.");
    std::int32_t result = -1;
    EXPECT_EQ(expert->ApplyItemChanges(L"fake-1", changes.get(), &result), S_OK);
    EXPECT_EQ(result, 1);
    // A serial number of 5 is rejected. Validation now returns S_OK and lists that tag, and
    // importing the same bag fails with KZSYS_E_VALIDATION_VALUE.
    ASSERT_EQ(changes->SetUInt(kTagSerialNumber, 5), S_OK);
    ASSERT_EQ(expert->ValidateItemChanges(L"fake-1", changes.get(), invalid.out(), nullptr), S_OK);
    EXPECT_EQ(qvhost::readTags(invalid.get()), std::vector<std::uint32_t>{kTagSerialNumber});
    EXPECT_EQ(importExport->ImportItemProperties(L"fake-1", changes.get(), &result, &message),
              KZSYS_E_VALIDATION_VALUE);
    // The expert kept no reference on the host's bag.
    EXPECT_EQ(references(changes.get()), 1u);

    // Creation.
    const Ref<IkzSysPropertyBag4> request = hostBag();
    // An empty request lists the name tag as invalid and gives a reason. Once a name is set,
    // S_FALSE marks the request valid.
    ASSERT_EQ(createDelete->ValidateCreateItem(request.get(), invalid.out(), &message), S_OK);
    EXPECT_EQ(qvhost::readTags(invalid.get()), std::vector<std::uint32_t>{kTagName});
    EXPECT_EQ(qvhost::takeText(message), L"A new item needs a name that is not in use.");
    ASSERT_EQ(request->SetString(kTagName, L"\u00DCberwachung"), S_OK);
    EXPECT_EQ(createDelete->ValidateCreateItem(request.get(), invalid.out(), nullptr), S_FALSE);
    Ref<IkzSysPropertyBag4> created;
    ASSERT_EQ(createDelete->CreateItem(request.get(), &message, created.out()), S_OK);
    EXPECT_EQ(qvhost::takeText(message), L"Created \u00DCberwachung.");
    // The U+00DC character comes back as the two UTF-8 bytes C3 9C.
    EXPECT_EQ(qvhost::readBag(created.get())[0].value, "\"\xC3\x9C" "berwachung\"");
    Ref<IkzSysEnumPropertyTag> exportable;
    // The new item has no exportable tags, so the result is S_FALSE with no enumerator.
    EXPECT_EQ(importExport->EnumExportableTags(L"\u00DCberwachung", exportable.out()), S_FALSE);
    EXPECT_FALSE(exportable);
    ASSERT_EQ(importExport->EnumExportableTags(L"fake-1", exportable.out()), S_OK);
    EXPECT_EQ(qvhost::readTags(exportable.get()),
              (std::vector<std::uint32_t>{kTagSerialNumber, kTagTemperature, kTagSimulated, kTagComment}));

    // Rename.
    std::int32_t changed = -1;
    wchar_t* id = nullptr;
    // Renaming onto an existing name collides. Renaming to the same name reports no change and an
    // empty id, while a real rename returns the new name as the id.
    EXPECT_EQ(expert->RenameItem(L"fake-1", L"fake-2", 0, &changed, &id), KZSYS_E_NAME_COLLISION);
    EXPECT_EQ(expert->RenameItem(L"fake-1", L"fake-1", 0, &changed, &id), S_OK);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(qvhost::takeText(id), L"");
    ASSERT_EQ(expert->RenameItem(L"fake-1", L"rack-\u00E9", 0, &changed, &id), S_OK);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(qvhost::takeText(id), L"rack-\u00E9");
    // A status rejection without a message pointer has no message to give.
    EXPECT_EQ(expert->RenameItem(L"rack-\u00E9", L"", 0, &changed, &id), kNameInvalid);

    // Deletion.
    EXPECT_EQ(createDelete->DeleteItem(L"rack-\u00E9", 1, &result, nullptr), KZSYS_E_INVALID_MODE);
    // Mode 1 was rejected just before; mode 0 deletes the item, sets result to 0 and gives a
    // message.
    result = -1;
    ASSERT_EQ(createDelete->DeleteItem(L"rack-\u00E9", 0, &result, &message), S_OK);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(qvhost::takeText(message), L"Deleted rack-\u00E9.");
    Ref<IkzSysEnumStringList> names;
    ASSERT_EQ(expert->EnumItemNames(names.out()), S_OK);
    // The created item is listed last, after the remaining original items.
    EXPECT_EQ(qvhost::readNames(names.get()), (std::vector<std::wstring>{L"fake-2", kOutsideBmp, L"\u00DCberwachung"}));

    // Every change reached the host.
    const std::vector<notifysink::Delivery> d = sink->deliveries();
    // d[0] is the Initialize announcement. Creation and deletion added one delivery each, while
    // changes, validation and rename sent none.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].kind, 1u);
    EXPECT_EQ(d[1].names, std::vector<std::wstring>{L"\u00DCberwachung"});
    EXPECT_EQ(d[2].kind, 2u);
    EXPECT_EQ(d[2].names, std::vector<std::wstring>{L"rack-\u00E9"});
}

TEST_F(HostEndToEnd, FirmwareAndImport) {
    start();
    Image image;
    wchar_t* text = nullptr;
    // The arguments are echoed back: flag 3 reads as 1, value2 of -1 shows as the unsigned
    // 4294967295, and size is the image's six bytes.
    ASSERT_EQ(firmware->FirmwareOp8(L"fake-2", 3, -4, L"\u00E9", -1, &image, &text), S_OK);
    EXPECT_EQ(qvhost::takeText(text), L"op8 fake-2 flag=1 value=-4 text=\u00E9 value2=4294967295 size=6");
    // Flag 1 gives S_FALSE and flag 0 gives S_OK; the count check afterwards shows the expert
    // released every reference it took on the image.
    EXPECT_EQ(firmware->UpdateFirmwareFromImage(L"fake-2", L"a", 1, L"b", &image), S_FALSE);
    EXPECT_EQ(firmware->UpdateFirmwareFromImage(L"fake-2", L"a", 0, L"b", &image), S_OK);
    EXPECT_EQ(image.count, 1u);
    EXPECT_EQ(firmware->FirmwareOp5(L"fake-2", L"a", 1, L"b"), S_FALSE);
    EXPECT_EQ(firmware->FirmwareOp6(L"fake-2", L"a"), S_OK);
    std::int32_t first = -9;
    std::int32_t second = -9;
    ASSERT_EQ(firmware->FirmwareStatus(L"fake-2", &first, &second, &text), S_OK);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(qvhost::takeText(text), L"No firmware update in progress.");
    // Not implemented by this expert, as by the product's.
    EXPECT_EQ(firmware->FirmwareQuery(L"fake-2", 0, 0, &text), E_NOTIMPL);
    Ref<IkzSysEnumStringList> names;
    std::int32_t result = -1;
    wchar_t* message = nullptr;
    // The temporary bag lives until the end of the full expression, so it outlasts the call. On
    // E_NOTIMPL both out-pointers stay null.
    EXPECT_EQ(importExport->ImportItemList(hostBag().get(), &message, names.out(), &result), E_NOTIMPL);
    EXPECT_FALSE(names);
    EXPECT_EQ(message, nullptr);
}

TEST_F(HostEndToEnd, InitializeTwiceUninitializeAndAgain) {
    start();
    // A second Initialize builds a new fake expert before destroying the old one. The old one
    // still had the sink when destroyed, and the sink received kind 1 for the new items and then
    // kind 2.
    ASSERT_EQ(expert->Initialize(), S_OK);
    EXPECT_EQ(send("live"), "1");
    // The new expert stood before the old one went; the sink stayed set.
    EXPECT_EQ(journal(), (std::vector<std::string>{"construct 1", "construct 2", "destroy 1 sink=yes"}));
    ASSERT_EQ(sink->deliveryCount(), 3u);
    EXPECT_EQ(sink->deliveries()[1].kind, 1u);
    EXPECT_EQ(sink->deliveries()[2].kind, 2u);

    // Uninitialize detaches the sink before destroying the expert (sink=no), so nothing more is
    // delivered and the adapter's sink reference is dropped. A later start sets the sink again.
    ASSERT_EQ(expert->Uninitialize(), S_OK);
    EXPECT_EQ(journal().back(), "destroy 2 sink=no");
    EXPECT_EQ(sink->deliveryCount(), 3u);
    EXPECT_EQ(sink->references(), 1u);
    EXPECT_EQ(send("live"), "0");
    Ref<IkzSysEnumStringList> names;
    EXPECT_EQ(expert->EnumItemNames(names.out()), E_UNEXPECTED);

    start();
    ASSERT_EQ(expert->EnumItemNames(names.out()), S_OK);
    EXPECT_EQ(qvhost::readNames(names.get()).size(), 3u);
}

TEST_F(HostEndToEnd, FailedInitialize) {
    // No expert yet: nothing translates the status.
    send("fail-construct status:-52006");
    EXPECT_EQ(expert->Initialize(), E_FAIL);
    send("fail-construct bad_alloc");
    EXPECT_EQ(expert->Initialize(), E_OUTOFMEMORY);
    start();
    // The running expert translates its successor's failure and stays.
    send("fail-construct status:-52006");
    EXPECT_EQ(expert->Initialize(), KZSYS_E_ITEM_NOT_EXIST);
    send("fail-construct hresult:0x80040376");
    EXPECT_EQ(expert->Initialize(), KZSYS_E_INVALID_MODE);
    EXPECT_EQ(send("live"), "1");
    Ref<IkzSysPropertyBag4> bag;
    EXPECT_EQ(expert->GetItem(L"fake-1", bag.out()), S_OK);
    // Each failed construction has no matching destroy entry, so the running expert "construct 1"
    // was never replaced.
    EXPECT_EQ(journal(), (std::vector<std::string>{"construct failed", "construct failed", "construct 1",
                                                   "construct failed", "construct failed", "getItem fake-1"}));
}

TEST_F(HostEndToEnd, FinalReleaseSilencesTheSinkBeforeTheExpertStops) {
    start();
    // Two references: the fixture's and the one the adapter took in SetNotificationSink.
    EXPECT_EQ(sink->references(), 2u);
    // The host lets go without Uninitialize.
    plugPlay.reset();
    diagnostic.reset();
    createDelete.reset();
    firmware.reset();
    importExport.reset();
    EXPECT_EQ(expert.detach()->Release(), 0u);
    // The final Release destroys the expert with the sink already detached (sink=no). No removal
    // notice is sent, and the adapter's sink reference is gone.
    EXPECT_EQ(journal(), (std::vector<std::string>{"construct 1", "destroy 1 sink=no"}));
    EXPECT_EQ(sink->deliveryCount(), 1u);
    EXPECT_EQ(sink->references(), 1u);
}

}  // namespace
