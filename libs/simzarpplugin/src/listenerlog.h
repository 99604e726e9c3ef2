// Logging of exceptions that a host's change listener throws.
#ifndef SIMZARPPLUGIN_LISTENERLOG_H
#define SIMZARPPLUGIN_LISTENERLOG_H

namespace simZARPplugin {

// Writes one debug line about the exception being handled; call it only
// inside a catch handler.
void logListenerException() noexcept;

}  // namespace simZARPplugin

#endif
