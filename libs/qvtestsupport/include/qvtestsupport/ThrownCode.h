// The status code an action throws, for tests that expect a failure.
#ifndef QVTESTSUPPORT_THROWNCODE_H
#define QVTESTSUPPORT_THROWNCODE_H

#include <gtest/gtest.h>
#include <qverr/exception.h>

#include <cstdint>

namespace qvtestsupport {

// The code of the qverr exception `action` throws. Fails the test and
// returns 0 when it throws nothing or something else, so that a call that
// should fail cannot pass by returning.
template <typename Action>
std::int32_t thrownCode(Action&& action) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown";
    } catch (const qverr::ExceptionBase& error) {
        return error.code();
    } catch (...) {
        ADD_FAILURE() << "not a qverr exception";
    }
    return 0;
}

}  // namespace qvtestsupport

#endif
