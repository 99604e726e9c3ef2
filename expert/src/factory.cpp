// The host framework's one entry point into the expert library: a new
// adapter, with no expert yet, as the host's IkzSysExpert2 (see
// vudevicpp/expertadapter.h). The expert is built by Initialize.
#include <kzsys/kzsys.h>
#include <orvelexpert/exports.h>
#include <vudevicpp/expertadapter.h>

#include "fakeexpert.h"

namespace {

// The expert class behind the adapter. Until the product's expert object is
// part of this library, the in-memory expert stands in, so that a host can
// load, initialise and list the library end to end.
typedef vudevicpp::FakeExpert ExpertClass;

}  // namespace

extern "C" QV_ORVEL_EXPORT HRESULT createOrvelVudEVIExpert(void** out) {
    return vudevicpp::createExpertAdapter<ExpertClass>(out);
}
