// qvhost: the stand-in host framework on the command line. Loads an expert
// plug-in, obtains the expert through its factory, registers a notification
// sink, initialises the expert, lists its items with their property bags,
// waits a while for notifications if asked to, and shuts the expert down as
// the host would. What the expert answers goes to standard output; a call
// that failed is reported on standard error, and the exit status is then 1
// (see usage).
#include <notifysink/recordingsink.h>
#include <orvelexpert/PropertyTags.h>
#include <qvapal/standardOutput.h>
#include <qvhost/host.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The exit statuses, named in the usage.
constexpr int kEveryCallWorked = 0;
constexpr int kCallFailed = 1;
constexpr int kWrongCommandLine = 2;

std::mutex g_output;
bool g_callFailed = false;  // under g_output

void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: qvhost [--factory NAME] [--locale ID] [--wait SECONDS] PLUGIN\n"
                 "  Loads the expert plug-in PLUGIN, initialises its expert, lists its\n"
                 "  items and their properties, prints the notifications it sends\n"
                 "  (waiting SECONDS for more before shutting down), then uninitialises.\n"
                 "  Exit status: 0 when every call worked; 1 when the plug-in could not be\n"
                 "  loaded, a call of its expert failed or standard output could not be\n"
                 "  written (named on standard error); 2 for a wrong command line.\n");
}

// Names what is wrong on the command line; the exit status of a misuse.
int misuse(const std::string& what) {
    std::fprintf(stderr, "qvhost: %s\n", what.c_str());
    usage(stderr);
    return kWrongCommandLine;
}

bool parseNumber(const char* text, unsigned long long limit, unsigned long long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    return end != nullptr && *end == '\0' && text[0] != '-' && value <= limit;
}

void printNotification(const notifysink::Delivery& delivery) {
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("notification: %s (%zu)", qvhost::notificationKindName(delivery.kind).c_str(),
                delivery.names.size());
    const char* separator = ": ";
    for (const std::wstring& name : delivery.names) {
        std::printf("%s%s", separator, qvhost::utf8(name).c_str());
        separator = ", ";
    }
    std::printf("\n");
    qvapal::flushStandardOutput();
}

// A failure, on standard error; the caller holds g_output. Standard output
// is flushed first, so that where both go to one file the failure stands
// where it happened. Every failure is reported here, so the exit status
// cannot say success after one.
void reportFailure(const std::string& text) {
    g_callFailed = true;
    qvapal::flushStandardOutput();
    std::fprintf(stderr, "qvhost: %s\n", text.c_str());
}

// A failed call of the expert; the caller holds g_output.
void reportFailure(const std::string& label, HRESULT hr) {
    reportFailure(label + ": " + qvhost::hresultText(hr));
}

// A sink the expert takes is not announced; one it refuses is a failure.
void setSink(IkzSysExpertPlugPlay* plugPlay, notifysink::RecordingSink* sink) {
    const HRESULT hr = plugPlay->SetNotificationSink(sink);
    std::lock_guard<std::mutex> hold(g_output);
    if (FAILED(hr)) reportFailure(std::string("SetNotificationSink") + (sink ? "" : " (none)"), hr);
}

// The answer of a call that returns only its HRESULT.
void printResult(const std::string& label, HRESULT hr) {
    std::lock_guard<std::mutex> hold(g_output);
    if (FAILED(hr))
        reportFailure(label, hr);
    else
        std::printf("%s: %s\n", label.c_str(), qvhost::hresultText(hr).c_str());
}

// Prints a text the expert returned, or reports the failure.
void printText(const char* label, HRESULT hr, wchar_t* text) {
    const std::wstring value = qvhost::takeText(text);
    std::lock_guard<std::mutex> hold(g_output);
    if (FAILED(hr))
        reportFailure(label, hr);
    else
        std::printf("%s: %s\n", label, qvhost::utf8(value).c_str());
}

void printBag(std::size_t index, IkzSysPropertyBag4* bag) {
    const std::vector<qvhost::Property> properties = qvhost::readBag(bag);
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("item %zu: %zu properties\n", index, properties.size());
    for (const qvhost::Property& p : properties)
        std::printf("  0x%08" PRIX32 " %-27s %-9s %s\n", p.tag, OrvelVudEVIExpert::tagName(p.tag).c_str(),
                    qvhost::propertyTypeName(p.type).c_str(), p.value.c_str());
}

// What the host asks of an initialised expert.
void inspect(IkzSysExpert2* expert, const std::uint32_t* locale, unsigned waitSeconds) {
    wchar_t* text = nullptr;
    HRESULT hr = expert->GetName(&text);
    printText("name", hr, text);
    text = nullptr;
    hr = expert->GetVersion(&text);
    printText("version", hr, text);
    text = nullptr;
    hr = expert->GetSecondaryName(&text);
    printText("secondary name", hr, text);
    if (locale != nullptr) printResult("SetLocale " + std::to_string(*locale), expert->SetLocale(*locale));

    qvhost::Ref<IkzSysEnumStringList> names;
    hr = expert->EnumItemNames(names.out());
    {
        std::lock_guard<std::mutex> hold(g_output);
        if (FAILED(hr)) {
            reportFailure("items", hr);
        } else if (!names) {
            std::printf("items: none\n");
        } else {
            const std::vector<std::wstring> list = qvhost::readNames(names.get());
            std::printf("items (%zu):\n", list.size());
            for (const std::wstring& name : list) std::printf("  %s\n", qvhost::utf8(name).c_str());
        }
    }

    qvhost::Ref<IkzSysPropertyBagCollection> collection(qvhost::BagCollection::create());
    hr = expert->GetAllItems(collection.get());
    if (FAILED(hr)) {
        std::lock_guard<std::mutex> hold(g_output);
        reportFailure("item bags", hr);
    } else {
        const auto bags = static_cast<qvhost::BagCollection*>(collection.get())->bags();
        for (std::size_t i = 0; i < bags.size(); ++i) printBag(i + 1, bags[i].get());
    }

    if (waitSeconds > 0) {
        {
            std::lock_guard<std::mutex> hold(g_output);
            std::printf("waiting %u s for notifications\n", waitSeconds);
            qvapal::flushStandardOutput();
        }
        std::this_thread::sleep_for(std::chrono::seconds(waitSeconds));
    }
}

int run(const std::string& path, const char* factoryName, const std::uint32_t* locale, unsigned waitSeconds) {
    qvhost::PluginLibrary library(path);
    qvhost::Ref<IkzSysExpert2> expert = qvhost::createExpert(library.factory(factoryName));
    const qvhost::Ref<IkzSysExpertPlugPlay> plugPlay =
        qvhost::query<IkzSysExpertPlugPlay>(expert.get(), IID_IkzSysExpertPlugPlay);
    if (!plugPlay) throw std::runtime_error("the expert does not take a notification sink");

    const std::unique_ptr<notifysink::RecordingSink, void (*)(notifysink::RecordingSink*)> sink(
        notifysink::RecordingSink::create(), [](notifysink::RecordingSink* s) { s->Release(); });
    sink->setCallback(printNotification);
    setSink(plugPlay.get(), sink.get());

    const HRESULT initialized = expert->Initialize();
    printResult("Initialize", initialized);
    if (SUCCEEDED(initialized)) {
        try {
            inspect(expert.get(), locale, waitSeconds);
        } catch (const std::exception& e) {
            std::lock_guard<std::mutex> hold(g_output);
            reportFailure(e.what());
        }
    }

    // As the host shuts an expert down, whatever happened before:
    // Uninitialize, withdraw the sink, let go of the expert.
    const HRESULT uninitialized = expert->Uninitialize();
    setSink(plugPlay.get(), nullptr);
    printResult("Uninitialize", uninitialized);
    std::lock_guard<std::mutex> hold(g_output);
    std::printf("notifications received: %zu\n", sink->deliveryCount());
    return g_callFailed ? kCallFailed : kEveryCallWorked;
}

// The tool's work; returns its exit status before standard output is checked.
int runCommandLine(int argc, char** argv) {
    const char* factoryName = "createOrvelVudEVIExpert";
    std::uint32_t locale = 0;
    bool haveLocale = false;
    unsigned waitSeconds = 0;
    const char* plugin = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long long number = 0;
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        const bool takesValue = arg == "--factory" || arg == "--locale" || arg == "--wait";
        if (takesValue && i + 1 >= argc) return misuse(arg + " needs a value");
        if (arg == "--factory") {
            factoryName = argv[++i];
        } else if (arg == "--locale") {
            if (!parseNumber(argv[++i], 0xFFFFFFFFull, number))
                return misuse(std::string("--locale takes a 32-bit unsigned number, not \"") + argv[i] + "\"");
            locale = static_cast<std::uint32_t>(number);
            haveLocale = true;
        } else if (arg == "--wait") {
            if (!parseNumber(argv[++i], 3600, number))
                return misuse(std::string("--wait takes seconds from 0 to 3600, not \"") + argv[i] + "\"");
            waitSeconds = static_cast<unsigned>(number);
        } else if (!arg.empty() && arg[0] == '-') {
            return misuse("unknown option " + arg);
        } else if (plugin != nullptr) {
            return misuse("one plug-in only; also given " + arg);
        } else {
            plugin = argv[i];
        }
    }
    if (plugin == nullptr) return misuse("no plug-in library given");
    try {
        return run(plugin, factoryName, haveLocale ? &locale : nullptr, waitSeconds);
    } catch (const std::exception& e) {  // before Initialize: the plug-in or its expert unusable
        std::fprintf(stderr, "qvhost: %s\n", e.what());
        return kCallFailed;
    }
}

}  // namespace

int main(int argc, char** argv) { return qvapal::closeStandardOutput("qvhost", runCommandLine(argc, argv)); }
