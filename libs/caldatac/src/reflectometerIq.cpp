/*
 * Converts revision-2 IQ DC offset entries into the current entry layout, and defines the IQ
 * impairments, gain, impedance, vertical range, policy and ADC input-buffer records.
 * IqDcOffsetScalarCalDataStructure is the only record here given an explicit RevisionPolicy
 * accepting 2 and 3. The others use singleRevision at kCurrentRevision, some with an extra
 * trailing number.
 */
#include <caldatac/reflectometerIq.h>

#include <algorithm>

namespace CalDataC {

// Copies the entry-level values whole, then rebuilds points one to one. Each point keeps its
// value, and its values array takes the revision-2 values in order with the remaining slots set to
// 0.0. For example, source values 1.5 and 2.5 into a four-slot array give 1.5, 2.5, 0.0, 0.0. Each
// source point must hold no more values than the target array.
void convertDcOffsetEntry(IqDcOffsetEntry& target, const IqDcOffsetEntryRevision2& source) {
    target.values = source.values;
    // Resizing makes the target hold exactly as many points as the source, dropping any extra
    // points it had before.
    target.points.resize(source.points.size());
    for (std::size_t i = 0; i < source.points.size(); ++i) {
        IqDcOffsetPoint& to = target.points[i];
        const IqDcOffsetPointRevision2& from = source.points[i];
        to.value = from.value;
        std::copy(from.values.begin(), from.values.end(), to.values.begin());
        // Clears slots past the copied values, which a reused target point could otherwise still
        // hold from earlier contents.
        std::fill(to.values.begin() + from.values.size(), to.values.end(), 0.0);
    }
}

// ---------------------------------------------------------------------------
// IqDcOffsetScalarCalDataStructure

// Reads revisions 2 and 3; checks on lines 38 and 39, writes on line 75.
CALDATAC_DEFINE_RECORD(IqDcOffsetScalarCalDataStructure,
                       RevisionPolicy{2, 3, 3, 3, 3, 3, "CalDataC/IqDcOffsetScalarCalDataStructure", 38, 39, 75})
// ---------------------------------------------------------------------------
// IqImpairmentsConfigTableIqImpairmentsConfigTable

CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableQCorrections)
CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableFilterParameters)
CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableMeasurmentParameter)
CALDATAC_DEFINE_ELEMENT(Settings)
CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableBand)
CALDATAC_DEFINE_ELEMENT(IqImpairmentsConfigTableTable)
CALDATAC_DEFINE_RECORD(IqImpairmentsConfigTableIqImpairmentsConfigTable, singleRevision(kCurrentRevision, "CalDataC/IqImpairmentsConfigTableIqImpairmentsConfigTable", 57))
// ---------------------------------------------------------------------------
// IQ gain, AC gain and impedance

CALDATAC_DEFINE_RECORD(IqGainConfigTable, singleRevision(kCurrentRevision, "CalDataC/IqGainConfigTable"))
CALDATAC_DEFINE_RECORD(IqAcGainScalarCalDataStructure, singleRevision(kCurrentRevision, "CalDataC/IqAcGainScalarCalDataStructure"))
CALDATAC_DEFINE_RECORD(IqImpedanceCalDataStructure, singleRevision(kCurrentRevision, "CalDataC/IqImpedanceCalDataStructure"))
// ---------------------------------------------------------------------------
// Vertical ranges, configuration policy, ADC input-buffer data

CALDATAC_DEFINE_RECORD(IqInVerticalRange, singleRevision(kCurrentRevision, "CalDataC/IqInVerticalRange"))
CALDATAC_DEFINE_RECORD(IqOutVerticalRange, singleRevision(kCurrentRevision, "CalDataC/IqOutVerticalRange"))
CALDATAC_DEFINE_RECORD(IqConfigPolicy, singleRevision(kCurrentRevision, "CalDataC/IqConfigPolicy"))
CALDATAC_DEFINE_RECORD(IqAdcInputBufferMeasData, singleRevision(kCurrentRevision, "CalDataC/IqAdcInputBufferMeasData", 57))

}  // namespace CalDataC
