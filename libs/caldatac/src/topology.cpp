#include <caldatac/topology.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// BasecardCal

CALDATAC_DEFINE_RECORD(BasecardCal, singleRevision(kCurrentRevision, "CalDataC/BasecardCal"))
// ---------------------------------------------------------------------------
// ComponentFactory

CALDATAC_DEFINE_RECORD(ComponentFactory, singleRevision(kCurrentRevision, "CalDataC/ComponentFactory"))
// ---------------------------------------------------------------------------
// ComponentClassId

CALDATAC_DEFINE_RECORD(ComponentClassId, singleRevision(kCurrentRevision, "CalDataC/ComponentClassId"))
// ---------------------------------------------------------------------------
// CascadeFactory

CALDATAC_DEFINE_RECORD(CascadeFactory, singleRevision(kCurrentRevision, "CalDataC/CascadeFactory"))
// ---------------------------------------------------------------------------
// QvtolmGroupBBasecard

CALDATAC_DEFINE_RECORD(QvtolmGroupBBasecard, singleRevision(kCurrentRevision, "CalDataC/QvtolmGroupBBasecard"))
// ---------------------------------------------------------------------------
// RelatedComponent

CALDATAC_DEFINE_ELEMENT(RelatedComponentData)
CALDATAC_DEFINE_RECORD(RelatedComponent, singleRevision(kCurrentRevision, "CalDataC/RelatedComponent"))
// ---------------------------------------------------------------------------
// RelatedComponentsTree

CALDATAC_DEFINE_RECORD(RelatedComponentsTree, singleRevision(kCurrentRevision, "CalDataC/RelatedComponentsTree"))

}  // namespace CalDataC
