// qvexpertrun: a host session over the expert plug-in, step by step, with
// every answer and notification printed.
//
//   qvexpertrun PLUGIN CONFIG
//
// CONFIG is the main configuration's file, which the session edits from
// outside (in place, as a text editor saving over the file would) while the
// expert runs.
#include <notifysink/recordingsink.h>
#include <qvhost/host.h>
#include <vudevicpp/propertybag.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr std::uint32_t kTagModel = 0x1006000;
constexpr std::uint32_t kTagSimulated = 0x1009000;
constexpr std::uint32_t kTagVendor = 0x1004000;
constexpr std::uint32_t kTagParent = 0x100A000;
constexpr std::uint32_t kTagPort = 0x100B000;
constexpr std::uint32_t kSlowTag = 0x1015000;
constexpr std::uint32_t kChanged = 3;
constexpr HRESULT kRefreshPending = static_cast<HRESULT>(0x80040377u);

std::mutex g_output;

void say(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

void printNotification(const notifysink::Delivery& delivery) {
    std::string line = "  notification: " + qvhost::notificationKindName(delivery.kind) + ":";
    for (const std::wstring& name : delivery.names) line += " " + qvhost::utf8(name);
    say(line);
}

void printBag(const std::string& label, IkzSysPropertyBag* bag) {
    const std::vector<qvhost::Property> properties = qvhost::readBag(bag);
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("%s: %zu properties\n", label.c_str(), properties.size());
    for (const qvhost::Property& p : properties)
        std::printf("    0x%08" PRIX32 " %-9s %s\n", p.tag, qvhost::propertyTypeName(p.type).c_str(),
                    p.value.c_str());
    std::fflush(stdout);
}

qvhost::Ref<IkzSysPropertyBag4> newRequest(const char* model, const std::string& parent, std::int32_t port) {
    qvhost::Ref<IkzSysPropertyBag4> bag(CkzDynamicPropertyBagObject::CreateInstance());
    (void)bag->SetString(kTagModel, qvhost::wide(model).c_str());
    (void)bag->SetBool(kTagSimulated, 1);
    (void)bag->SetString(kTagVendor, L"Tavrix");
    (void)bag->SetString(kTagParent, qvhost::wide(parent).c_str());
    (void)bag->SetInt(kTagPort, port);
    return bag;
}

std::vector<std::string> itemNames(IkzSysExpert2* expert) {
    qvhost::Ref<IkzSysEnumStringList> names;
    std::vector<std::string> list;
    if (FAILED(expert->EnumItemNames(names.out())) || !names) return list;
    for (const std::wstring& name : qvhost::readNames(names.get())) list.push_back(qvhost::utf8(name));
    return list;
}

// Creates one accessory and returns its item name (empty on failure).
std::string create(IkzSysExpert2* expert, IkzSysExpertCreateDelete* creator, const char* model, const std::string& parent,
                   std::int32_t port) {
    const std::vector<std::string> before = itemNames(expert);
    const qvhost::Ref<IkzSysPropertyBag4> request = newRequest(model, parent, port);
    wchar_t* message = nullptr;
    qvhost::Ref<IkzSysPropertyBag4> item;
    const HRESULT hr = creator->CreateItem(request.get(), &message, item.out());
    (void)qvhost::takeText(message);
    say(std::string("CreateItem ") + model + " at " + parent + " " + std::to_string(port) + ": " +
        qvhost::hresultText(hr));
    if (FAILED(hr) || !item) return std::string();
    std::string itemName;
    for (const std::string& name : itemNames(expert))
        if (std::find(before.begin(), before.end(), name) == before.end()) itemName = name;
    printBag("  new item " + itemName, item.get());
    return itemName;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to 5 s for a notification of `kind` naming `name` among those
// received from the `from`-th on.
bool waitFor(const notifysink::RecordingSink& sink, std::size_t from, std::uint32_t kind, const std::string& name) {
    const std::wstring wanted = qvhost::wide(name);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
        const std::vector<notifysink::Delivery> deliveries = sink.deliveries();
        for (std::size_t i = from; i < deliveries.size(); ++i)
            if (deliveries[i].kind == kind &&
                std::find(deliveries[i].names.begin(), deliveries[i].names.end(), wanted) != deliveries[i].names.end())
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    say("  no such notification within 5 s");
    return false;
}

// Saves `text` over the file in place under the file's whole-file lock, as
// a cooperating editor does: the expert never reads it half written.
bool saveLocked(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool saved = ::flock(fd, LOCK_EX) == 0 && ::ftruncate(fd, 0) == 0 &&
                 ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    saved = ::close(fd) == 0 && saved;  // closing releases the lock
    return saved;
}

int run(const std::string& plugin, const std::string& config) {
    qvhost::PluginLibrary library(plugin);
    qvhost::Ref<IkzSysExpert2> expert = qvhost::createExpert(library.factory());
    const auto plugPlay = qvhost::query<IkzSysExpertPlugPlay>(expert.get(), IID_IkzSysExpertPlugPlay);
    const auto creator = qvhost::query<IkzSysExpertCreateDelete>(expert.get(), IID_IkzSysExpertCreateDelete);
    if (!plugPlay || !creator) throw std::runtime_error("the expert lacks an interface");
    const std::unique_ptr<notifysink::RecordingSink, void (*)(notifysink::RecordingSink*)> sink(
        notifysink::RecordingSink::create(), [](notifysink::RecordingSink* s) { s->Release(); });
    sink->setCallback(printNotification);
    (void)plugPlay->SetNotificationSink(sink.get());

    const HRESULT initialized = expert->Initialize();
    say("Initialize: " + qvhost::hresultText(initialized));
    if (FAILED(initialized)) return 1;

    // A simulated IF module in chassis PXI1, slot 3; a radio head on its
    // port 0; an RF switch on the head's port 1.
    const std::string ifModule = create(expert.get(), creator.get(), "QV PXIe-4711", "PXI1", 3);
    const std::string head =
        ifModule.empty() ? std::string() : create(expert.get(), creator.get(), "QV Vadr-8361", ifModule, 0);
    if (!head.empty()) (void)create(expert.get(), creator.get(), "QV Plov-9047", head, 1);
    say("items:");
    for (const std::string& name : itemNames(expert.get())) say("  " + name);

    if (!head.empty()) {
        // A slow attribute: the call answers "pending" and the value arrives
        // with a notification.
        qvhost::Ref<IkzSysPropertyBag4> bag;
        const std::size_t seen = sink->deliveryCount();
        const HRESULT pending =
            expert->GetItemProperties(qvhost::wide(head).c_str(), 1, &kSlowTag, 1, bag.out());
        say("GetItemProperties slow tag, asynchronous: " + qvhost::hresultText(pending) +
            (pending == kRefreshPending ? " (pending)" : ""));
        (void)waitFor(*sink, seen, kChanged, head);
        const HRESULT filled = expert->GetItemProperties(qvhost::wide(head).c_str(), 1, &kSlowTag, 0, bag.out());
        say("GetItemProperties slow tag, in the caller's thread: " + qvhost::hresultText(filled));
    }
    if (!ifModule.empty()) {
        std::int32_t changed = 0;
        wchar_t* newId = nullptr;
        const std::size_t seen = sink->deliveryCount();
        const HRESULT renamed =
            expert->RenameItem(qvhost::wide(ifModule).c_str(), L"rack-if", 0, &changed, &newId);
        (void)qvhost::takeText(newId);
        say("RenameItem " + ifModule + " to rack-if: " + qvhost::hresultText(renamed));
        (void)waitFor(*sink, seen, kChanged, ifModule);
        qvhost::Ref<IkzSysPropertyBag4> after;
        if (SUCCEEDED(expert->GetItem(qvhost::wide(ifModule).c_str(), after.out()))) {
            wchar_t* alias = nullptr;
            if (SUCCEEDED(after->GetString(0x101F000, &alias)))
                say("  alias now: " + qvhost::utf8(qvhost::takeText(alias)));
        }
    }

    // An edit from outside: the alias of the IF module changes in the file.
    const std::string before = readText(config);
    std::string edited = before;
    const std::size_t at = edited.find("\"qv-orvel2\"");
    if (at != std::string::npos) {
        edited.replace(at, 11, "\"bench-if\"");
        const std::size_t seen = sink->deliveryCount();
        say("editing " + config + " from outside (alias qv-orvel2 -> bench-if)");
        if (!saveLocked(config, edited)) throw std::runtime_error("cannot edit " + config);
        (void)waitFor(*sink, seen, kChanged, "SIM:2");
    }

    const HRESULT uninitialized = expert->Uninitialize();
    (void)plugPlay->SetNotificationSink(nullptr);
    say("Uninitialize: " + qvhost::hresultText(uninitialized));
    say("notifications received: " + std::to_string(sink->deliveryCount()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qvexpertrun PLUGIN CONFIG\n");
        return 2;
    }
    try {
        return run(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvexpertrun: %s\n", e.what());
        return 1;
    }
}
