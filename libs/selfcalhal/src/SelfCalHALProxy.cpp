/*
 * Wraps one self-calibration session handle around a bound function table: the constructor checks
 * that open and close exist and then opens the handle, and the destructor closes it. Each
 * operation first refuses a missing function, then forwards the handle and its arguments and
 * passes the returned code to checkReturnCode. Both kinds of fault carry kFile and the same fixed
 * line of that operation in their payload.
 */
#include <selfcalhal/SelfCalHALProxy.h>

#include <haldynlib/ProxyErrors.h>

namespace selfcalhal {

namespace {

constexpr char kFile[] = "dep_mirror/deps/SelfCalHALProxy/includes/SelfCalHALProxy/SelfCalHALProxy";

// The operations raise a missing function and a failed call at one site.
void require(bool available, std::int32_t line) {
    if (!available) haldynlib::throwMissingFunction(kFile, line);
}

}  // namespace

SelfCalHALProxy::SelfCalHALProxy(const selfcalhaldynlib::SelfCalHALInterface& table, const char* descriptor,
                                 void* context)
    : table_(&table) {
    // Close is tested here as well because the destructor calls selfcal_close without any test;
    // with either one missing, nothing is opened.
    require(table_->has_selfcal_open() && table_->has_selfcal_close(), 31);
    // If the open throws, construction does not complete, so the destructor and its close never
    // run for this handle.
    haldynlib::checkReturnCode(table_->selfcal_open(descriptor, context, &handle_), kFile, 35);
}

SelfCalHALProxy::~SelfCalHALProxy() { table_->selfcal_close(handle_); }

void SelfCalHALProxy::intermediateSelfTestDevice(qverr::Status* result) {
    require(table_->has_selfcal_intermediateSelfTestDevice(), 50);
    haldynlib::checkReturnCode(table_->selfcal_intermediateSelfTestDevice(handle_, result), kFile, 50);
}

void SelfCalHALProxy::selfCalibrate(const std::string& text) {
    require(table_->has_selfcal_selfCalibrate(), 56);
    haldynlib::checkReturnCode(table_->selfcal_selfCalibrate(handle_, text.c_str()), kFile, 56);
}

void SelfCalHALProxy::standaloneSelfCalibrate() {
    require(table_->has_selfcal_standaloneSelfCalibrate(), 62);
    haldynlib::checkReturnCode(table_->selfcal_standaloneSelfCalibrate(handle_), kFile, 62);
}

void SelfCalHALProxy::Rcvr_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1,
                                              double v2, double v3, double v4, double v5) {
    require(table_->has_selfcal_Rcvr_SelfCalibrateRange(), 70);
    // The uint8_t flag widens to the table's uint32_t parameter.
    haldynlib::checkReturnCode(
        table_->selfcal_Rcvr_SelfCalibrateRange(handle_, text.c_str(), p, flag, v1, v2, v3, v4, v5), kFile, 70);
}

void SelfCalHALProxy::Gnrt_SelfCalibrateRange(const std::string& text, void* p, std::uint8_t flag, double v1,
                                              double v2, double v3, double v4, double v5) {
    require(table_->has_selfcal_Gnrt_SelfCalibrateRange(), 78);
    haldynlib::checkReturnCode(
        table_->selfcal_Gnrt_SelfCalibrateRange(handle_, text.c_str(), p, flag, v1, v2, v3, v4, v5), kFile, 78);
}

}  // namespace selfcalhal
