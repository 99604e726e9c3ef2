// The FPGA session a host opens on a device.
//
// The host calls these interfaces by virtual slot, so the declaration order
// below is the contract. `IFpgaSession` has slots 0 to 114 (its destructor
// pair at 113 and 114); `IFpgaSession171` appends 115 and 116 and
// `IFpgaSession180` appends 117 and 118. Typed operations come in families of
// eleven slots in the order of QVZARP_ELEMENT_KINDS. Slots whose host meaning
// no implementation here relies on are named by slot.
//
// Arguments that must be present are references; pointer outs may be null.
#ifndef QVZARP_FPGASESSION_H
#define QVZARP_FPGASESSION_H

#include <qvapal/status.h>
#include <qvzarp/elementkinds.h>

#include <cstddef>
#include <cstdint>

namespace qvzarp {

class IFpgaSessionTraditional;
class IFpgaSession180;

// Slots 6 to 16: read one value.
#define QVZARP_DECLARE_SCALAR_READ(Name, Type) virtual Type read##Name(std::uint32_t indicator) = 0;
// Slots 17 to 27: write one value.
#define QVZARP_DECLARE_SCALAR_WRITE(Name, Type) \
    virtual void write##Name(std::uint32_t indicator, Type value) = 0;
// Slots 28 to 38: read `count` values into `array`.
#define QVZARP_DECLARE_ARRAY_READ(Name, Type)                                             \
    virtual void readArray##Name(std::uint32_t indicator, Type* array, std::size_t count, \
                                 std::uint32_t reserved, nQVAPALS100::tStatus& status) = 0;
// Slots 39 to 49: write `count` values from `array`.
#define QVZARP_DECLARE_ARRAY_WRITE(Name, Type)                                                   \
    virtual void writeArray##Name(std::uint32_t indicator, const Type* array, std::size_t count, \
                                  std::uint32_t reserved, nQVAPALS100::tStatus& status) = 0;
// Slots 61 to 71: read `count` elements from a FIFO into `data`; `remaining`
// receives the elements still to come.
#define QVZARP_DECLARE_FIFO_READ(Name, Type)                                                                \
    virtual void readFifo##Name(std::uint32_t fifo, Type* data, std::size_t count, std::uint32_t timeoutMs, \
                                bool& timedOut, std::size_t* remaining, nQVAPALS100::tStatus& status) = 0;
// Slots 72 to 82: write `count` elements from `data` to a FIFO.
#define QVZARP_DECLARE_FIFO_WRITE(Name, Type)                                                     \
    virtual void writeFifo##Name(std::uint32_t fifo, const Type* data, std::size_t count,         \
                                 std::uint32_t timeoutMs, bool& timedOut, std::size_t* remaining, \
                                 nQVAPALS100::tStatus& status) = 0;
// Slots 83 to 93 and 94 to 104: borrow a block of `count` elements of the
// FIFO's host memory for reading or writing in place; `elements` receives the
// block and `acquired` the number of elements it holds.
#define QVZARP_DECLARE_FIFO_ACQUIRE_READ(Name, Type)                                                     \
    virtual void acquireFifoReadElements##Name(                                                          \
        std::uint32_t fifo, Type*& elements, std::size_t count, std::uint32_t timeoutMs, bool& timedOut, \
        std::size_t& acquired, std::size_t* remaining, nQVAPALS100::tStatus& status) = 0;
#define QVZARP_DECLARE_FIFO_ACQUIRE_WRITE(Name, Type)                                                    \
    virtual void acquireFifoWriteElements##Name(                                                         \
        std::uint32_t fifo, Type*& elements, std::size_t count, std::uint32_t timeoutMs, bool& timedOut, \
        std::size_t& acquired, std::size_t* remaining, nQVAPALS100::tStatus& status) = 0;

class IFpgaSession {
  public:
    /* 0 */ virtual std::int32_t getInterfaceVersion() = 0;
    // A new attribute-style session over the same device, owned by the caller.
    /* 1 */ virtual IFpgaSessionTraditional* openTraditionalSession(std::uint32_t reserved,
                                                                    nQVAPALS100::tStatus& status) = 0;
    // A new independent session over the same device, owned by the caller.
    /* 2 */ virtual IFpgaSession180* clone(nQVAPALS100::tStatus& status) = 0;
    /* 3 */ virtual void reserved3() = 0;
    // Both destroy the session; the pointer is invalid afterwards.
    /* 4 */ virtual void release() = 0;
    /* 5 */ virtual void close() = 0;
    /* 6 to 16 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_SCALAR_READ)
    /* 17 to 27 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_SCALAR_WRITE)
    /* 28 to 38 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_ARRAY_READ)
    /* 39 to 49 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_ARRAY_WRITE)
    // Session state transitions (read back through getState).
    /* 50 */ virtual void stateChange50() = 0;
    /* 51 */ virtual void stateChange51() = 0;
    /* 52 */ virtual void stateChange52() = 0;
    /* 53 */ virtual void stateChange53() = 0;
    /* 54 */ virtual void reserved54() = 0;
    /* 55 */ virtual void reserved55() = 0;
    /* 56 */ virtual std::uint32_t echo(std::uint32_t value) = 0;
    /* 57 */ virtual void reserved57() = 0;
    // Stores `pointer` into `target`.
    /* 58 */ virtual void echoPointer(std::uint32_t reserved, void* pointer, void*& target) = 0;
    /* 59 */ virtual void reserved59() = 0;
    /* 60 */ virtual void reserved60() = 0;
    /* 61 to 71 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_FIFO_READ)
    /* 72 to 82 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_FIFO_WRITE)
    /* 83 to 93 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_FIFO_ACQUIRE_READ)
    /* 94 to 104 */ QVZARP_ELEMENT_KINDS(QVZARP_DECLARE_FIFO_ACQUIRE_WRITE)
    /* 105 */ virtual void reserved105() = 0;
    // The text stays valid while the session exists.
    /* 106 */ virtual const char* queryText() = 0;
    /* 107 */ virtual void query107(std::uint32_t reserved, std::uint64_t* value) = 0;
    /* 108 */ virtual void query108(std::uint32_t* value32, std::uint64_t* value64) = 0;
    /* 109 */ virtual void query109(std::uint32_t reserved1, std::uint32_t reserved2,
                                    std::uint32_t* value) = 0;
    /* 110 */ virtual void query110(std::uint32_t reserved1, std::uint32_t reserved2,
                                    std::uint32_t* value) = 0;
    /* 111 */ virtual void query111(std::uint32_t reserved, std::uint32_t& value) = 0;
    /* 112 */ virtual void reserved112() = 0;
    /* 113, 114 */ virtual ~IFpgaSession() = default;
};

class IFpgaSession171 : public IFpgaSession {
  public:
    /* 115 */ virtual void reserved115() = 0;
    /* 116 */ virtual void reserved116() = 0;
};

class IFpgaSession180 : public IFpgaSession171 {
  public:
    /* 117 */ virtual void reserved117() = 0;
    /* 118 */ virtual std::int32_t getState() = 0;
};

}  // namespace qvzarp

#endif
