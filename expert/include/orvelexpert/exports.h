// Marks the plug-in library's exported entry points. Everything else of the
// library is hidden (hidden visibility and the library's version script).
#ifndef ORVELEXPERT_EXPORTS_H
#define ORVELEXPERT_EXPORTS_H

#define QV_ORVEL_EXPORT __attribute__((visibility("default")))

#endif
