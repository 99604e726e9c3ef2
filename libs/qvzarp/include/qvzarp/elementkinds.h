// The eleven element kinds of the FPGA session's typed operations.
//
// Every typed operation comes as a family of eleven consecutive virtual
// slots, one per kind, always in this order. The X-macro lists them once so
// that every family is declared (and implemented) in the same order.
#ifndef QVZARP_ELEMENTKINDS_H
#define QVZARP_ELEMENTKINDS_H

#include <cstdint>

//   kind  name  type            width
//   0     Bool  bool            1
//   1     I8    std::int8_t     1
//   2     I16   std::int16_t    2
//   3     I32   std::int32_t    4
//   4     I64   std::int64_t    8
//   5     U8    std::uint8_t    1
//   6     U16   std::uint16_t   2
//   7     U32   std::uint32_t   4
//   8     U64   std::uint64_t   8
//   9     Sgl   float           4
//   10    Dbl   double          8
#define QVZARP_ELEMENT_KINDS(X) \
    X(Bool, bool)               \
    X(I8, std::int8_t)          \
    X(I16, std::int16_t)        \
    X(I32, std::int32_t)        \
    X(I64, std::int64_t)        \
    X(U8, std::uint8_t)         \
    X(U16, std::uint16_t)       \
    X(U32, std::uint32_t)       \
    X(U64, std::uint64_t)       \
    X(Sgl, float)               \
    X(Dbl, double)

namespace qvzarp {

constexpr unsigned kElementKindCount = 11;

static_assert(sizeof(bool) == 1 && sizeof(float) == 4 && sizeof(double) == 8,
              "element widths are part of the host contract");

}  // namespace qvzarp

#endif
