// Shared fixtures of the device-configuration tests: temporary files, a
// fake device source, a recording attribute provider and observer, payload
// readers, and a probe that tries the whole-file lock from another process.
#ifndef QVJSONCONFIG_TESTS_TESTSUPPORT_H
#define QVJSONCONFIG_TESTS_TESTSUPPORT_H

#include <cjson/cJSON.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qverr/exception.h>
#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationData.h>
#include <qvjsonconfig/DeviceIterator.h>
#include <qvjsonlh/CppJson.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/LockProbe.h>
#include <qvtestsupport/ScratchDir.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qvjsonconfig {
namespace test {

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the test.
class TempDir : public qvtestsupport::ScratchDir {
  public:
    TempDir() : ScratchDir("qvjsonconfig") {}
};

using qvtestsupport::readFile;
using qvtestsupport::writeFile;

// cJSON's formatted print of a JSON text, as the configuration writes it.
inline std::string canonical(const std::string& json) {
    qvjsonlh::CppJson tree(json);
    return qvjsonlh::printFormatted(tree.get());
}

// ---- fake devices ----------------------------------------------------------

struct FakeDevice {
    std::string token;
    std::string serialNumber;
    std::string interfacePath;
    std::map<std::string, std::uint32_t> busValues;
};

class FakeIterator final : public DeviceIteratorInterface {
  public:
    explicit FakeIterator(std::vector<FakeDevice> devices, int* liveCount = nullptr)
        : devices_(std::move(devices)), liveCount_(liveCount) {
        if (liveCount_ != nullptr) ++*liveCount_;
    }
    ~FakeIterator() override {
        if (liveCount_ != nullptr) --*liveCount_;
    }

    void busProperty(const char*, std::string&) const override {
        throw std::runtime_error("no bus property");
    }
    void busProperty(const char* name, std::uint32_t& value) const override {
        const auto found = current().busValues.find(name);
        if (found == current().busValues.end()) throw std::runtime_error("no bus property");
        value = found->second;
    }
    void deviceProperty(const char* name, std::string& value) const override {
        if (std::string(name) != "serialNumber") throw std::runtime_error("no device property");
        value = current().serialNumber;
    }
    void deviceProperty(const char*, std::uint32_t&) const override {
        throw std::runtime_error("no device property");
    }
    std::string interfacePath() const override { return current().interfacePath; }
    std::string token() const override { return current().token; }
    std::string deviceName() const override { return "qv" + std::to_string(position_); }
    DeviceIteratorInterface& next() override {
        ++position_;
        return *this;
    }
    bool atEnd() const override { return position_ >= devices_.size(); }

  private:
    const FakeDevice& current() const {
        if (atEnd()) throw std::logic_error("iterator at its end");
        return devices_[position_];
    }

    std::vector<FakeDevice> devices_;
    std::size_t position_ = 0;
    int* liveCount_;
};

class FakeFactory final : public DeviceIteratorFactoryInterface {
  public:
    explicit FakeFactory(std::vector<FakeDevice> devices) : devices_(std::move(devices)) {}
    DeviceIteratorInterface* createIterator() const override {
        ++created;
        return new FakeIterator(devices_, &live);
    }

    mutable int created = 0;
    mutable int live = 0;

  private:
    std::vector<FakeDevice> devices_;
};

// ---- attribute provider and observer ----------------------------------------

// A small provider in the manner of the product's: the serial number is
// refreshed for a present device and defaulted for an absent one,
// "simulated" defaults to false, and the runtime attributes say whether the
// device is present and where it is.
class FakeProvider final : public AttributeProviderInterface {
  public:
    struct Call {
        bool withDevice;
        std::string storedBefore;   // printed stored attributes on entry
        bool previousEntryVisible;  // the data still held an entry of the token
        std::string previousStored;  // its printed stored attributes
    };

    void provide(const DeviceIteratorInterface* device, const ConfigurationData& data, cJSON* stored,
                 cJSON* runtime) override {
        Call call{device != nullptr, qvjsonlh::printFormatted(stored), false, {}};
        if (device != nullptr) {
            const DeviceEntry* previous = data.findEntry(device->token());
            call.previousEntryVisible = previous != nullptr;
            if (previous != nullptr) {
                call.previousStored = qvjsonlh::printFormatted(previous->attributes(kStoredAttributes));
            }
        }
        calls.push_back(call);
        if (failWith) failWith();

        if (device != nullptr) {
            std::string serial;
            device->deviceProperty("serialNumber", serial);
            setString(stored, "serial_number", serial);
        } else if (cJSON_GetObjectItem(stored, "serial_number") == nullptr) {
            setString(stored, "serial_number", "");
        }
        if (cJSON_GetObjectItem(stored, "simulated") == nullptr) {
            qvjsonlh::addMember(stored, "simulated", qvjsonlh::createBool(false));
        }
        const cJSON* simulated = cJSON_GetObjectItem(stored, "simulated");
        const bool present = device != nullptr || cJSON_IsTrue(simulated);
        qvjsonlh::addMember(runtime, "is_present", qvjsonlh::createBool(present));
        qvjsonlh::addMember(runtime, "interface_path",
                            qvjsonlh::createString(device != nullptr ? device->interfacePath() : ""));
    }

    static void setString(cJSON* object, const char* name, const std::string& value) {
        if (cJSON_GetObjectItem(object, name) != nullptr) {
            qvjsonlh::replaceStringMember(object, name, value);
        } else {
            qvjsonlh::addMember(object, name, qvjsonlh::createString(value));
        }
    }

    std::vector<Call> calls;
    std::function<void()> failWith;
};

class RecordingObserver final : public UpdateableInterface {
  public:
    void update(const ConfigurationData& data) override {
        updates.push_back(qvjsonlh::printFormatted(data.document()));
    }
    std::vector<std::string> updates;
};

// ---- payloads ------------------------------------------------------------------

// The parsed payload of a caught exception.
class Payload {
  public:
    explicit Payload(const qverr::ExceptionBase& error) : code_(error.code()), text_(error.what()) {
        tree_.reset(cJSON_Parse(text_.c_str()));
    }

    std::int32_t code() const { return code_; }
    const std::string& text() const { return text_; }
    bool parsed() const { return tree_.get() != nullptr; }

    std::string string(const char* name) const {
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(tree_.get(), name);
        return cJSON_IsString(member) ? member->valuestring : std::string("<missing>");
    }
    int line() const {
        const cJSON* member = cJSON_GetObjectItemCaseSensitive(tree_.get(), "line");
        return cJSON_IsNumber(member) ? member->valueint : -1;
    }
    const cJSON* member(const char* name) const {
        return cJSON_GetObjectItemCaseSensitive(tree_.get(), name);
    }

    // "ordered_data" elements, each printed unformatted.
    std::vector<std::string> orderedData() const {
        std::vector<std::string> elements;
        const cJSON* info = member("translator_info");
        const cJSON* data = cJSON_GetObjectItemCaseSensitive(info, "ordered_data");
        const cJSON* element = nullptr;
        cJSON_ArrayForEach(element, data) {
            char* printed = cJSON_PrintUnformatted(element);
            elements.emplace_back(printed);
            cJSON_free(printed);
        }
        return elements;
    }

    // "internal_error"."code", or -1 when there is none.
    int errorNumber() const {
        const cJSON* code = cJSON_GetObjectItemCaseSensitive(member("internal_error"), "code");
        return cJSON_IsNumber(code) ? code->valueint : -1;
    }

  private:
    std::int32_t code_;
    std::string text_;
    qvjsonlh::CppJson tree_;
};

inline std::string commentElement(const std::string& text) {
    return R"({"type":"comment","comment":")" + text + "\"}";
}

inline std::string pathUsage(const std::string& path) {
    return R"({"type":"usage","usage":"kUsageTypeFilePath","value":")" + path + R"(","value_type":"string"})";
}

inline std::string tokenUsage(const std::string& token) {
    return R"({"type":"usage","usage":"kUsageTypeToken","value":")" + token + R"(","value_type":"string"})";
}

// Runs `body` and returns the payload of the qverr::Exception it throws;
// fails the test when it throws nothing or something else.
template <typename Body>
Payload expectQverr(Body&& body) {
    try {
        body();
    } catch (const qverr::Exception& error) {
        return Payload(error);
    }
    ADD_FAILURE() << "no qverr::Exception was thrown";
    return Payload(qverr::Exception());
}

// Sets a soft file-size limit for the scope and ignores the signal that
// writing past it raises, so that the write fails with EFBIG instead.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// ---- other processes ----------------------------------------------------------

using qvtestsupport::otherProcessCanLock;

}  // namespace test
}  // namespace qvjsonconfig

#endif
