// The exported entry points of the stand-in expert library.
#include "fpgaexpert.h"

#include <otherexpert/otherexpert.h>

#include <kzsys/kzsys.h>
#include <vudevicpp/comobject.h>
#include <vudevicpp/expertadapter.h>

// Exports C factories, three of which wrap an expert class in a CountedAdapter COM object, plus
// test hooks. The adapters and the experts share counters() from fpgaexpert.cpp, and
// qvOtherExpertCounters reads those counters back. qvOtherExpertPost and qvOtherExpertWaitIdle
// reach the experts through FpgaExpert::forEachLive, which holds the live-set lock the whole time,
// so no expert can enter or leave the live set while either runs.
#define QV_OTHEREXPERT_EXPORT extern "C" __attribute__((visibility("default")))

namespace otherexpert {
namespace {

// The adapter, counting its life and its Initialize and Uninitialize calls.
template <class T>
class CountedAdapter : public vudevicpp::ExpertAdapter<T> {
  public:
    // Counts the call before delegating, so a base Initialize that fails is counted too.
    HRESULT Initialize() override {
        ++counters().initializeCalls;
        return vudevicpp::ExpertAdapter<T>::Initialize();
    }
    HRESULT Uninitialize() override {
        ++counters().uninitializeCalls;
        return vudevicpp::ExpertAdapter<T>::Uninitialize();
    }

  protected:
    // Construction and destruction keep adaptersAlive equal to the number of adapter objects that
    // exist.
    CountedAdapter() { ++counters().adaptersAlive; }
    ~CountedAdapter() override { --counters().adaptersAlive; }
};

// On any failure *out is left null, unless out itself is null, which answers E_POINTER. On success
// it holds the one reference taken by the AddRef here, which belongs to the caller.
template <class T>
HRESULT createCountedAdapter(void** out) noexcept {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    typedef CQVComObject<CountedAdapter<T>> Object;
    Object* object = nullptr;
    const HRESULT hr = Object::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    IkzSysExpert2* const expert = object;
    expert->AddRef();
    *out = expert;
    return S_OK;
}

}  // namespace
}  // namespace otherexpert

QV_OTHEREXPERT_EXPORT HRESULT createVudEviExpert(void** out) {
    return otherexpert::createCountedAdapter<otherexpert::FpgaExpert>(out);
}

QV_OTHEREXPERT_EXPORT HRESULT createOtherFpgaExpert(void** out) {
    return otherexpert::createCountedAdapter<otherexpert::AlternateFpgaExpert>(out);
}

QV_OTHEREXPERT_EXPORT HRESULT createRefusingExpert(void** out) {
    // Always refuses, and clears *out when one is given.
    if (out != nullptr) *out = nullptr;
    return QV_OTHEREXPERT_E_REFUSED;
}

QV_OTHEREXPERT_EXPORT HRESULT createExpertFailingInitialize(void** out) {
    return otherexpert::createCountedAdapter<otherexpert::UnbuildableExpert>(out);
}

QV_OTHEREXPERT_EXPORT void qvOtherExpertCounters(QvOtherExpertCounters* out) {
    if (out == nullptr) return;
    const otherexpert::Counters& counters = otherexpert::counters();
    out->adaptersAlive = counters.adaptersAlive.load();
    out->expertsAlive = counters.expertsAlive.load();
    out->initializeCalls = counters.initializeCalls.load();
    out->uninitializeCalls = counters.uninitializeCalls.load();
}

QV_OTHEREXPERT_EXPORT int32_t qvOtherExpertPost(uint32_t kind, const char* const* names, uint32_t count) {
    vudevicpp::NameList list;
    // A null names array gives an empty list, and null entries become empty strings; e.g.
    // {"FPGA0", nullptr} with count 2 posts {"FPGA0", ""}. The return value is the number of
    // experts that were live.
    for (uint32_t i = 0; names != nullptr && i < count; ++i) list.emplace_back(names[i] != nullptr ? names[i] : "");
    return otherexpert::FpgaExpert::forEachLive([&](otherexpert::FpgaExpert& expert) { expert.post(kind, list); });
}

QV_OTHEREXPERT_EXPORT void qvOtherExpertWaitIdle(void) {
    otherexpert::FpgaExpert::forEachLive([](otherexpert::FpgaExpert& expert) { expert.waitIdle(); });
}
