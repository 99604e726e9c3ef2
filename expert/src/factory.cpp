// The host framework's one entry point into the expert library: a new
// adapter, with no expert yet, as the host's IkzSysExpert2 (see
// vudevicpp/expertadapter.h). The expert is built by Initialize.
#include <kzsys/kzsys.h>
#include <orvelexpert/exports.h>
#include <vudevicpp/expertadapter.h>

#include "PlaceholderExpert.h"

namespace {

// The expert class behind the adapter. Until the product's expert object is
// part of this library, a placeholder that says so stands in; the test
// expert lives only in test targets.
typedef OrvelVudEVIExpert::PlaceholderExpert ExpertClass;

}  // namespace

extern "C" QV_ORVEL_EXPORT HRESULT createOrvelVudEVIExpert(void** out) {
    return vudevicpp::createExpertAdapter<ExpertClass>(out);
}
