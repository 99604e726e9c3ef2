/*
 * Defines the reflectometer calibration measurement, configuration and coefficient records, most
 * through the record macro with a singleRevision policy, several passing an extra trailing number.
 * RelativeReflectometerCalCoefficients instead defines its policy and slots separately and reads
 * and writes itself. It handles revision info first, then runs one fields function with a
 * FieldReader or a FieldWriter, so both directions visit the fields in the same order.
 */
#include <caldatac/reflectometer.h>

namespace CalDataC {

// ---------------------------------------------------------------------------
// Measurement tables

CALDATAC_DEFINE_ELEMENT(TwoPortReflectometerCalMeasTableReceiverCascadeStates)
CALDATAC_DEFINE_RECORD(AbsoluteReflectometerCalMeasTable, singleRevision(kCurrentRevision, "CalDataC/AbsoluteReflectometerCalMeasTable", 58))
CALDATAC_DEFINE_RECORD(RelativeReflectometerCalMeasTable, singleRevision(kCurrentRevision, "CalDataC/RelativeReflectometerCalMeasTable", 58))
CALDATAC_DEFINE_RECORD(TwoPortReflectometerCalMeasTable, singleRevision(kCurrentRevision, "CalDataC/TwoPortReflectometerCalMeasTable", 58))
// ---------------------------------------------------------------------------
// Configuration tables

CALDATAC_DEFINE_ELEMENT(RelativeReflectometerCalConfigTableBand)
CALDATAC_DEFINE_RECORD(AbsoluteReflectometerCalConfigTable, singleRevision(kCurrentRevision, "CalDataC/AbsoluteReflectometerCalConfigTable", 58))
CALDATAC_DEFINE_RECORD(RelativeReflectometerCalConfigTable, singleRevision(kCurrentRevision, "CalDataC/RelativeReflectometerCalConfigTable", 58))
CALDATAC_DEFINE_RECORD(TwoPortReflectometerCalConfigTable, singleRevision(kCurrentRevision, "CalDataC/TwoPortReflectometerCalConfigTable", 59))
// ---------------------------------------------------------------------------
// Coefficient records

CALDATAC_DEFINE_RECORD(AbsoluteReflectometerCalCoefficients, singleRevision(kCurrentRevision, "CalDataC/AbsoluteReflectometerCalCoefficients"))

const RevisionPolicy RelativeReflectometerCalCoefficients::kRevisionPolicy =
    singleRevision(kCurrentRevision, "CalDataC/RelativeReflectometerCalCoefficients");
CALDATAC_DEFINE_SLOTS(RelativeReflectometerCalCoefficients)

void RelativeReflectometerCalCoefficients::readFields(tDataReader& reader, qvapal::tStatus& status) {
    if (status.isFatal()) return;
    revisionInfo.readFields(reader, status);
    // A failed revision check returns before any field is read and without calling finishRead.
    if (status.isFatal() || !revisionInfo.checkForRead(*this, kRevisionPolicy, status)) return;
    FieldReader io(reader, status);
    // The fields function is the single field list for both reading and writing, so changing it
    // changes the encoding in both directions at once.
    fields(io);
    finishRead(status);
}

// Writes revision info and then the fields in the order readFields consumes them; writing has no
// finishRead step.
void RelativeReflectometerCalCoefficients::writeFields(tDataWriter& writer, qvapal::tStatus& status) const {
    if (status.isFatal()) return;
    revisionInfo.writeForRecord(*this, kRevisionPolicy, writer, status);
    FieldWriter io(writer, status);
    // The fields function is non-const because the same function also serves reading, hence the
    // const_cast on this const object.
    const_cast<RelativeReflectometerCalCoefficients&>(*this).fields(io);
}

}  // namespace CalDataC
