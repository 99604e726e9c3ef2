/*
 * Out-of-line throwers for checked casts and arithmetic, each raising OutOfRange tagged with the
 * caller's line.
 */
#include <qvcmn/checked.h>

#include "throw.h"

namespace qv::cmn::checked {

void throwNumericCast(int line)
{
    throw exception::OutOfRange(line, "NumericCast");
}

void throwSafeInteger(int line)
{
    throw exception::OutOfRange(line, "SafeInteger");
}

}  // namespace qv::cmn::checked
