// Throw sites of the library record their line and module name.
#pragma once

#include <qvcmn/exceptions.h>

#define QVCMN_THROW(Type, module) throw Type(__LINE__, module)
