// Raising the JSON helpers' errors as qverr exceptions.
#ifndef QVJSONLH_SRC_RAISE_H
#define QVJSONLH_SRC_RAISE_H

#include <qverr/exception.h>
#include <qvapal/status.h>

#include <cstdint>

namespace qvjsonlh {

constexpr const char* kComponent = qvapal::kComponentName;

// Throws a qverr::Exception whose status holds `code` raised at `site`.
[[noreturn]] inline void raise(const qverr::SourceLocation& site, std::int32_t code) {
    qverr::Exception error;
    error.status().setCodeAt(code, site);
    throw error;
}

}  // namespace qvjsonlh

#endif
