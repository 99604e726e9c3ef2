// Raising a product error whose message names what went wrong: the code at a
// raise site, an elaboration for the translator, and whatever usages the
// caller appends after it.
#ifndef QVKZL_RAISE_H
#define QVKZL_RAISE_H

#include <qvkzl/OrderedDataBuilder.h>

#include <qverr/exception.h>
#include <qverr/status.h>

#include <cstdint>

namespace qvkzl {

// Throws a qverr::Exception carrying `code` raised at `location`, with the
// elaboration first in "ordered_data" and then what `addUsages(builder)`
// adds. A status that cannot take the payload is thrown with what it holds.
template <class AddUsages>
[[noreturn]] void raiseWithElaboration(std::int32_t code, const qverr::SourceLocation& location,
                                       const char* elaboration, AddUsages&& addUsages) {
    qverr::Exception error;
    if (error.status().setCodeAt(code, location)) {
        error.status().payloadCursor(2);
        OrderedDataBuilder builder(error.status(), kTranslatorName);
        builder.addElaboration(elaboration);
        addUsages(builder);
    }
    throw error;
}

[[noreturn]] inline void raiseWithElaboration(std::int32_t code, const qverr::SourceLocation& location,
                                              const char* elaboration) {
    raiseWithElaboration(code, location, elaboration, [](OrderedDataBuilder&) {});
}

}  // namespace qvkzl

#endif
