#include <vudevicpp/item.h>

namespace vudevicpp {

Item::~Item() = default;

}  // namespace vudevicpp
