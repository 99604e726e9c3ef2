#include <caldatac/routing.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// FilterBandInfo

// This class checks its writable revision on line 55, not 54.
CALDATAC_DEFINE_RECORD(FilterBandInfo, singleRevision(kCurrentRevision, "CalDataC/FilterBandInfo", 55))
// ---------------------------------------------------------------------------
// LoPathSelector

CALDATAC_DEFINE_ELEMENT(SingleRoute)
CALDATAC_DEFINE_ELEMENT(SwitchDescription)
CALDATAC_DEFINE_RECORD(LoPathSelector, singleRevision(kCurrentRevision, "CalDataC/LoPathSelector"))
// ---------------------------------------------------------------------------
// QvtolmGroupARfInOutSelector

// Reads revisions 2 and 3 with one layout; writes (max(revision, 3), 2,
// max(highestRevision, 2)) so that a revision-2 reader keeps reading and
// writing what this class wrote.
CALDATAC_DEFINE_RECORD(QvtolmGroupARfInOutSelector,
                       RevisionPolicy{kMinimumRevision, kCurrentRevision, kCurrentRevision, 3, 2, 2,
                                      "CalDataC/QvtolmGroupARfInOutSelector", 36, 37, 54})
// ---------------------------------------------------------------------------
// SwitchHandler

CALDATAC_DEFINE_RECORD(SwitchHandler, singleRevision(kCurrentRevision, "CalDataC/SwitchHandler"))

}  // namespace CalDataC
