/*
 * Reads items from another expert. getItemPropertyBag asks the expert for one named item and
 * returns its IkzSysPropertyBag3 interface, and getItemNames appends every item name the expert
 * enumerates. Both give nothing for a null expert and turn a failing expert call into a vudevicpp
 * exception with a recorded raise site. Each interface the expert hands out is attached at once,
 * so it is released on every path.
 */
#include <vudeviaccessor/deviceinformation.h>
#include <qvapal/status.h>

#include <vudevicpp/cqvbstr.h>
#include <vudevicpp/hresultexception.h>

namespace VudEVIAccessor {
namespace {

constexpr const char* kComponent = qvapal::kComponentName;

vudevicpp::ErrorLocation location(std::int32_t line) noexcept {
    return vudevicpp::ErrorLocation{kDeviceInformationFile, line, kComponent};
}

}  // namespace

CQVComPtr<IkzSysPropertyBag3> getItemPropertyBag(IkzSysExpert* expert, const qv::cmn::WideString& name) {
    if (expert == nullptr) return CQVComPtr<IkzSysPropertyBag3>();

    IkzSysPropertyBag4* returned = nullptr;
    const HRESULT hr = expert->GetItem(name.c_str(), &returned);
    CQVComPtr<IkzSysPropertyBag4> bag;
    // Attached before the result is checked, so a bag handed out together with a failure is still
    // released when the exception leaves.
    bag.Attach(returned);
    if (FAILED(hr)) {
        if (hr == vudevicpp::ItemNotExistException::kHResult)
            throw vudevicpp::ItemNotExistException(location(kLineItemNotExist));
        throw vudevicpp::FailException(location(kLineGetItemFailed));
    }

    CQVComPtr<IkzSysPropertyBag3> result;
    if (!bag) return result;
    void* bag3 = nullptr;
    // A bag without version 3 gives an empty result, not an error.
    if (SUCCEEDED(bag->QueryInterface(IID_IkzSysPropertyBag3, &bag3)))
        result.Attach(static_cast<IkzSysPropertyBag3*>(bag3));
    return result;
}

void getItemNames(IkzSysExpert* expert, ItemNameList& out) {
    if (expert == nullptr) return;

    IkzSysEnumStringList* returned = nullptr;
    const HRESULT hr = expert->EnumItemNames(&returned);
    CQVComPtr<IkzSysEnumStringList> names;
    names.Attach(returned);
    if (FAILED(hr)) throw vudevicpp::FailException(location(kLineEnumItemNamesFailed));
    if (!names) return;

    for (;;) {
        wchar_t* element = nullptr;
        const HRESULT next = names->Next(1, &element, nullptr);
        // Owned before the result is tested, so a string returned with the final, non-S_OK answer
        // is freed too.
        const CqvBStr owned(element, true);
        if (next != S_OK) break;
        out.push_back(static_cast<qv::cmn::WideString>(owned));
    }
}

}  // namespace VudEVIAccessor
