// Stored records of the gain tables: gain configuration tables (general, LO
// and RF), the gain measurement table, the RF output and RF input gain
// measurement tables (and their LF forms), the gain-at-offset tables, the
// gain-state tables, and the target power and power constraint tables.
//
// The system keeps, parses and rewrites these records without interpreting
// their values; the layouts are what binds. Every record is the shared
// frame of calData.h (header, fields, trailing bytes) around the fields
// below, and reads back exactly what it wrote, apart from the header update
// and flag bytes other than 0 and 1 (written back as 1).
//
// Two matrices are stored as f32 and held as f64 (the responses of the LO
// and RF gain configuration bands, and the point matrix of the RF
// gain-at-offset table): widened exactly on reading, rounded to the nearest
// f32 on writing, so every stored value comes back bit for bit except a
// signalling NaN, which comes back quiet.
//
// Each class names its fields once, in stream order, in fields() (see
// fields.h): element classes end their reader with finishRead(); plain
// structures (no class name) leave the end-of-data warning to the class
// that holds them. Every list, matrix and grid count is bounded by the
// bytes left before anything is sized, using each element's smallest
// encoded size as derived from its fields.
#ifndef CALDATAC_GAINTABLES_H
#define CALDATAC_GAINTABLES_H

#include <caldatac/gainConfigTables.h>
#include <caldatac/gainOffsetStateTables.h>
#include <caldatac/rfGainMeasTables.h>

#endif
