/*
 * Caches temperature readings by sensor name. A sensor is read through the session only when its
 * entry's lifetime has run out or the entry is marked stale. getReading makes an entry the first
 * time a name is asked for, and each entry shares the cache's nanosecond clock.
 */
#include <orvelexpert/TemperatureCache.h>

#include <qvapal/timing.h>

#include <utility>

namespace OrvelVudEVIExpert {

TemperatureCache::Entry::Entry(std::string name, const Clock& clock) : name_(std::move(name)), clock_(clock) {}

double TemperatureCache::Entry::get(rfplat::RFPlatInterface& session) {
    std::uint64_t elapsed = accumulated_;
    if (running_) elapsed += clock_() - start_;
    // The clock is in nanoseconds; for example, 2,500,000,000 ns elapsed gives 2500 ms, which is
    // then compared with lifetime_.
    const std::uint64_t milliseconds = elapsed / 1000 / 1000;
    if (milliseconds < lifetime_) return getCached(session);
    return refresh(session);
}

double TemperatureCache::Entry::getCached(rfplat::RFPlatInterface& session) {
    if (stale_) read(session);
    return value_;
}

double TemperatureCache::Entry::refresh(rfplat::RFPlatInterface& session) {
    read(session);
    return value_;
}

void TemperatureCache::Entry::read(rfplat::RFPlatInterface& session) {
    // Nothing changes before the reading is in hand.
    const double value = session.getTemperature(name_.c_str(), channel_);
    value_ = value;
    stale_ = false;
    accumulated_ = 0;
    // The timer restarts at every reading, so the lifetime counts from the last read.
    start_ = clock_();
    running_ = true;
}

TemperatureCache::TemperatureCache()
    : TemperatureCache([] { return static_cast<std::uint64_t>(qvapal::monotonicNanoseconds()); }) {}

TemperatureCache::TemperatureCache(Clock clock) : clock_(std::move(clock)) {}

double TemperatureCache::getReading(rfplat::RFPlatInterface& session, const std::string& name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) it = entries_.emplace(name, std::make_unique<Entry>(name, clock_)).first;
    return it->second->get(session);
}

}  // namespace OrvelVudEVIExpert
