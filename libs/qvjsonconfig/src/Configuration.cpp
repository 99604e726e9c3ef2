#include <qvjsonconfig/Configuration.h>
#include <qvjsonconfig/ConfigurationHelper.h>
#include <qvjsonlh/cJSONUtils.h>
#include <qvjsonconfig/jsonAccess.h>
#include <qvsdbg/qvsdbg.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

#include "raise.h"

namespace qvjsonconfig {

namespace {

constexpr std::int32_t kFatalLevel = 0x4000;
const qvsdbg_CallSite kFatalSite = {detail::kConfigurationSource, 59, "\n"};

constexpr std::int32_t kObjectNameCollision = -52013;
const qverr::SourceLocation kRepeatedName = {detail::kConfigurationSource, __LINE__, detail::kComponent,
                                             "qvapalerr_objectNameCollision"};

// " (line L, column C)" of `offset` in `text`, both counted from 1; columns
// count characters, not the bytes of their UTF-8 encoding.
std::string position(const std::string& text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// The devices of a source that has none present.
class NoDevices final : public DeviceIteratorInterface {
  public:
    void busProperty(const char*, std::string&) const override { throw noDevice(); }
    void busProperty(const char*, std::uint32_t&) const override { throw noDevice(); }
    void deviceProperty(const char*, std::string&) const override { throw noDevice(); }
    void deviceProperty(const char*, std::uint32_t&) const override { throw noDevice(); }
    std::string interfacePath() const override { throw noDevice(); }
    std::string token() const override { throw noDevice(); }
    std::string deviceName() const override { throw noDevice(); }
    DeviceIteratorInterface& next() override { return *this; }
    bool atEnd() const override { return true; }

  private:
    static std::logic_error noDevice() { return std::logic_error("device iterator is at its end"); }
};

}  // namespace

std::string failurePlace(const std::string& path, const std::string& syntaxPlace, const std::string& entry,
                         const std::exception& error) {
    std::string place = path + syntaxPlace;
    if (!entry.empty()) place += ", device \"" + entry + "\"";
    const auto* memberError = dynamic_cast<const qvjsonlh::MemberError*>(&error);
    if (memberError != nullptr && memberError->member()[0] != '\0')
        place += std::string(", member \"") + memberError->member() + "\"";
    return place;
}

Configuration::Configuration(LockableFile& file, DeviceIteratorInterface& devices,
                             AttributeProviderInterface& provider, UpdateableInterface* observer)
    : file_(file), observer_(observer) {
    open(devices, provider);
}

Configuration::Configuration(LockableFile& file, const DeviceIteratorFactoryInterface* factory,
                             AttributeProviderInterface& provider, UpdateableInterface* observer)
    : file_(file), observer_(observer) {
    // The search for devices runs before the file is locked, so that the
    // lock is held no longer than the load needs.
    std::unique_ptr<DeviceIteratorInterface> devices;
    NoDevices none;
    if (factory != nullptr) {
        devices.reset(factory->createIterator());
        if (!devices) throw std::runtime_error("device iterator factory returned no iterator");
    }
    open(devices ? *devices : none, provider);
}

Configuration::~Configuration() {
    lastWritten_.reset(nullptr);
    file_.unlock();
}

void Configuration::open(DeviceIteratorInterface& devices, AttributeProviderInterface& provider) {
    file_.lock();
    try {
        load(devices, provider);
    } catch (...) {
        lastWritten_.reset(nullptr);
        file_.unlock();
        throw;
    }
}

void Configuration::load(DeviceIteratorInterface& devices, AttributeProviderInterface& provider) {
    // For the debug line of a failure: where the text stops being JSON, and
    // the device entry being loaded.
    std::string syntaxPlace;
    std::string entry;
    try {
        std::string text;
        file_.read(text);
        // An empty file has no document yet: the default one is loaded and
        // written. Otherwise the parsed document is also what was last
        // written; the entries are built from it, and it stays the tree of
        // the text (a member may give way to an exact copy of itself).
        qvjsonlh::CppJson fresh;
        cJSON* document;
        if (text.empty()) {
            fresh.reset(defaultDocument());
            document = fresh.get();
        } else {
            // Bytes after the document are the tail of an older, longer
            // content, not something to ignore.
            std::size_t errorOffset = 0;
            try {
                lastWritten_.reset(qvjsonlh::parseDocumentOrThrow(text, &errorOffset));
            } catch (const qverr::ExceptionBase&) {
                syntaxPlace = position(text, errorOffset);
                throw;
            }
            document = lastWritten_.get();
            checkVersion(document);
        }
        // Its room serves the first print.
        buffer_.swap(text);
        loadEntries(document, devices, provider, entry);
        // Repeated device tokens were refused while the entries were added;
        // any other repeated name is refused here, before anything is
        // written.
        if (const cJSON* repeated =
                findRepeatedMemberName(document, findMemberNoCase(document, kDevicesKey), true)) {
            detail::throwWithToken(kObjectNameCollision, kRepeatedName, repeated->string);
        }
        save();
    } catch (const std::exception& error) {
        try {
            const std::string place = failurePlace(file_.path(), syntaxPlace, entry, error);
            qvsdbg_printMessage(kFatalLevel, &kFatalSite, "Fatal configuration error! %s: %s", place.c_str(),
                                error.what());
        } catch (const std::bad_alloc&) {
            qvsdbg_printMessage(kFatalLevel, &kFatalSite, "Fatal configuration error! %s", error.what());
        }
        throw;
    }
}

void Configuration::loadEntries(cJSON* document, DeviceIteratorInterface& devices,
                                AttributeProviderInterface& provider, std::string& entry) {
    cJSON* fileDevices = qvjsonlh::getMember(document, kDevicesKey);
    qvjsonlh::requireObject(fileDevices);

    // The aliases taken, kept current while the entries are added, for the
    // alias factories of the providers.
    AliasIndex aliases(data_);
    struct Detach {
        ConfigurationData& data;
        ~Detach() { data.aliasIndex_ = nullptr; }
    } detach{data_};
    data_.aliasIndex_ = &aliases;

    // Devices known from the file, in the file's order.
    for (const cJSON* member = fileDevices->child; member != nullptr; member = member->next) {
        entry = member->string != nullptr ? member->string : "";
        qvjsonlh::requireObject(member);
        qvjsonlh::CppJson stored(qvjsonlh::duplicate(member));
        qvjsonlh::CppJson runtime(qvjsonlh::createObject());
        provider.provide(nullptr, data_, stored.get(), runtime.get());
        data_.addEntry(member->string != nullptr ? member->string : "", stored.release(), runtime.release());
    }

    // The file's devices by exact name (first occurrence), for the present
    // devices below.
    std::unordered_map<std::string_view, cJSON*> byToken;
    for (cJSON* member = fileDevices->child; member != nullptr; member = member->next) {
        if (member->string != nullptr) byToken.emplace(member->string, member);
    }

    // While a file's member serves a present device, this stands in its
    // place; should the provider throw, it is taken out again (the
    // document, one member short, is then dropped with the failed load).
    struct Placeholder {
        cJSON* devices;
        qvjsonlh::CppJson item{qvjsonlh::createNull()};
        bool placed = false;
        ~Placeholder() {
            if (placed) cJSON_DetachItemViaPointer(devices, item.get());
        }
    } placeholder{fileDevices};

    // Devices present now, rebuilt from their stored attributes with the
    // device at hand; they end up behind the absent ones. While the provider
    // runs, the data still holds the device's previous entry.
    for (; !devices.atEnd(); devices.next()) {
        const std::string token = devices.token();
        entry = token;
        qvjsonlh::CppJson stored;
        qvjsonlh::CppJson runtime(qvjsonlh::createObject());
        DeviceEntry* previous = data_.findEntry(token);
        if (previous != nullptr) {
            // Looked up by exact bytes: a token that differs only in case is
            // another device. The file lacks the token only when the device
            // source reported it twice; the previous entry stands in then.
            const auto found = byToken.find(token);
            cJSON* fromFile = found != byToken.end() ? found->second : nullptr;
            cJSON* previousStored = previous->attributes(kStoredAttributes);
            if (fromFile != nullptr && qvjsonlh::identical(fromFile, previousStored)) {
                // The previous entry holds an exact copy of the file's
                // member (the provider left it as it was): the member itself
                // is rebuilt, and the copy takes its place in the document,
                // which so stays what the file holds, without a copy more.
                stored.reset(exchangeKnownMember(fileDevices, fromFile, placeholder.item.get()));
                placeholder.placed = true;
                provider.provide(&devices, data_, stored.get(), runtime.get());
                cJSON* copy = data_.takeLoadedEntry(token);
                exchangeKnownMember(fileDevices, placeholder.item.get(), copy);
                placeholder.placed = false;
                // Keyed by the name of the member now in the document: the
                // rebuilt entry's name is replaced when it is added.
                byToken.erase(found);
                byToken.emplace(copy->string, copy);
            } else {
                stored.reset(qvjsonlh::duplicate(fromFile != nullptr ? fromFile : previousStored));
                provider.provide(&devices, data_, stored.get(), runtime.get());
                data_.removeLoadedEntry(token);
            }
        } else {
            stored.reset(qvjsonlh::createObject());
            provider.provide(&devices, data_, stored.get(), runtime.get());
        }
        data_.addEntry(token, stored.release(), runtime.release());
    }
    entry.clear();
}

void Configuration::save() {
    const cJSON* document = data_.document();
    if (lastWritten_.get() == nullptr && !lastText_.empty()) {
        lastWritten_.reset(qvjsonlh::parseDocumentOrThrow(lastText_));
    }
    if (lastWritten_.get() != nullptr && qvjsonlh::equalsExactNames(lastWritten_.get(), document)) return;

    // Printed in one go into room for a text somewhat longer than the last.
    std::size_t room = std::max(buffer_.size(), lastText_.size());
    room += room / 8 + 64;
    buffer_.clear();
    if (buffer_.capacity() < room) buffer_.reserve(room);
    qvjsonlh::printFormattedInto(document, buffer_);
    file_.write(buffer_.data(), buffer_.data() + buffer_.size());
    // Kept only once the file holds it: after a failed write the next save
    // tries again. The text is enough: most configurations never save twice.
    lastWritten_.reset(nullptr);
    lastText_.swap(buffer_);
    if (observer_ != nullptr) observer_->update(data_);
}

}  // namespace qvjsonconfig
