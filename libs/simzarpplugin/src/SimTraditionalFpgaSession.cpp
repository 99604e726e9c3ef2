/*
 * Answers attribute queries for a simulated device from the identity copied at construction. It
 * supplies the device number, product id, model name, uuid, a resource name built from the device
 * number, and a few fixed numeric values. All other slots do nothing or return 0, and release
 * deletes the object.
 */
#include <qvzarp/codes.h>
#include <simzarpplugin/simfpgasession.h>

#include <cstdio>
#include <string>
#include <utility>

#include "raisesites.h"

namespace simZARPplugin {

SimTraditionalFpgaSession::SimTraditionalFpgaSession(SimDeviceIdentity identity)
    : identity_(std::move(identity)) {}

SimTraditionalFpgaSession::~SimTraditionalFpgaSession() = default;

std::uint32_t SimTraditionalFpgaSession::getNumericAttribute(std::uint32_t id) {
    switch (id) {
        case qvzarp::kNumericAttributeDeviceNumber:
            // The signed device number is reinterpreted as unsigned, so the default -1 reads back
            // as 0xFFFFFFFF.
            return static_cast<std::uint32_t>(identity_.deviceNumber);
        case qvzarp::kNumericAttributeProductId:
            return identity_.productId;
        // Fixed answers a host expects from a device without real hardware.
        case 28:
            return 0xFFFFFFFFu;
        case 74:
        case 91:
            return 1;
        default:
            // Every id not listed above, including any unknown one, reads as 0.
            return 0;
    }
}

void SimTraditionalFpgaSession::getStringAttribute(std::uint32_t id, char* buffer, std::uint32_t size,
                                                   std::int32_t* length, nQVAPALS100::tStatus& status) {
    // A fatal status leaves the buffer and the length untouched.
    if (status.isFatal()) return;
    try {
        std::string text;
        switch (id) {
            case qvzarp::kStringAttributeModelName:
                text = identity_.modelName;
                break;
            case qvzarp::kStringAttributeResourceName: {
                // 32 bytes hold the longest possible name. A device number of -1 prints as
                // ZARP4294967295, which is 14 characters plus the NUL, and device 3 gives ZARP3.
                char name[32];
                std::snprintf(name, sizeof name, "ZARP%u", static_cast<unsigned>(identity_.deviceNumber));
                text = name;
                break;
            }
            case qvzarp::kStringAttributeUuid:
                text = identity_.uuid;
                break;
            default:
                // Unknown attributes read as an empty text; the length out is
                // left alone.
                if (buffer && size != 0) buffer[0] = '\0';
                return;
        }
        // Copying the identity text into text can throw bad_alloc, which the catch turns into a
        // memory-full status through mapCurrentException.
        qvzarp::copyStringOut(text.c_str(), buffer, size, length, status);
    } catch (...) {
        mapCurrentException(status, sites::kStringAttribute);
    }
}

// Reserved slots 2 to 22 accept the call and do nothing.
void SimTraditionalFpgaSession::reserved2() {}
void SimTraditionalFpgaSession::reserved3() {}
void SimTraditionalFpgaSession::reserved4() {}
void SimTraditionalFpgaSession::reserved5() {}
void SimTraditionalFpgaSession::reserved6() {}
void SimTraditionalFpgaSession::reserved7() {}
void SimTraditionalFpgaSession::reserved8() {}
void SimTraditionalFpgaSession::reserved9() {}
void SimTraditionalFpgaSession::reserved10() {}
void SimTraditionalFpgaSession::reserved11() {}
void SimTraditionalFpgaSession::reserved12() {}
void SimTraditionalFpgaSession::reserved13() {}
void SimTraditionalFpgaSession::reserved14() {}
void SimTraditionalFpgaSession::reserved15() {}
void SimTraditionalFpgaSession::reserved16() {}
void SimTraditionalFpgaSession::reserved17() {}
void SimTraditionalFpgaSession::reserved18() {}
void SimTraditionalFpgaSession::reserved19() {}
void SimTraditionalFpgaSession::reserved20() {}
void SimTraditionalFpgaSession::reserved21() {}
void SimTraditionalFpgaSession::reserved22() {}
// These query slots return 0 whatever the device.
std::int32_t SimTraditionalFpgaSession::query23() { return 0; }
std::int32_t SimTraditionalFpgaSession::query24() { return 0; }
std::int32_t SimTraditionalFpgaSession::query25() { return 0; }
std::int32_t SimTraditionalFpgaSession::query26() { return 0; }
void SimTraditionalFpgaSession::reserved27() {}
void SimTraditionalFpgaSession::reserved28() {}
void SimTraditionalFpgaSession::reserved29() {}
void SimTraditionalFpgaSession::reserved30() {}
std::int32_t SimTraditionalFpgaSession::query31() { return 0; }
std::int32_t SimTraditionalFpgaSession::query32() { return 0; }
void SimTraditionalFpgaSession::reserved33() {}
void SimTraditionalFpgaSession::reserved34() {}
std::uint32_t SimTraditionalFpgaSession::echo(std::uint32_t value) { return value; }
// Destroys the session along with its copy of the identity; the host's pointer dangles afterwards.
void SimTraditionalFpgaSession::release() { delete this; }
void SimTraditionalFpgaSession::reserved37() {}
void SimTraditionalFpgaSession::reserved38() {}

}  // namespace simZARPplugin
