// The in-memory FPGA-I/O expert behind the stand-in library (see
// otherexpert/otherexpert.h for what it offers).
#ifndef OTHEREXPERT_FPGAEXPERT_H
#define OTHEREXPERT_FPGAEXPERT_H

#include <vudevicpp/expert.h>
#include <vudevicpp/notificationhandler.h>
#include <vudevicpp/propertybaghandle.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace otherexpert {

// Tags of the items.
constexpr std::uint32_t kTagAlias = 0x101F000;
constexpr std::uint32_t kTagProductId = 0x1005000;
constexpr std::uint32_t kTagPresent = 0x1024000;

// What the library has done; read through qvOtherExpertCounters.
struct Counters {
    std::atomic<std::int32_t> adaptersAlive{0};
    std::atomic<std::int32_t> expertsAlive{0};
    std::atomic<std::int32_t> initializeCalls{0};
    std::atomic<std::int32_t> uninitializeCalls{0};
};
Counters& counters();

class FpgaExpert : public vudevicpp::Expert {
  public:
    // Starts the notification thread.
    explicit FpgaExpert(vudevicpp::NotificationHandler* sink);
    // Stops the notification thread; notifications not yet sent are dropped.
    ~FpgaExpert() override;
    FpgaExpert(const FpgaExpert&) = delete;
    FpgaExpert& operator=(const FpgaExpert&) = delete;

    void getGuid(GUID* guid) override;
    std::string getName() override;
    std::string getVersion() override;
    std::string getSecondaryName() override;
    void getItemNames(vudevicpp::TextList& names) override;
    void getAllItemBags(vudevicpp::PropertyBagList& bags) override;
    vudevicpp::PropertyBagHandle getItem(const std::string& name) override;
    vudevicpp::PropertyBagHandle getItemProperties(const std::string& name, const vudevicpp::PropertyTagList& tags,
                                                   bool allowAsync) override;
    void setLocale(std::uint32_t localeId) override;
    // Sets the alias; reports the item changed.
    void renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                    std::string& newId) override;
    void validateItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes,
                             vudevicpp::PropertyTagSet& invalidTags, std::string& message) override;
    void applyItemChanges(const std::string& name, const vudevicpp::PropertyBagHandle& changes, bool& result,
                          std::string& message) override;
    void resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void selfTestItem(const std::string& name, std::int32_t mode, std::string& message) override;
    void selfCalibrateItem(const std::string& name, std::string& message) override;
    std::string firmwareOp8(const std::string& name, bool flag, std::int32_t value, const std::string& text,
                            std::uint32_t value2, const vudevicpp::BinaryImageHandle& image) override;
    void updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                 const std::string& text2, const vudevicpp::BinaryImageHandle& image,
                                 bool& result) override;
    void firmwareOp5(const std::string& name, const std::string& text, bool flag, const std::string& text2,
                     bool& result) override;
    void firmwareOp6(const std::string& name, const std::string& text) override;
    void getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                           std::string& message) override;
    void validateCreateItem(const vudevicpp::PropertyBagHandle& request, vudevicpp::PropertyTagSet& invalidTags,
                            std::string& message) override;
    vudevicpp::PropertyBagHandle createItem(const vudevicpp::PropertyBagHandle& request,
                                            std::string& message) override;
    // Mode 0 only; reports the item removed.
    void deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) override;
    void getExportableTags(const std::string& name, vudevicpp::PropertyTagSet& tags) override;
    void importItemList(const vudevicpp::PropertyBagHandle& request, std::string& message,
                        vudevicpp::TextList& names, std::int32_t& result) override;
    // Only HRESULT exceptions are thrown here: passes them on.
    HRESULT translateError(std::string* message) override;
    std::string firmwareQuery(const std::string& name, bool flag, std::int32_t value) override;

    // Every expert alive in the process, for the test exports.
    template <class Action>
    static std::int32_t forEachLive(Action action);

    // Queues one notification for the notification thread.
    void post(std::uint32_t kind, const std::string& name);
    void post(std::uint32_t kind, vudevicpp::NameList names);
    // Waits until everything queued so far has been delivered.
    void waitIdle();

  protected:
    // The name the expert reports.
    virtual const char* expertName() const;

  private:
    void run();
    // The item's bag; ItemNotExistException for an unknown name. Call with
    // itemsMutex_ held.
    const vudevicpp::PropertyBagHandle& find(const std::string& name) const;

    vudevicpp::NotificationHandler* const sink_;

    std::mutex itemsMutex_;
    std::map<std::string, vudevicpp::PropertyBagHandle> items_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::pair<std::uint32_t, vudevicpp::NameList>> queue_;
    bool stopping_ = false;
    bool delivering_ = false;
    std::thread thread_;

    static std::mutex liveMutex_;
    static std::set<FpgaExpert*> live_;
};

template <class Action>
std::int32_t FpgaExpert::forEachLive(Action action) {
    std::lock_guard<std::mutex> lock(liveMutex_);
    for (FpgaExpert* expert : live_) action(*expert);
    return static_cast<std::int32_t>(live_.size());
}

// The same expert under another name, for a registry file naming another
// factory.
class AlternateFpgaExpert : public FpgaExpert {
  public:
    using FpgaExpert::FpgaExpert;

  protected:
    const char* expertName() const override;
};

// An expert that cannot be built: Initialize fails.
class UnbuildableExpert : public FpgaExpert {
  public:
    explicit UnbuildableExpert(vudevicpp::NotificationHandler* sink);
};

}  // namespace otherexpert

#endif  // OTHEREXPERT_FPGAEXPERT_H
