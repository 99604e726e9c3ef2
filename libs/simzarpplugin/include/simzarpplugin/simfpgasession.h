// Sessions on simulated FPGA devices. No hardware stands behind them: reads
// deliver zeros, writes are dropped, FIFO operations never time out, and only
// the device's identity and a small session state are kept.
#ifndef SIMZARPPLUGIN_SIMFPGASESSION_H
#define SIMZARPPLUGIN_SIMFPGASESSION_H

#include <qvzarp/fpgasession.h>
#include <qvzarp/fpgasessiontraditional.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace simZARPplugin {

// What a session knows of its device, copied when it is opened.
struct SimDeviceIdentity {
    std::int32_t deviceNumber = -1;
    std::string modelName;
    std::uint32_t productId = 0;
    std::string uuid;
};

class SimFpgaSession final : public virtual qvzarp::IFpgaSession180 {
  public:
    // The pool grows by at least this much, so that a host polling a FIFO
    // does not allocate on every call.
    static constexpr std::size_t kPoolGrowth = 0x4000;

    explicit SimFpgaSession(SimDeviceIdentity identity);
    ~SimFpgaSession() override;
    SimFpgaSession(const SimFpgaSession&) = delete;
    SimFpgaSession& operator=(const SimFpgaSession&) = delete;

    std::int32_t getInterfaceVersion() override;
    qvzarp::IFpgaSessionTraditional* openTraditionalSession(std::uint32_t reserved,
                                                            nQVAPALS100::tStatus& status) override;
    qvzarp::IFpgaSession180* clone(nQVAPALS100::tStatus& status) override;
    void reserved3() override;
    void release() override;
    void close() override;

#define SIMZARP_OVERRIDE_TYPED(Name, Type)                                                                 \
    Type read##Name(std::uint32_t indicator) override;                                                     \
    void write##Name(std::uint32_t indicator, Type value) override;                                        \
    void readArray##Name(std::uint32_t indicator, Type* array, std::size_t count, std::uint32_t reserved,  \
                         nQVAPALS100::tStatus& status) override;                                           \
    void writeArray##Name(std::uint32_t indicator, const Type* array, std::size_t count,                   \
                          std::uint32_t reserved, nQVAPALS100::tStatus& status) override;                  \
    void readFifo##Name(std::uint32_t fifo, Type* data, std::size_t count, std::uint32_t timeoutMs,        \
                        bool& timedOut, std::size_t* remaining, nQVAPALS100::tStatus& status) override;    \
    void writeFifo##Name(std::uint32_t fifo, const Type* data, std::size_t count, std::uint32_t timeoutMs, \
                         bool& timedOut, std::size_t* remaining, nQVAPALS100::tStatus& status) override;   \
    void acquireFifoReadElements##Name(std::uint32_t fifo, Type*& elements, std::size_t count,             \
                                       std::uint32_t timeoutMs, bool& timedOut, std::size_t& acquired,     \
                                       std::size_t* remaining, nQVAPALS100::tStatus& status) override;     \
    void acquireFifoWriteElements##Name(std::uint32_t fifo, Type*& elements, std::size_t count,            \
                                        std::uint32_t timeoutMs, bool& timedOut, std::size_t& acquired,    \
                                        std::size_t* remaining, nQVAPALS100::tStatus& status) override;
    QVZARP_ELEMENT_KINDS(SIMZARP_OVERRIDE_TYPED)
#undef SIMZARP_OVERRIDE_TYPED

    void stateChange50() override;
    void stateChange51() override;
    void stateChange52() override;
    void stateChange53() override;
    void reserved54() override;
    void reserved55() override;
    std::uint32_t echo(std::uint32_t value) override;
    void reserved57() override;
    void echoPointer(std::uint32_t reserved, void* pointer, void*& target) override;
    void reserved59() override;
    void reserved60() override;
    void reserved105() override;
    const char* queryText() override;
    void query107(std::uint32_t reserved, std::uint64_t* value) override;
    void query108(std::uint32_t* value32, std::uint64_t* value64) override;
    void query109(std::uint32_t reserved1, std::uint32_t reserved2, std::uint32_t* value) override;
    void query110(std::uint32_t reserved1, std::uint32_t reserved2, std::uint32_t* value) override;
    void query111(std::uint32_t reserved, std::uint32_t& value) override;
    void reserved112() override;
    void reserved115() override;
    void reserved116() override;
    void reserved117() override;
    std::int32_t getState() override;

  private:
    template <typename T>
    void readArray(T* array, std::size_t count, nQVAPALS100::tStatus& status) noexcept;
    template <typename T>
    void readFifo(T* data, std::size_t count, bool& timedOut, std::size_t* remaining,
                  nQVAPALS100::tStatus& status) noexcept;
    static void writeFifo(std::size_t count, bool& timedOut, std::size_t* remaining) noexcept;
    template <typename T>
    void acquireElements(T*& elements, std::size_t count, bool& timedOut, std::size_t& acquired,
                         std::size_t* remaining, nQVAPALS100::tStatus& status) noexcept;
    // A pool block of at least count * width bytes, or false with the status
    // set (-52000: too large or out of memory).
    bool acquireBlock(std::size_t count, std::size_t width, void*& block,
                      nQVAPALS100::tStatus& status) noexcept;

    std::atomic<std::int32_t> state_{1};
    const SimDeviceIdentity identity_;

    // FIFO element pool shared by every acquisition slot. Every block stays
    // allocated until the session ends, so elements handed out earlier stay
    // valid after the pool grew. Growth runs under the mutex; the fit check
    // does not lock: a grower publishes the block before the capacity, and a
    // reader loads the capacity before the block, so a reader that sees a
    // large enough capacity gets a block at least that large.
    std::atomic<unsigned char*> poolBlock_{nullptr};
    std::atomic<std::size_t> poolCapacity_{0};
    std::vector<std::unique_ptr<unsigned char[]>> poolBlocks_;
    std::mutex poolMutex_;
};

class SimTraditionalFpgaSession final : public virtual qvzarp::IFpgaSessionTraditional {
  public:
    explicit SimTraditionalFpgaSession(SimDeviceIdentity identity);
    ~SimTraditionalFpgaSession() override;
    SimTraditionalFpgaSession(const SimTraditionalFpgaSession&) = delete;
    SimTraditionalFpgaSession& operator=(const SimTraditionalFpgaSession&) = delete;

    std::uint32_t getNumericAttribute(std::uint32_t id) override;
    void getStringAttribute(std::uint32_t id, char* buffer, std::uint32_t size, std::int32_t* length,
                            nQVAPALS100::tStatus& status) override;
    void reserved2() override;
    void reserved3() override;
    void reserved4() override;
    void reserved5() override;
    void reserved6() override;
    void reserved7() override;
    void reserved8() override;
    void reserved9() override;
    void reserved10() override;
    void reserved11() override;
    void reserved12() override;
    void reserved13() override;
    void reserved14() override;
    void reserved15() override;
    void reserved16() override;
    void reserved17() override;
    void reserved18() override;
    void reserved19() override;
    void reserved20() override;
    void reserved21() override;
    void reserved22() override;
    std::int32_t query23() override;
    std::int32_t query24() override;
    std::int32_t query25() override;
    std::int32_t query26() override;
    void reserved27() override;
    void reserved28() override;
    void reserved29() override;
    void reserved30() override;
    std::int32_t query31() override;
    std::int32_t query32() override;
    void reserved33() override;
    void reserved34() override;
    std::uint32_t echo(std::uint32_t value) override;
    void release() override;
    void reserved37() override;
    void reserved38() override;

  private:
    const SimDeviceIdentity identity_;
};

}  // namespace simZARPplugin

#endif
