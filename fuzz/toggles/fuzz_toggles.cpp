// Runtime feature toggles over an arbitrary settings file, with toggle names
// from the input: every first answer is what the file says (the default
// where it says nothing), later answers repeat it whatever default they
// offer, two toggle sets over one accessor agree, `set` overrides, and the
// expert's own toggle reads the same file the same way.
//
// Input: the settings file up to the first NUL byte, then toggle names, one
// a line.
#include <orvelexpert/RuntimeFeatureToggles.h>
#include <qvapal/status.h>
#include <qvini/ini.h>
#include <runtimetoggles/RuntimeToggles.h>

#include <support/FuzzScratch.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fuzzsupport::check;
using qvapal::tStatus;
using Toggles = runtime_toggles::RuntimeToggles<bool, bool, 6>;

constexpr char kComponent[] = "qvorvelvudeviexpert";
constexpr char kFileName[] = "features.ini";
constexpr char kVendor[] = "tavrix";

std::string gBase;
std::string gFile;

// What the file says of toggle `name`: the value read as the toggles read
// it, or the default where the file holds no value key.
bool expected(ini_document* document, const std::string& name, bool defaultValue) {
    std::string section = std::string(kComponent) + name;
    if (section.size() > runtime_toggles::kTextSize - 1) section.resize(runtime_toggles::kTextSize - 1);
    if (ini_keyExists(document, section.c_str(), runtime_toggles::kValueKey) == 0) return defaultValue;
    int flag = 0;
    return ini_getBool(document, section.c_str(), runtime_toggles::kValueKey, &flag) == 1 && flag != 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gBase = fuzzsupport::scratchDirectory("fuzz_toggles");
    const std::string vendor = gBase + "/" + kVendor;
    const std::string settings = vendor + "/" + runtime_toggles::kSettingsDirectory;
    if (::mkdir(vendor.c_str(), 0700) != 0 || ::mkdir(settings.c_str(), 0700) != 0) std::abort();
    gFile = settings + "/" + kComponent + "_" + kFileName;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const std::size_t contentSize = strnlen(text, size);
    std::FILE* file = std::fopen(gFile.c_str(), "wb");
    if (file == nullptr || (contentSize != 0 && std::fwrite(text, 1, contentSize, file) != contentSize)) std::abort();
    std::fclose(file);

    std::vector<std::string> names{"QuintaMorrowSupportEnabled"};
    for (std::size_t start = contentSize + 1; start < size && names.size() < 8;) {
        std::size_t end = start;
        while (end < size && text[end] != '\n' && text[end] != '\0') ++end;
        names.emplace_back(text + start, end - start);
        start = end + 1;
    }

    ini_document* document = ini_create(0);
    check(document != nullptr, "no document");
    const int loaded = ini_load(document, gFile.c_str());

    tStatus accessorStatus;
    runtime_toggles::SystemSettingsAccessor accessor(accessorStatus);
    check(accessorStatus.code == 0, "the accessor cannot be set up");
    tStatus firstStatus, secondStatus;
    Toggles first(accessor, kComponent, kFileName, kVendor, gBase.c_str(), firstStatus);
    Toggles second(accessor, kComponent, kFileName, kVendor, gBase.c_str(), secondStatus);
    check(firstStatus.code == 0 && secondStatus.code == 0, "a toggle set cannot be set up");

    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        const bool defaultValue = (i & 1) != 0;
        bool value = !defaultValue;
        tStatus status;
        first.isEnabled(name.c_str(), &defaultValue, &value, status);
        // Names are cut to the room of a text: names alike that far are one toggle.
        const auto sameToggle = [&name](const std::string& other) {
            return other.compare(0, runtime_toggles::kTextSize - 1, name, 0, runtime_toggles::kTextSize - 1) == 0;
        };
        const bool askedBefore = std::any_of(names.begin(), names.begin() + i, sameToggle);
        if (loaded == INI_OK && !name.empty() && !askedBefore) {
            check(value == expected(document, name, defaultValue), "an answer differs from the file");
        }
        const bool otherDefault = !defaultValue;
        bool again = !value;
        tStatus againStatus;
        first.isEnabled(name.c_str(), &otherDefault, &again, againStatus);
        if (!name.empty()) check(again == value, "a remembered answer changed");
        bool fromSecond = !value;
        tStatus secondQuery;
        second.isEnabled(name.c_str(), &defaultValue, &fromSecond, secondQuery);
        if (!name.empty()) check(fromSecond == value, "two toggle sets over one file disagree");
    }
    const bool on = true;
    tStatus setStatus;
    first.set(names.back().c_str(), &on, setStatus);
    if (setStatus.code == 0) {
        bool value = false;
        tStatus status;
        first.isEnabled(names.back().c_str(), nullptr, &value, status);
        check(value, "a set answer was not kept");
    }

    OrvelVudEVIExpert::RuntimeFeatureToggles expert(gBase.c_str());
    const bool expertAnswer = expert.isQuintaMorrowSupportEnabled();
    if (loaded == INI_OK) {
        check(expertAnswer == expected(document, "QuintaMorrowSupportEnabled", false),
              "the expert's toggle differs from the file");
    }
    ini_destroy(document);
    return 0;
}
