// A radio-head session on an IF module's device interface path, through
// which the platform hardware library reports radio heads being connected
// and disconnected.
//
// Error conventions as for every session proxy (<haldynlib/ProxyErrors.h>).
// The library calls the registered callback on a thread of its own; no call
// arrives once the destructor has closed the session.
#ifndef ORVHEAD_ORVHEADPROXY_H
#define ORVHEAD_ORVHEADPROXY_H

#include <haldynlib/LibBinding.h>
#include <orvhead/orvHead.h>

#include <cstdint>

namespace orvhead {

class orvHeadInterface {
public:
    virtual ~orvHeadInterface() = default;
    virtual void registerNotificationCallback(orvheaddynlib::NotificationCallback callback, void* context) = 0;
};

class orvHeadProxy final : public orvHeadInterface {
public:
    // Opens a session on `interfacePath` with `options`. Throws -52006
    // without calling anything when orvhead_open or orvhead_close is
    // missing, and the open's error. `table` must outlive the proxy.
    orvHeadProxy(const orvheaddynlib::orvHeadInterface& table, const char* interfacePath, const char* options);
    ~orvHeadProxy() override;
    orvHeadProxy(const orvHeadProxy&) = delete;
    orvHeadProxy& operator=(const orvHeadProxy&) = delete;

    void registerNotificationCallback(orvheaddynlib::NotificationCallback callback, void* context) override;

private:
    const orvheaddynlib::orvHeadInterface* table_;
    void* handle_ = nullptr;
};

}  // namespace orvhead

#endif
