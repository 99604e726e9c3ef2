/*
 * Registers the synthesizer calibration record types through CALDATAC_DEFINE_RECORD, each with a
 * revision policy, and their nested element types through CALDATAC_DEFINE_ELEMENT. It also
 * provides sortSettlingPoints, which reorders a SettlingTimeData table held as two parallel
 * vectors. The sort moves each time together with its key, so index i of times still belongs to
 * index i of keys afterwards.
 */
#include <caldatac/synthesizer.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace CalDataC {

// Sorts the table by ascending key only when the scan finds a key greater than the key after it.
// Otherwise both vectors are returned exactly as they came in.
void sortSettlingPoints(SettlingTimeData& data) {
    bool ordered = true;
    // The !(a > b) test counts equal neighbours as ordered, so keys {1, 2, 2} return at once
    // without any copying.
    for (std::size_t i = 1; i < data.keys.size() && ordered; ++i) ordered = !(data.keys[i - 1] > data.keys[i]);
    if (ordered) return;

    std::vector<std::pair<double, double>> points;
    points.reserve(data.keys.size());
    // times.at(i) throws std::out_of_range when times is shorter than keys. That happens before
    // either vector is cleared, so the table is left as it was.
    for (std::size_t i = 0; i < data.keys.size(); ++i) points.emplace_back(data.keys[i], data.times.at(i));
    // Keys alone decide the order. Less-than is no strict weak order once a
    // NaN takes part, and a sort given such an order may leave the range, so
    // NaN keys rank after every number (and equal to each other).
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
        if (std::isnan(a.first)) return false;
        if (std::isnan(b.first)) return true;
        // std::sort is not stable, so two points with equal keys may come out with their times in
        // either order.
        return a.first < b.first;
    });
    // Rebuilds both vectors from the sorted pairs, so times ends with exactly keys.size() entries.
    data.keys.clear();
    data.times.clear();
    for (const auto& point : points) {
        data.keys.push_back(point.first);
        data.times.push_back(point.second);
    }
}

// ---------------------------------------------------------------------------
// FrequencySettling

CALDATAC_DEFINE_RECORD(FrequencySettling, singleRevision(kCurrentRevision, "CalDataC/FrequencySettling"))
// ---------------------------------------------------------------------------
// SettlingTime

// This class reports its checks on lines 91, 92 and 113.
CALDATAC_DEFINE_RECORD(SettlingTime, RevisionPolicy{1, 1, 1, 1, 1, 1, "CalDataC/SettlingTime", 91, 92, 113})
// ---------------------------------------------------------------------------
// SettlingTimeDelta

CALDATAC_DEFINE_RECORD(SettlingTimeDelta, singleRevision(kCurrentRevision, "CalDataC/SettlingTimeDelta"))
// ---------------------------------------------------------------------------
// VcoConfigTableVcoConfigTable

CALDATAC_DEFINE_ELEMENT(VcoConfigTableFreqTable)
CALDATAC_DEFINE_ELEMENT(VcoConfigTableResponse)
CALDATAC_DEFINE_ELEMENT(VcoConfigTableBand)
CALDATAC_DEFINE_ELEMENT(VcoConfigTableTable)
CALDATAC_DEFINE_RECORD(VcoConfigTableVcoConfigTable, singleRevision(kCurrentRevision, "CalDataC/VcoConfigTableVcoConfigTable"))
// ---------------------------------------------------------------------------
// VirtualSynthGroupBData

CALDATAC_DEFINE_RECORD(VirtualSynthGroupBData, singleRevision(kCurrentRevision, "CalDataC/VirtualSynthGroupBData", 62))
// ---------------------------------------------------------------------------
// Qv6417DdsDllSettings

CALDATAC_DEFINE_RECORD(Qv6417DdsDllSettings, singleRevision(kCurrentRevision, "CalDataC/Qv6417DdsDllSettings", 57))
// ---------------------------------------------------------------------------
// Qv6417FrequencyPlan

CALDATAC_DEFINE_RECORD(Qv6417FrequencyPlan, singleRevision(kCurrentRevision, "CalDataC/Qv6417FrequencyPlan"))
// ---------------------------------------------------------------------------
// Lmx2592ConfigTable

CALDATAC_DEFINE_RECORD(Lmx2592ConfigTable, singleRevision(kCurrentRevision, "CalDataC/Lmx2592ConfigTable", 57))
// ---------------------------------------------------------------------------
// Hmc703Settings

CALDATAC_DEFINE_RECORD(Hmc703Settings, singleRevision(kCurrentRevision, "CalDataC/Hmc703Settings"))
// ---------------------------------------------------------------------------
// IfOffsetsMapConfigTable

CALDATAC_DEFINE_RECORD(IfOffsetsMapConfigTable, singleRevision(kCurrentRevision, "CalDataC/IfOffsetsMapConfigTable"))
// ---------------------------------------------------------------------------
// SignalPathDelay

CALDATAC_DEFINE_RECORD(SignalPathDelay, singleRevision(kCurrentRevision, "CalDataC/SignalPathDelay"))

}  // namespace CalDataC
