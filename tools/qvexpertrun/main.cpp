// qvexpertrun: a host session over the expert plug-in, step by step, with
// every answer and notification printed.
//
//   qvexpertrun PLUGIN CONFIG
//   qvexpertrun --present-module PLUGIN
//
// CONFIG is the main configuration's file, which the session edits from
// outside (in place, as a text editor saving over the file would) while the
// expert runs. With --present-module the session waits for a module to
// arrive and leave (see present_module.sh, which lays and removes it).
//
// Answers and notifications go to standard output; a call that failed and a
// notification that did not come are reported on standard error, and the
// exit status is then 1 (see usage).
#include <notifysink/recordingsink.h>
#include <orvelexpert/PropertyTags.h>
#include <qvapal/standardOutput.h>
#include <qvhost/host.h>
#include <vudevicpp/propertybag.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using OrvelVudEVIExpert::kTagModel;
using OrvelVudEVIExpert::kTagSimulated;
using OrvelVudEVIExpert::kTagVendor;
constexpr std::uint32_t kTagParent = OrvelVudEVIExpert::kTagParentOrChassis;
constexpr std::uint32_t kTagPort = OrvelVudEVIExpert::kTagSlotOrPort;
constexpr std::uint32_t kSlowTag = OrvelVudEVIExpert::kTagLastCalibration;
constexpr std::uint32_t kAdded = 1;
constexpr std::uint32_t kRemoved = 2;
constexpr std::uint32_t kChanged = 3;
constexpr HRESULT kRefreshPending = static_cast<HRESULT>(0x80040377u);

// The exit statuses, named in the usage.
constexpr int kEveryStepWorked = 0;
constexpr int kStepFailed = 1;
constexpr int kWrongCommandLine = 2;

std::mutex g_output;
bool g_stepFailed = false;  // under g_output

void say(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("%s\n", text.c_str());
    qvapal::flushStandardOutput();
}

// Standard output is flushed line by line (say, printBag), so that where
// both go to one file a failure stands where it happened. Every failure is
// reported here, so the exit status cannot say success after one.
void fail(const std::string& text) {
    std::lock_guard<std::mutex> hold(g_output);
    g_stepFailed = true;
    std::fprintf(stderr, "qvexpertrun: %s\n", text.c_str());
}

int exitStatus() {
    std::lock_guard<std::mutex> hold(g_output);
    return g_stepFailed ? kStepFailed : kEveryStepWorked;
}

// A step's answer: said when it succeeded, reported as a failure otherwise.
// Returns whether it succeeded.
bool answer(const std::string& label, HRESULT hr) {
    const std::string text = label + ": " + qvhost::hresultText(hr);
    if (SUCCEEDED(hr)) {
        say(text);
        return true;
    }
    fail(text);
    return false;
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
        std::printf("    0x%08" PRIX32 " %-27s %-9s %s\n", p.tag, OrvelVudEVIExpert::tagName(p.tag).c_str(),
                    qvhost::propertyTypeName(p.type).c_str(), p.value.c_str());
    qvapal::flushStandardOutput();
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

// The expert's item names; false (reported) when it could not list them.
bool itemNames(IkzSysExpert2* expert, std::vector<std::string>& list) {
    qvhost::Ref<IkzSysEnumStringList> names;
    list.clear();
    const HRESULT hr = expert->EnumItemNames(names.out());
    if (FAILED(hr)) {
        fail("EnumItemNames: " + qvhost::hresultText(hr));
        return false;
    }
    if (names)
        for (const std::wstring& name : qvhost::readNames(names.get())) list.push_back(qvhost::utf8(name));
    return true;
}

// Creates one accessory and returns its item name (empty on failure).
std::string create(IkzSysExpert2* expert, IkzSysExpertCreateDelete* creator, const char* model, const std::string& parent,
                   std::int32_t port) {
    std::vector<std::string> before;
    if (!itemNames(expert, before)) return std::string();
    const qvhost::Ref<IkzSysPropertyBag4> request = newRequest(model, parent, port);
    wchar_t* message = nullptr;
    qvhost::Ref<IkzSysPropertyBag4> item;
    const HRESULT hr = creator->CreateItem(request.get(), &message, item.out());
    (void)qvhost::takeText(message);
    const std::string label =
        std::string("CreateItem ") + model + " at " + parent + " " + std::to_string(port);
    if (SUCCEEDED(hr) && !item) {
        fail(label + ": " + qvhost::hresultText(hr) + " without a property bag");
        return std::string();
    }
    if (!answer(label, hr)) return std::string();
    std::vector<std::string> after;
    if (!itemNames(expert, after)) return std::string();
    std::string itemName;
    for (const std::string& name : after)
        if (std::find(before.begin(), before.end(), name) == before.end()) itemName = name;
    if (itemName.empty()) {
        fail(label + ": no new item among the expert's items");
        return std::string();
    }
    printBag("  new item " + itemName, item.get());
    return itemName;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits up to 30 s (only reached when something is wrong) for a
// notification of `kind` naming `name` (any name when empty) among those
// received from the `from`-th on, and returns the names it carried (none
// when it did not come).
std::vector<std::wstring> awaitNotification(const notifysink::RecordingSink& sink, std::size_t from, std::uint32_t kind,
                                            const std::string& name) {
    const std::wstring wanted = qvhost::wide(name);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        const std::vector<notifysink::Delivery> deliveries = sink.deliveries();
        for (std::size_t i = from; i < deliveries.size(); ++i) {
            const std::vector<std::wstring>& names = deliveries[i].names;
            if (deliveries[i].kind == kind && !names.empty() &&
                (wanted.empty() || std::find(names.begin(), names.end(), wanted) != names.end()))
                return names;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    fail("no " + qvhost::notificationKindName(kind) + " notification" + (name.empty() ? "" : " for " + name) +
         " within 30 s");
    return {};
}

bool waitFor(const notifysink::RecordingSink& sink, std::size_t from, std::uint32_t kind, const std::string& name) {
    return !awaitNotification(sink, from, kind, name).empty();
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

// The plug-in loaded, its expert created with the interfaces the sessions
// use, and a sink that prints every notification as it arrives.
struct Session {
    explicit Session(const std::string& plugin)
        : library(plugin),
          expert(qvhost::createExpert(library.factory())),
          plugPlay(qvhost::query<IkzSysExpertPlugPlay>(expert.get(), IID_IkzSysExpertPlugPlay)),
          creator(qvhost::query<IkzSysExpertCreateDelete>(expert.get(), IID_IkzSysExpertCreateDelete)),
          sink(notifysink::RecordingSink::create(), [](notifysink::RecordingSink* s) { s->Release(); }) {
        if (!plugPlay || !creator) throw std::runtime_error("the expert lacks an interface");
        sink->setCallback(printNotification);
        setSink(sink.get());
    }

    // Uninitialize, then no sink any more.
    void finish() {
        const HRESULT uninitialized = expert->Uninitialize();
        setSink(nullptr);
        (void)answer("Uninitialize", uninitialized);
        say("notifications received: " + std::to_string(sink->deliveryCount()));
    }

    // A sink the expert takes is not announced; one it refuses is a failed
    // step.
    void setSink(notifysink::RecordingSink* to) {
        const HRESULT hr = plugPlay->SetNotificationSink(to);
        if (FAILED(hr))
            fail(std::string("SetNotificationSink") + (to ? "" : " (none)") + ": " + qvhost::hresultText(hr));
    }

    qvhost::PluginLibrary library;
    qvhost::Ref<IkzSysExpert2> expert;
    qvhost::Ref<IkzSysExpertPlugPlay> plugPlay;
    qvhost::Ref<IkzSysExpertCreateDelete> creator;
    std::unique_ptr<notifysink::RecordingSink, void (*)(notifysink::RecordingSink*)> sink;
};

// A host session: Initialize, the steps when it worked, and Uninitialize
// whatever happened before, as a host must. Returns the exit status.
template <typename Steps>
int hostSession(const std::string& plugin, Steps steps) {
    Session session(plugin);
    if (answer("Initialize", session.expert->Initialize())) {
        try {
            steps(session);
        } catch (const std::exception& e) {
            fail(e.what());
        }
    }
    session.finish();
    return exitStatus();
}

void printItems(IkzSysExpert2* expert) {
    std::vector<std::string> names;
    if (!itemNames(expert, names)) return;
    say("items: " + std::to_string(names.size()));
    for (const std::string& name : names) say("  " + name);
}

// The item's property bag; empty (reported) when the expert gave none.
qvhost::Ref<IkzSysPropertyBag4> getItem(IkzSysExpert2* expert, const std::wstring& name) {
    qvhost::Ref<IkzSysPropertyBag4> bag;
    const HRESULT got = expert->GetItem(name.c_str(), bag.out());
    if (FAILED(got)) {
        fail("GetItem " + qvhost::utf8(name) + ": " + qvhost::hresultText(got));
        bag.reset();
    } else if (!bag) {
        fail("GetItem " + qvhost::utf8(name) + ": " + qvhost::hresultText(got) + " without a property bag");
    }
    return bag;
}

void printItem(IkzSysExpert2* expert, const std::wstring& name) {
    const qvhost::Ref<IkzSysPropertyBag4> bag = getItem(expert, name);
    if (bag) printBag("item " + qvhost::utf8(name), bag.get());
}

// A present module coming and going while the expert runs. The caller (the
// driver, or a script in its place) lays the module's driver entries and
// device node once the first prompt is printed and takes them away after
// the second. A module that leaves stays an item, marked absent, so that
// its alias survives until it returns; the host then deletes it, which
// removes the item.
void watchPresentModule(Session& session) {
    IkzSysExpert2* expert = session.expert.get();
    const notifysink::RecordingSink& sink = *session.sink;
    printItems(expert);

    std::size_t seen = sink.deliveryCount();
    say("waiting for a module to appear");
    const std::vector<std::wstring> added = awaitNotification(sink, seen, kAdded, std::string());
    if (added.empty()) return;
    for (const std::wstring& name : added) printItem(expert, name);
    printItems(expert);

    seen = sink.deliveryCount();
    say("waiting for the module to go");
    for (const std::wstring& name : added) {
        (void)waitFor(sink, seen, kChanged, qvhost::utf8(name));
        printItem(expert, name);
    }
    seen = sink.deliveryCount();
    for (const std::wstring& name : added) {
        std::int32_t dependentsDeleted = 0;
        wchar_t* message = nullptr;
        const HRESULT deleted = session.creator->DeleteItem(name.c_str(), 0, &dependentsDeleted, &message);
        (void)qvhost::takeText(message);
        // A delete that failed removes nothing: no notification to wait for.
        if (answer("DeleteItem " + qvhost::utf8(name), deleted))
            (void)waitFor(sink, seen, kRemoved, qvhost::utf8(name));
    }
    printItems(expert);
}

void run(Session& session, const std::string& config) {
    IkzSysExpert2* expert = session.expert.get();
    IkzSysExpertCreateDelete* creator = session.creator.get();
    notifysink::RecordingSink* sink = session.sink.get();
    // The session edits the configuration in place. Once the expert has
    // started, its main configuration exists (it creates a missing one), so
    // a path that leads to no file it may read and write is not that file.
    if (::access(config.c_str(), R_OK | W_OK) != 0) {
        const int error = errno;
        fail("configuration file " + config + ": " + std::strerror(error));
        return;
    }

    // A simulated IF module in chassis PXI1, slot 3; a radio head on its
    // port 0; an RF switch on the head's port 1.
    const std::string ifModule = create(expert, creator, "QV PXIe-4711", "PXI1", 3);
    const std::string head = ifModule.empty() ? std::string() : create(expert, creator, "QV Vadr-8361", ifModule, 0);
    if (!head.empty()) (void)create(expert, creator, "QV Plov-9047", head, 1);
    printItems(expert);

    if (!head.empty()) {
        // A slow attribute: the call answers "pending" and the value arrives
        // with a notification.
        qvhost::Ref<IkzSysPropertyBag4> bag;
        const std::size_t seen = sink->deliveryCount();
        const HRESULT pending =
            expert->GetItemProperties(qvhost::wide(head).c_str(), 1, &kSlowTag, 1, bag.out());
        const std::string asked = "GetItemProperties slow tag, asynchronous";
        bool answered = true;
        if (pending == kRefreshPending)
            say(asked + ": " + qvhost::hresultText(pending) + " (pending)");
        else
            answered = answer(asked, pending);
        if (answered) (void)waitFor(*sink, seen, kChanged, head);
        const HRESULT filled = expert->GetItemProperties(qvhost::wide(head).c_str(), 1, &kSlowTag, 0, bag.out());
        (void)answer("GetItemProperties slow tag, in the caller's thread", filled);
    }
    if (!ifModule.empty()) {
        std::int32_t changed = 0;
        wchar_t* newId = nullptr;
        const std::size_t seen = sink->deliveryCount();
        const HRESULT renamed =
            expert->RenameItem(qvhost::wide(ifModule).c_str(), L"rack-if", 0, &changed, &newId);
        (void)qvhost::takeText(newId);
        // A rename that failed changes nothing: no notification to wait for.
        if (answer("RenameItem " + ifModule + " to rack-if", renamed)) (void)waitFor(*sink, seen, kChanged, ifModule);
        const qvhost::Ref<IkzSysPropertyBag4> after = getItem(expert, qvhost::wide(ifModule));
        if (after) {
            wchar_t* alias = nullptr;
            const HRESULT got = after->GetString(OrvelVudEVIExpert::kTagAliasOrResourceName, &alias);
            const std::string text = qvhost::utf8(qvhost::takeText(alias));
            if (SUCCEEDED(got))
                say("  alias now: " + text);
            else
                fail("alias of " + ifModule + ": " + qvhost::hresultText(got));
        }
    }

    // An edit from outside: the alias of the IF module changes in the file.
    const std::string before = readText(config);
    std::string edited = before;
    const std::size_t at = edited.find("\"qv-orvel2\"");
    if (at == std::string::npos) {
        say("no alias \"qv-orvel2\" in " + config + ": the edit from outside is skipped");
    } else {
        edited.replace(at, 11, "\"bench-if\"");
        const std::size_t seen = sink->deliveryCount();
        say("editing " + config + " from outside (alias qv-orvel2 -> bench-if)");
        if (saveLocked(config, edited))
            (void)waitFor(*sink, seen, kChanged, "SIM:2");
        else
            fail("cannot edit " + config);
    }
}

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qvexpertrun PLUGIN CONFIG\n"
                 "       qvexpertrun --present-module PLUGIN\n"
                 "  Drives a host session over the expert plug-in PLUGIN step by step and\n"
                 "  prints every answer and notification. CONFIG is the main configuration\n"
                 "  file the expert uses; the session edits it from outside while the expert\n"
                 "  runs. With --present-module the session waits for a module to arrive and\n"
                 "  leave (see present_module.sh).\n"
                 "  Exit status: 0 when every step worked; 1 when a step failed, a\n"
                 "  notification did not come or standard output could not be written (each\n"
                 "  named on standard error); 2 for a wrong command line.\n");
}

int misuse(const std::string& what) {
    std::fprintf(stderr, "qvexpertrun: %s\n", what.c_str());
    usage(stderr);
    return kWrongCommandLine;
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    std::vector<std::string> operands;
    bool present = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--present-module") {
            present = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return misuse("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    const std::size_t wanted = present ? 1 : 2;
    if (operands.size() != wanted)
        return misuse(std::string(present ? "--present-module takes PLUGIN" : "PLUGIN and CONFIG are needed") +
                      "; given " + std::to_string(operands.size()) + " argument(s)");
    const std::string& plugin = operands[0];
    try {
        if (present) return hostSession(plugin, watchPresentModule);
        const std::string& config = operands[1];
        return hostSession(plugin, [&config](Session& session) { run(session, config); });
    } catch (const std::exception& e) {  // before Initialize: the plug-in or its expert unusable
        fail(e.what());
        return kStepFailed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return qvapal::closeStandardOutput("qvexpertrun", runCommandLine(argc, argv));
}
