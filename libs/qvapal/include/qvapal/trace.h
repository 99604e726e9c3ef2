// Trace text sent to a pluggable destination. The one destination of this
// system writes through the debug printer to standard error. A global
// trace object over a static console destination exists while the library
// is loaded.
#ifndef QVAPAL_TRACE_H
#define QVAPAL_TRACE_H

#include <qvapal/namespaces.h>

#include <cstddef>

namespace qvapal {

class iTraceDestination {
public:
    virtual ~iTraceDestination() = default;
    virtual void print(const char* text) = 0;
    // Prints at most `count` characters of `text`.
    virtual void printCounted(const char* text, std::size_t count) = 0;
    virtual void open() = 0;
    // Writes the destination's description into buffer[size], cut to fit
    // and always NUL-terminated; stores the size the whole description
    // needs (its NUL included) in `needed` when given, even for a null
    // buffer.
    virtual void describe(char* buffer, std::size_t size, std::size_t* needed) = 0;
    virtual bool isOpen() = 0;
    virtual void close() = 0;
    virtual const char* name() = 0;
};

class tConsoleTraceDestination : public iTraceDestination {
public:
    static constexpr const char kDescription[] = " --destination apal";

    void print(const char* text) override;
    void printCounted(const char* text, std::size_t count) override;
    void open() override {}
    void describe(char* buffer, std::size_t size, std::size_t* needed) override;
    bool isOpen() override { return true; }
    void close() override {}
    const char* name() override { return "qvsdbg_printf"; }
};

class tTrace {
public:
    // The destination is not owned.
    explicit tTrace(iTraceDestination* destination) noexcept : destination_(destination) {}
    tTrace(const tTrace&) = delete;
    tTrace& operator=(const tTrace&) = delete;
    virtual ~tTrace();

    iTraceDestination* destination() const noexcept { return destination_; }
    bool isEnabled() const noexcept { return enabled_; }

private:
    iTraceDestination* destination_;
    bool enabled_ = true;
};

// The global trace object and its console destination.
tTrace& globalTrace() noexcept;

}  // namespace qvapal

#endif
