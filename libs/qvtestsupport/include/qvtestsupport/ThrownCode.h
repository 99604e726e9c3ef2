// The status code an action throws, for tests that expect a failure.
#ifndef QVTESTSUPPORT_THROWNCODE_H
#define QVTESTSUPPORT_THROWNCODE_H

#include <gtest/gtest.h>
#include <qverr/exception.h>

#include <cstdint>
#include <string>

namespace qvtestsupport {

// The code of the qverr exception `action` throws, and its payload when
// `payload` is given. Fails the test and returns 0 when it throws nothing or
// something else, so that a call that should fail cannot pass by returning.
template <typename Action>
std::int32_t thrownCode(Action&& action, std::string* payload = nullptr) {
    try {
        action();
        ADD_FAILURE() << "nothing thrown";
    } catch (const qverr::ExceptionBase& error) {
        if (payload != nullptr) *payload = error.status().payload();
        return error.code();
    } catch (...) {
        ADD_FAILURE() << "not a qverr exception";
    }
    return 0;
}

}  // namespace qvtestsupport

#endif
