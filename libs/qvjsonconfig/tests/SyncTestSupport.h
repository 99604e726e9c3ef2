// Fixtures of the device-iterator, synchronized-configuration and
// directory-poller tests: a fake driver tree under a temporary root, an
// in-memory device source whose devices can change while a consumer runs,
// a consumer thread that collects reported changes, a capture of debug
// lines, and edits of a configuration file by hand.
#ifndef QVJSONCONFIG_TESTS_SYNCTESTSUPPORT_H
#define QVJSONCONFIG_TESTS_SYNCTESTSUPPORT_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <qvjsonconfig/SynchronizedConfiguration.h>
#include <qvsdbg/qvsdbg.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

namespace qvjsonconfig {
namespace test {

// Long enough for a loaded machine; only reached when something is wrong.
constexpr std::chrono::seconds kPatience(30);

// ---- fake driver tree ------------------------------------------------------------

inline std::string littleEndian(std::uint64_t value, std::size_t bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The identity and properties of one fake PCI device.
struct FakePci {
    std::uint32_t vendor = 0x7F3A;
    std::uint32_t device = 0x3D91;
    std::uint32_t subsystemVendor = 0x7F3A;
    std::uint32_t subsystem = 0x4E04;
    std::uint32_t revision = 0x01;
    std::string slotPath = "S";
    std::uint32_t bus = 4, deviceNumber = 0, function = 0;
    std::uint32_t linkWidth = 4, maxLinkWidth = 8;
    std::string serialNumber = "0321A0B1";
};

// A driver tree as the driver publishes it: one directory per device with
// its interfaces, bus properties and device properties. Numbers are
// little-endian, texts carry one terminating NUL.
class FakeDriverTree {
  public:
    static constexpr const char kType[] = "drover_qv4711k";

    using Pci = FakePci;

    FakeDriverTree() : root_(dir_.path() + "/driver/") { std::filesystem::create_directories(root_); }

    const std::string& root() const { return root_; }

    // Adds a device with one interface of the product's type and the
    // properties a configuration reads.
    void addDevice(const std::string& name, const Pci& pci = Pci()) {
        const std::string interface = root_ + name + "/deviceInterfaces/" + kType + "\\0";
        std::filesystem::create_directories(interface);
        writeFile(interface + "/interfacePath", "/dev/qv/" + name + "\\" + kType + "\\0");
        setBusValue(name, "pciVendorID", pci.vendor);
        setBusValue(name, "pciDeviceID", pci.device);
        setBusValue(name, "pciSubsystemVendorID", pci.subsystemVendor);
        setBusValue(name, "pciSubsystemID", pci.subsystem);
        setBusValue(name, "pciRevision", pci.revision, 1);
        setBusText(name, "pciSlotPath", pci.slotPath);
        setBusValue(name, "pciBusNumber", pci.bus);
        setBusValue(name, "pciDeviceNumber", pci.deviceNumber);
        setBusValue(name, "pciFunctionNumber", pci.function);
        setBusValue(name, "pcieLinkWidth", pci.linkWidth);
        setBusValue(name, "pcieMaxLinkWidth", pci.maxLinkWidth);
        setDeviceText(name, "serialNumber", pci.serialNumber);
    }

    void removeDevice(const std::string& name) { std::filesystem::remove_all(root_ + name); }

    void setBusValue(const std::string& device, const char* property, std::uint64_t value, std::size_t bytes = 4) {
        setBusBytes(device, property, littleEndian(value, bytes));
    }
    void setBusText(const std::string& device, const char* property, const std::string& text) {
        setBusBytes(device, property, text + std::string(1, '\0'));
    }
    void setBusBytes(const std::string& device, const char* property, const std::string& bytes) {
        write(device + "/busProperties/" + property, bytes);
    }
    void setDeviceText(const std::string& device, const char* property, const std::string& text) {
        write(device + "/deviceProperties/" + property, text + std::string(1, '\0'));
    }
    void setDeviceBytes(const std::string& device, const char* property, const std::string& bytes) {
        write(device + "/deviceProperties/" + property, bytes);
    }
    void removeBusProperty(const std::string& device, const char* property) {
        std::filesystem::remove(root_ + device + "/busProperties/" + property);
    }

  private:
    void write(const std::string& relative, const std::string& bytes) {
        const std::string path = root_ + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeFile(path, bytes);
    }

    TempDir dir_;
    std::string root_;
};

// ---- in-memory devices --------------------------------------------------------------

// A device source whose present devices the test changes while another
// thread creates iterators; counts the iterators it made.
class MutableFactory final : public DeviceIteratorFactoryInterface {
  public:
    explicit MutableFactory(std::vector<FakeDevice> devices = {}) : devices_(std::move(devices)) {}

    DeviceIteratorInterface* createIterator() const override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++created_;
        changed_.notify_all();
        return new FakeIterator(devices_);
    }

    void setDevices(std::vector<FakeDevice> devices) {
        std::lock_guard<std::mutex> lock(mutex_);
        devices_ = std::move(devices);
    }

    int created() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return created_;
    }

    // Waits until at least `count` iterators were made.
    bool waitForCreated(int count) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return created_ >= count; });
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable int created_ = 0;
    std::vector<FakeDevice> devices_;
};

// ---- consumer ---------------------------------------------------------------------------

// Runs waitForChange in a thread of its own and queues what it reports.
// Going out of scope stops the configuration.
class ChangeCollector {
  public:
    explicit ChangeCollector(SynchronizedConfigurationInterface& config)
        : config_(config), thread_([this, &config] {
              ChangeMap changes;
              while (config.waitForChange(changes)) {
                  std::lock_guard<std::mutex> lock(mutex_);
                  reports_.push_back(changes);
                  changed_.notify_all();
              }
              std::lock_guard<std::mutex> lock(mutex_);
              finished_ = true;
              changed_.notify_all();
          }) {}
    ~ChangeCollector() {
        config_.stop();
        if (thread_.joinable()) thread_.join();
    }
    ChangeCollector(const ChangeCollector&) = delete;
    ChangeCollector& operator=(const ChangeCollector&) = delete;

    // The next report, or none when none came within the patience.
    std::optional<ChangeMap> next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, kPatience, [&] { return !reports_.empty() || finished_; })) return std::nullopt;
        if (reports_.empty()) return std::nullopt;
        ChangeMap front = std::move(reports_.front());
        reports_.pop_front();
        return front;
    }

    std::size_t pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_.size();
    }

    // Whether waitForChange returned false within the patience.
    bool waitFinished() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return finished_; });
    }

    bool finished() {
        std::lock_guard<std::mutex> lock(mutex_);
        return finished_;
    }

    void join() { thread_.join(); }

  private:
    SynchronizedConfigurationInterface& config_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ChangeMap> reports_;
    bool finished_ = false;
    std::thread thread_;
};

// ---- debug lines --------------------------------------------------------------------------

// Collects the debug lines printed while it lives (and still prints them).
// Install before the threads that print start, remove after they ended.
class LogCapture {
  public:
    LogCapture() {
        std::lock_guard<std::mutex> lock(state().mutex);
        state().lines.clear();
        previous_ = qvsdbg_settings()->output;
        qvsdbg_settings()->output = &LogCapture::output;
    }
    ~LogCapture() { qvsdbg_settings()->output = previous_; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(state().mutex);
        return state().lines;
    }

    std::size_t count(const std::string& part) const {
        std::size_t n = 0;
        for (const std::string& line : lines()) n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    // Waits until `count` lines hold `part`.
    bool waitFor(const std::string& part, std::size_t count = 1,
                 std::chrono::milliseconds patience = kPatience) const {
        std::unique_lock<std::mutex> lock(state().mutex);
        return state().changed.wait_for(lock, patience, [&] {
            std::size_t n = 0;
            for (const std::string& line : state().lines) n += line.find(part) != std::string::npos ? 1 : 0;
            return n >= count;
        });
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::string> lines;
    };
    static State& state() {
        static State shared;
        return shared;
    }
    static void output(const char* line) {
        std::fputs(line, stderr);
        std::lock_guard<std::mutex> lock(state().mutex);
        state().lines.emplace_back(line);
        state().changed.notify_all();
    }

    qvsdbg_OutputHook previous_;
};

// ---- edits by hand ------------------------------------------------------------------------------

// Rewrites a file in place under its whole-file lock, as a careful editor
// does, so that no reader sees it half written.
inline void editByHand(const std::string& path, const std::string& content) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::pwrite(fd, content.data(), content.size(), 0), static_cast<ssize_t>(content.size()));
    ::close(fd);
}

}  // namespace test
}  // namespace qvjsonconfig

#endif
