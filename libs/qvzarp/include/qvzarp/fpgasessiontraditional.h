// The attribute-style session a host opens from an FPGA session.
#ifndef QVZARP_FPGASESSIONTRADITIONAL_H
#define QVZARP_FPGASESSIONTRADITIONAL_H

#include <qvapal/status.h>

#include <cstdint>

namespace qvzarp {

// Attribute identifiers the host asks for. Numeric and text attributes are
// numbered independently.
constexpr std::uint32_t kNumericAttributeDeviceNumber = 1;
constexpr std::uint32_t kNumericAttributeProductId = 2;
constexpr std::uint32_t kStringAttributeModelName = 0;
constexpr std::uint32_t kStringAttributeResourceName = 2;  // "ZARP" and the device number
constexpr std::uint32_t kStringAttributeUuid = 17;

// The host calls this interface by virtual slot: the declaration order below
// is the contract (41 slots, the destructor pair at 39 and 40). Slots whose
// host meaning is not used by any implementation here are named by slot.
class IFpgaSessionTraditional {
  public:
    /* 0 */ virtual std::uint32_t getNumericAttribute(std::uint32_t id) = 0;
    // Writes the text of attribute `id` into `buffer` (`size` bytes, NUL
    // included) with the rule of copyStringOut: `length` receives the text
    // length even when the buffer is too small.
    /* 1 */ virtual void getStringAttribute(std::uint32_t id, char* buffer, std::uint32_t size,
                                            std::int32_t* length, nQVAPALS100::tStatus& status) = 0;
    /* 2 */ virtual void reserved2() = 0;
    /* 3 */ virtual void reserved3() = 0;
    /* 4 */ virtual void reserved4() = 0;
    /* 5 */ virtual void reserved5() = 0;
    /* 6 */ virtual void reserved6() = 0;
    /* 7 */ virtual void reserved7() = 0;
    /* 8 */ virtual void reserved8() = 0;
    /* 9 */ virtual void reserved9() = 0;
    /* 10 */ virtual void reserved10() = 0;
    /* 11 */ virtual void reserved11() = 0;
    /* 12 */ virtual void reserved12() = 0;
    /* 13 */ virtual void reserved13() = 0;
    /* 14 */ virtual void reserved14() = 0;
    /* 15 */ virtual void reserved15() = 0;
    /* 16 */ virtual void reserved16() = 0;
    /* 17 */ virtual void reserved17() = 0;
    /* 18 */ virtual void reserved18() = 0;
    /* 19 */ virtual void reserved19() = 0;
    /* 20 */ virtual void reserved20() = 0;
    /* 21 */ virtual void reserved21() = 0;
    /* 22 */ virtual void reserved22() = 0;
    /* 23 */ virtual std::int32_t query23() = 0;
    /* 24 */ virtual std::int32_t query24() = 0;
    /* 25 */ virtual std::int32_t query25() = 0;
    /* 26 */ virtual std::int32_t query26() = 0;
    /* 27 */ virtual void reserved27() = 0;
    /* 28 */ virtual void reserved28() = 0;
    /* 29 */ virtual void reserved29() = 0;
    /* 30 */ virtual void reserved30() = 0;
    /* 31 */ virtual std::int32_t query31() = 0;
    /* 32 */ virtual std::int32_t query32() = 0;
    /* 33 */ virtual void reserved33() = 0;
    /* 34 */ virtual void reserved34() = 0;
    /* 35 */ virtual std::uint32_t echo(std::uint32_t value) = 0;
    // Destroys the session; the pointer is invalid afterwards.
    /* 36 */ virtual void release() = 0;
    /* 37 */ virtual void reserved37() = 0;
    /* 38 */ virtual void reserved38() = 0;
    /* 39, 40 */ virtual ~IFpgaSessionTraditional() = default;
};

}  // namespace qvzarp

#endif
