// The last temperature reading of each named signal path, reused for 500 ms
// so that property requests in quick succession do not each ask the
// hardware library.
//
// The owner opens a platform session per request and hands it in; the cache
// decides whether the session is asked. A failed read leaves the entry as
// it was (a never-read entry stays stale, an expired one expired), so the
// next request reads again and an old value is never returned for it.
//
// No lock: the owner serialises its fill operations.
#ifndef ORVELEXPERT_TEMPERATURECACHE_H
#define ORVELEXPERT_TEMPERATURECACHE_H

#include <rfplat/RFPlatProxy.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace OrvelVudEVIExpert {

class TemperatureCache {
  public:
    // Monotonic time in nanoseconds.
    using Clock = std::function<std::uint64_t()>;

    class Entry {
      public:
        Entry(std::string name, const Clock& clock);

        // The reading, read anew when stale or 500 ms old or older.
        double get(rfplat::RFPlatInterface& session);
        // The kept reading; read first when stale.
        double getCached(rfplat::RFPlatInterface& session);
        // Reads, then answers the new reading.
        double refresh(rfplat::RFPlatInterface& session);
        // Asks the session; on success the entry is fresh from now on.
        void read(rfplat::RFPlatInterface& session);

        bool stale() const noexcept { return stale_; }

      private:
        std::string name_;
        std::uint32_t lifetime_ = 500;  // milliseconds
        std::uint32_t channel_ = 1;
        std::uint64_t start_ = 0;
        std::uint64_t accumulated_ = 0;
        bool running_ = false;
        double value_ = 0.0;
        bool stale_ = true;
        const Clock& clock_;
    };

    // Over CLOCK_MONOTONIC.
    TemperatureCache();
    // Over `clock` (tests drive time by hand).
    explicit TemperatureCache(Clock clock);
    TemperatureCache(const TemperatureCache&) = delete;
    TemperatureCache& operator=(const TemperatureCache&) = delete;

    // The temperature of `name`, at most 500 ms old. Raises what the
    // session's read raises.
    double getReading(rfplat::RFPlatInterface& session, const std::string& name);

  private:
    Clock clock_;
    std::map<std::string, std::unique_ptr<Entry>> entries_;
};

}  // namespace OrvelVudEVIExpert

#endif
