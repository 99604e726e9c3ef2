// FakeExpert: a small expert with three items held in memory, for driving the
// adapter and the stand-in host without hardware or configuration files.
//
// Items carry a name (kTagName, text), a serial number (kTagSerialNumber),
// a temperature (kTagTemperature, updated "slowly"), a simulated flag
// (kTagSimulated) and a comment (kTagComment, the one property a host may
// change). New items are created from a request bag holding a name.
//
// The expert announces its life through the notification handler it was
// given: its items as added (kind 1) when it is built, as removed (kind 2)
// when it is destroyed. Whether a sink was still set when it was destroyed is
// written to the journal, so the order of the adapter's shutdown steps can be
// checked from outside.
//
// Process-wide controls make the next construction, or the next operation,
// throw a chosen exception; every construction, destruction and operation is
// written to a journal. The controls and the journal are shared by all fake
// experts of the process.
#ifndef VUDEVICPP_TESTS_FAKEEXPERT_H
#define VUDEVICPP_TESTS_FAKEEXPERT_H

#include <vudevicpp/expert.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vudevicpp {

// An exception to throw.
struct FakeFault {
    enum class Kind {
        kNone,
        kStatus,       // qverr::Exception with code
        kHResult,      // HResultException with code
        kBadAlloc,     // std::bad_alloc
        kInt,          // code thrown as an int
        kStdException, // std::runtime_error
        kOther,        // an object of no standard type
    };
    Kind kind = Kind::kNone;
    std::int32_t code = 0;

    // Text forms: "status:<code>", "hresult:<code>", "int:<code>",
    // "bad_alloc", "std", "other"; codes in decimal or 0x hex (a hex code
    // above 0x7FFFFFFF stands for the negative value of the same bits).
    // False for anything else.
    static bool parse(const std::string& text, FakeFault& fault);
    // Throws the fault; returns for kNone.
    void raise() const;
};

class FakeExpert : public Expert {
  public:
    static constexpr std::uint32_t kTagName = 0x1000;          // text
    static constexpr std::uint32_t kTagSerialNumber = 0x1001;  // unsigned
    static constexpr std::uint32_t kTagTemperature = 0x1002;   // double, slowly updated
    static constexpr std::uint32_t kTagSimulated = 0x1003;     // bool
    static constexpr std::uint32_t kTagComment = 0x1004;       // text, writable

    static constexpr GUID kGuid = {0x6A1F3C20, 0x4B7D, 0x4E21, {0x9C, 0x55, 0x21, 0x0B, 0xE4, 0x7A, 0x13, 0xD8}};

    // Items: "fake-1", "fake-2" and one whose name lies outside the Basic
    // Multilingual Plane ("fake-" U+1D11E). Throws the construction fault
    // when one is set (it is then cleared).
    explicit FakeExpert(NotificationHandler* sink);
    ~FakeExpert() override;
    FakeExpert(const FakeExpert&) = delete;
    FakeExpert& operator=(const FakeExpert&) = delete;

    // --- process-wide controls ----------------------------------------------
    static void failNextConstruction(const FakeFault& fault);
    // The next operation of any fake expert throws the fault (once).
    static void armFault(const FakeFault& fault);
    // Clears the journal and both faults; experts count from 1 again.
    static void resetControls();
    static std::vector<std::string> journal();
    // Number of fake experts alive in the process.
    static int liveExperts();

    // --- Expert -------------------------------------------------------------
    void getGuid(GUID* guid) override;
    std::string getName() override;            // "qv-fake"
    std::string getVersion() override;         // "1.0"
    std::string getSecondaryName() override;   // "qv-fake-secondary"
    void getItemNames(TextList& names) override;
    void getAllItemBags(PropertyBagList& bags) override;
    PropertyBagHandle getItem(const std::string& name) override;
    // With allowAsync, asking for the temperature reports the item changed
    // and throws RefreshPendingException.
    PropertyBagHandle getItemProperties(const std::string& name, const PropertyTagList& tags,
                                        bool allowAsync) override;
    void setLocale(std::uint32_t localeId) override;
    // An empty new name is a status error (kErrorEmptyString), a name in use
    // NameCollisionException; the same name changes nothing.
    void renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                    std::string& newId) override;
    // Every tag but kTagComment is invalid.
    void validateItemChanges(const std::string& name, const PropertyBagHandle& changes,
                             PropertyTagSet& invalidTags, std::string& message) override;
    // result: whether the comment changed; invalid changes throw
    // ValidationValueException.
    void applyItemChanges(const std::string& name, const PropertyBagHandle& changes, bool& result,
                          std::string& message) override;
    // Modes 0 and 1 (1 also resets dependents: result true).
    void resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    // Only mode 0; another mode appends a note to the message and throws
    // InvalidModeException.
    void selfTestItem(const std::string& name, std::int32_t mode, std::string& message) override;
    void selfCalibrateItem(const std::string& name, std::string& message) override;
    // Echoes its arguments and the image size.
    std::string firmwareOp8(const std::string& name, bool flag, std::int32_t value, const std::string& text,
                            std::uint32_t value2, const BinaryImageHandle& image) override;
    // result = flag.
    void updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                 const std::string& text2, const BinaryImageHandle& image, bool& result) override;
    void firmwareOp5(const std::string& name, const std::string& text, bool flag, const std::string& text2,
                     bool& result) override;
    void firmwareOp6(const std::string& name, const std::string& text) override;
    // Sets first to 1 and leaves second as it came.
    void getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                           std::string& message) override;
    // The request needs a name (kTagName) that is not in use.
    void validateCreateItem(const PropertyBagHandle& request, PropertyTagSet& invalidTags,
                            std::string& message) override;
    PropertyBagHandle createItem(const PropertyBagHandle& request, std::string& message) override;
    // Mode 0 only.
    void deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    // The item's tags except its name.
    void getExportableTags(const std::string& name, PropertyTagSet& tags) override;
    // Not implemented, like the product's expert.
    void importItemList(const PropertyBagHandle& request, std::string& message, TextList& names,
                        std::int32_t& result) override;
    // Status codes: -52006 0x80040375, -52002 E_NOTIMPL, -52000 E_OUTOFMEMORY,
    // the name errors 0x8004037A, kErrorAliasCollision 0x8004037B, anything
    // else (0 included: an exception is never a success) E_FAIL. The message
    // follows the locale (1033 English, 1036 French, 1031 German, 1041
    // Japanese, others English).
    HRESULT translateError(std::string* message) override;
    std::string firmwareQuery(const std::string& name, bool flag, std::int32_t value) override;

  private:
    // Journals the operation and throws an armed fault.
    void enter(const std::string& operation) const;
    // The item's bag; ItemNotExistException for an unknown name. Call with
    // mutex_ held.
    const PropertyBagHandle& find(const std::string& name) const;
    static PropertyBagHandle newItemBag(const std::string& name, std::uint32_t serial);
    TextList namesLocked() const;

    NotificationHandler* const sink_;
    const int serial_;
    mutable std::mutex mutex_;
    std::map<std::string, PropertyBagHandle> items_;
    std::uint32_t locale_ = 0;
    std::uint32_t nextSerial_ = 1001;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_TESTS_FAKEEXPERT_H
