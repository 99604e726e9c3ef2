// The host framework's one entry point into the expert library: a new
// adapter, with no expert yet, as the host's IkzSysExpert2 (see
// vudevicpp/expertadapter.h). Initialize builds the expert object over the
// production places (driver tree, device directory, standard directories).
#include <kzsys/kzsys.h>
#include <orvelexpert/OrvelVudEVIExpert.h>
#include <orvelexpert/exports.h>
#include <vudevicpp/expertadapter.h>

extern "C" QV_ORVEL_EXPORT HRESULT createOrvelVudEVIExpert(void** out) {
    return vudevicpp::createExpertAdapter<OrvelVudEVIExpert::OrvelVudEVIExpert>(out);
}
