/*
 * Wraps one session handle: the constructor checks that open and close exist before opening, the
 * destructor closes, and registration checks its own function first.
 */
#include <orvhead/orvHeadProxy.h>

#include <haldynlib/ProxyErrors.h>

namespace orvhead {

namespace {
constexpr char kFile[] = "dep_mirror/deps/orvHeadProxy/includes/orvHeadProxy/orvHeadProxy";
}  // namespace

orvHeadProxy::orvHeadProxy(const orvheaddynlib::orvHeadInterface& table, const char* interfacePath,
                           const char* options)
    : table_(&table) {
    // Checking close up front is what lets the destructor call it without a test once construction
    // has succeeded.
    if (!table_->has_orvhead_open() || !table_->has_orvhead_close()) haldynlib::throwMissingFunction(kFile, 17);
    // If the open fails the exception leaves the constructor, so the destructor never runs and no
    // close is made.
    haldynlib::checkReturnCode(table_->orvhead_open(interfacePath, options, &handle_), kFile, 21);
}

orvHeadProxy::~orvHeadProxy() { table_->orvhead_close(handle_); }

void orvHeadProxy::registerNotificationCallback(orvheaddynlib::NotificationCallback callback, void* context) {
    if (!table_->has_orvhead_registerNotificationCallback()) haldynlib::throwMissingFunction(kFile, 36);
    haldynlib::checkReturnCode(table_->orvhead_registerNotificationCallback(handle_, callback, context), kFile, 42);
}

}  // namespace orvhead
