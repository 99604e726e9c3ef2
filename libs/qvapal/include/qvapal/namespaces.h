// Namespace scheme of the platform layer.
//
// Everything the platform layer declares lives in namespace `qvapal`. Older
// callers spell the same namespace with versioned names, and the expert's
// code reaches it through its own namespace; the aliases below make every
// spelling name the one namespace, so types match across all of them.
#ifndef QVAPAL_NAMESPACES_H
#define QVAPAL_NAMESPACES_H

namespace qvapal {
namespace quarks {}
}  // namespace qvapal

namespace nQVAPAL000 = ::qvapal;
namespace nQVAPALS100 = ::qvapal;

namespace OrvelVudEviExpert {
namespace nQVAPAL000 = ::qvapal;
namespace nQVAPALS100 = ::qvapal;
}  // namespace OrvelVudEviExpert

#endif
