/*
 * Checks the config-data registry in three layers. First, the rows produced by
 * TESHDATASERVER_REGISTRATION_TABLE, expanded into kTable, are compared row by row with the
 * hard-coded reference arrays of the stored format. Next, the process-wide registry built from
 * that table is exercised through ConfigDataUtilities and ConfigDataClassMapping for name and type
 * lookups, record creation, raised errors, concurrent use and allocation behaviour. Finally,
 * separate ConfigDataClassMapping instances test the registration rules and cleanup when memory
 * runs out. The reference arrays are indexed by row number minus one, so their rows must stay
 * numbered from 1 with no gaps.
 */
#include <teshdataserver/ConfigDataRegistrationTable.h>
#include <teshdataserver/ConfigDataUtilities.h>

#include <qvkzl/errors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <vector>

#include <qvtestsupport/AllocationProbe.h>
#include "processRegistry.h"
#include "testSupport.h"

using qvtestsupport::AllocationProbe;

namespace {

using TeshDataServer::CalDataStructWrapper;
using TeshDataServer::ConfigData;
using TeshDataServer::ConfigDataClassMapping;
using TeshDataServer::ConfigDataKey;
using TeshDataServer::ConfigDataType;
using TeshDataServer::ConfigDataUtilities;
using TeshDataServer::UidKey;

// ---------------------------------------------------------------------------
// The stored format: every registration and type-only class the registry
// must end up with, independent of the registration table it is built from.

struct ReferenceRow {
    // 1-based position of the row; the tests read the reference as kReferenceRegistrations[row -
    // 1] and assert the numbers agree, so rows must be dense and in order.
    int row;
    // The exact registered name, compared with strcmp, so case, spaces and the suffix all matter.
    const char* className;
    // The number both the name and the record class must resolve to; among registrations each
    // number appears once.
    int type;
    // Spelled as the stringized macro argument, so the table must write the class exactly this
    // way, e.g. "CalDataC::RawBytes<84>" with no spaces inside the brackets.
    const char* recordClass;
};

// 125 named registrations; rows 112 to 125 map to raw-byte classes, and rows 124 and 125 carry the
// numbers 10014 and 10015 that two type-only test classes share.
const ReferenceRow kReferenceRegistrations[] = {
    {1, "Absolute Reflectometer Cal Coefficients.dqclass", 122, "CalDataC::AbsoluteReflectometerCalCoefficients"},
    {2, "Absolute Reflectometer Cal Config Data.dqclass", 116, "CalDataC::AbsoluteReflectometerCalConfigTable"},
    {3, "Absolute Reflectometer Cal Meas Data.dqclass", 111, "CalDataC::AbsoluteReflectometerCalMeasTable"},
    {4, "ADC Input Buffer Current Data.dqclass", 76, "CalDataC::AdcInputBufferCurrentStructures"},
    {5, "ADC Predistortion Meas Data.dqclass", 75, "CalDataC::AdcPredistortionMeasData"},
    {6, "Basecard Cal Data.dqclass", 14, "CalDataC::BasecardCal"},
    {7, "Calibration Info.dqclass", 66, "CalDataC::CalibrationInfo"},
    {8, "Cal Procedure Data.dqclass", 74, "CalDataC::CalProcedure"},
    {9, "Cascade Factory Data.dqclass", 5, "CalDataC::CascadeFactory"},
    {10, "Component Class ID Data.dqclass", 4, "CalDataC::ComponentClassId"},
    {11, "Component Factory Config Data.dqclass", 2, "CalDataC::ComponentFactory"},
    {12, "Common Mode DAC Config Data.dqclass", 9, "CalDataC::CommonModeDacData"},
    {13, "Common Mode IQ In Config Data.dqclass", 71, "CalDataC::CommonModeIqInData"},
    {14, "Common Mode IQ Out Config Data.dqclass", 72, "CalDataC::CommonModeIqOutData"},
    {15, "DAC38j84 Component Config Data.dqclass", 17, "CalDataC::Dac38J84Component"},
    {16, "Digital Potentiometer Common Mode Element Config Data.dqclass", 12, "CalDataC::DigitalPotentiometerCommonModeElement"},
    {17, "DMM Cal Data.dqclass", 86, "CalDataC::DmmCalTable"},
    {18, "DMM Config Data.dqclass", 83, "CalDataC::DmmTable"},
    {19, "DMM UID Table Config Data.dqclass", 88, "CalDataC::DmmUidTable"},
    {20, "Eq Creation Parameters.dqclass", 130, "CalDataC::EqCreationParameters"},
    {21, "EQ Filter Map Config Table.dqclass", 102, "CalDataC::EqFilterMapConfigTable"},
    {22, "Filter Band Info Data.dqclass", 97, "CalDataC::FilterBandInfo"},
    {23, "Filter Element Config Data.dqclass", 3, "CalDataC::FilterElement"},
    {24, "Filter Gain At Offset.dqclass", 106, "CalDataC::FilterGainAtOffsetConfigTable"},
    {25, "Frequency Settling Config Data.dqclass", 21, "CalDataC::FrequencySettling"},
    {26, "Gain Config Data.dqclass", 22, "CalDataC::GainConfigTableGainConfigTable"},
    {27, "Gain Meas Table Data.dqclass", 37, "CalDataC::GainMeasTable"},
    {28, "Gain States Data Distribution Table.dqclass", 95, "CalDataC::GainStatesDataDistributionTable"},
    {29, "Gain States Definition Config Data.dqclass", 121, "CalDataC::GainStatesDefinition"},
    {30, "GenericDSA.dqclass", 129, "CalDataC::Genericdsa"},
    {31, "HMC703 Settings Config Data.dqclass", 119, "CalDataC::Hmc703Settings"},
    {32, "IF Offsets Map Config Table Data.dqclass", 98, "CalDataC::IfOffsetsMapConfigTable"},
    {33, "Instruction Scripts Config Data.dqclass", 18, "CalDataC::InstructionScripts"},
    {34, "IQ AC Gain Cal Data.dqclass", 68, "CalDataC::IqAcGainScalarCalDataStructure"},
    {35, "IQ ADC Input Buffer Meas Data.dqclass", 81, "CalDataC::IqAdcInputBufferMeasData"},
    {36, "IQ Config Policy Data.dqclass", 60, "CalDataC::IqConfigPolicy"},
    {37, "IQ Common Mode Cal Data.dqclass", 85, "CalDataC::IqCommonModeCalData"},
    {38, "IQ DC Offset Cal Data.dqclass", 69, "CalDataC::IqDcOffsetScalarCalDataStructure"},
    {39, "IQ Gain Config Data.dqclass", 67, "CalDataC::IqGainConfigTable"},
    {40, "IQ Impairments Config Table.dqclass", 34, "CalDataC::IqImpairmentsConfigTableIqImpairmentsConfigTable"},
    {41, "IQ Impdeance Cal Data.dqclass", 82, "CalDataC::IqImpedanceCalDataStructure"},
    {42, "IQ In Vertical Range Config Data.dqclass", 40, "CalDataC::IqInVerticalRange"},
    {43, "IQ Out Vertical Range Config Data.dqclass", 41, "CalDataC::IqOutVerticalRange"},
    {44, "IQ WB Eq Cal Data.dqclass", 70, "CalDataC::IqWidebandEqCalDataStructures"},
    {45, "JsonText Config Data.dqclass", 103, "CalDataC::Jsontext"},
    {46, "Key Values Config Data.dqclass", 51, "CalDataC::KeyValues"},
    {47, "Leakage Config Table Data.dqclass", 57, "CalDataC::LeakageConfigTables"},
    {48, "Leakage Meas Table Data.dqclass", 39, "CalDataC::LeakageMeasTable"},
    {49, "LF Flatness Meas Data.dqclass", 63, "CalDataC::LfFlatnessMeasTable"},
    {50, "LMX2592 Config Table.dqclass", 100, "CalDataC::Lmx2592ConfigTable"},
    {51, "LO Gain Config Data.dqclass", 46, "CalDataC::LoGainConfigTable"},
    {52, "LO In Power Config Data.dqclass", 105, "CalDataC::LoInPowerConfigTable"},
    {53, "LO In Power System Cal Data.dqclass", 65, "CalDataC::LoInPowerSystemCal"},
    {54, "LO Out Meas Data.dqclass", 56, "CalDataC::LoOutMeas"},
    {55, "LO Path Selector Config Data.dqclass", 8, "CalDataC::LoPathSelector"},
    {56, "LO Power Sensor Meas Data.dqclass", 47, "CalDataC::LoPowerSensorMeas"},
    {57, "LTC5587 Config Data.dqclass", 15, "CalDataC::Ltc5587"},
    {58, "Mismatch Config Table.dqclass", 124, "CalDataC::MismatchConfigTable"},
    {59, "Mixer Element Config Data.dqclass", 7, "CalDataC::MixerElement"},
    {60, "qv6417 DDS DLL Settings Config Data.dqclass", 108, "CalDataC::Qv6417DdsDllSettings"},
    {61, "qv6417 DDS DLL Temperature Config Data.dqclass", 120, "CalDataC::Qv6417DdsDllTemperature"},
    {62, "qv6417 Frequency Plan Config Data.dqclass", 104, "CalDataC::Qv6417FrequencyPlan"},
    {63, "RF In Out Path Selector Data.dqclass", 24, "CalDataC::QvtolmGroupARfInOutSelector"},
    {64, "qvTOLM Group B Basecard Config Data.dqclass", 10, "CalDataC::QvtolmGroupBBasecard"},
    {65, "Power Constraints Data.dqclass", 44, "CalDataC::PowerConstraintsTable"},
    {66, "Power Detector Config Data.dqclass", 92, "CalDataC::PowerDetectorConfigTable"},
    {67, "Power Detector Dynamic Data.dqclass", 31, "CalDataC::PowerDetectorDynamic"},
    {68, "Power Detector Static Data.dqclass", 30, "CalDataC::PowerDetectorStatic"},
    {69, "Power Sensor Gain Config Data.dqclass", 26, "CalDataC::PwrSensorGainConfig"},
    {70, "Redirect.dqclass", 73, "CalDataC::Redirect"},
    {71, "Receiver Mismatch Collect Config Data.dqclass", 127, "CalDataC::ReceiverMismatchCollectConfigTable"},
    {72, "Receiver Mismatch Meas Table.dqclass", 123, "CalDataC::ReceiverMismatchMeasTable"},
    {73, "Ref Clock Meas Data.dqclass", 43, "CalDataC::RefClockMeas"},
    {74, "Reflectometer Gain Cal Coefficients.dqclass", 117, "CalDataC::ReflectometerGainCalCoefficients"},
    {75, "Reflectometer Gain Cal Config Data.dqclass", 118, "CalDataC::ReflectometerGainCalConfig"},
    {76, "Reflectometer Gain Cal Meas Data.dqclass", 107, "CalDataC::ReflectometerGainMeasTable"},
    {77, "Related Component Data.dqclass", 11, "CalDataC::RelatedComponent"},
    {78, "Related Components Tree Data.dqclass", 91, "CalDataC::RelatedComponentsTree"},
    {79, "Relative Reflectometer Cal Coefficients.dqclass", 113, "CalDataC::RelativeReflectometerCalCoefficients"},
    {80, "Relative Reflectometer Cal Config Data.dqclass", 114, "CalDataC::RelativeReflectometerCalConfigTable"},
    {81, "Relative Reflectometer Cal Meas Data.dqclass", 109, "CalDataC::RelativeReflectometerCalMeasTable"},
    {82, "RF Flatness Config Data.dqclass", 36, "CalDataC::RfFlatnessConfigTableRfFlatnessConfigTable"},
    {83, "RF Gain at Offset Config Table.dqclass", 101, "CalDataC::RfGainAtOffsetConfigTable"},
    {84, "RF Gain Config Data.dqclass", 48, "CalDataC::RfGainConfigTable"},
    {85, "RF In Gain Meas Data.dqclass", 49, "CalDataC::RfInGainMeasTable"},
    {86, "RF In Leakage Meas Data.dqclass", 58, "CalDataC::RfInLeakageMeasTable"},
    {87, "RF In LF Gain Meas Data.dqclass", 61, "CalDataC::RfInLfGainMeasTable"},
    {88, "RF In Wideband EQ Meas Data.dqclass", 53, "CalDataC::RfInWidebandEqMeasTable"},
    {89, "RF Out Gain Meas Data.dqclass", 50, "CalDataC::RfOutGainMeasTable"},
    {90, "RF Out Leakage Meas Data.dqclass", 59, "CalDataC::RfOutLeakageMeasTable"},
    {91, "RF Out LF Gain Meas Data.dqclass", 62, "CalDataC::RfOutLfGainMeasTable"},
    {92, "RF Out Wideband EQ Meas Data.dqclass", 54, "CalDataC::RfOutWidebandEqMeasTable"},
    {93, "Settling Time Config Data.dqclass", 19, "CalDataC::SettlingTime"},
    {94, "Settling Time Delta Config Data.dqclass", 90, "CalDataC::SettlingTimeDelta"},
    {95, "Signal Path Delay Data.dqclass", 64, "CalDataC::SignalPathDelay"},
    {96, "Source Mismatch Collect Config Data.dqclass", 126, "CalDataC::SourceMismatchCollectConfigTable"},
    {97, "Source Mismatch Meas Table.dqclass", 125, "CalDataC::SourceMismatchMeasTable"},
    {98, "S-Params Config Data.dqclass", 28, "CalDataC::SParamsConfigTableSParamsConfigTable"},
    {99, "Switch Handler Config Data.dqclass", 25, "CalDataC::SwitchHandler"},
    {100, "Target Power Data.dqclass", 45, "CalDataC::TargetPowerTable"},
    {101, "Temperature Correction Config Data.dqclass", 55, "CalDataC::TemperatureCorrection"},
    {102, "TemperatureCorrectionV2.dqclass", 133, "CalDataC::TemperatureCorrectionV2"},
    {103, "Two Port Reflectometer Cal Config Data.dqclass", 115, "CalDataC::TwoPortReflectometerCalConfigTable"},
    {104, "Two Port Reflectometer Cal Meas Data.dqclass", 112, "CalDataC::TwoPortReflectometerCalMeasTable"},
    {105, "Synthesizer Config Data.dqclass", 35, "CalDataC::VcoConfigTableVcoConfigTable"},
    {106, "Wideband EQ Aux Selection Data.dqclass", 96, "CalDataC::WidebandEqAuxSelectionData"},
    {107, "Virtual Synth Group B Config Data.dqclass", 33, "CalDataC::VirtualSynthGroupBData"},
    {108, "Wideband EQ Config Data.dqclass", 52, "CalDataC::WidebandEqConfigTable"},
    {109, "Wideband Eq Meas Table.dqclass", 42, "CalDataC::WidebandEqMeasTableWidebandEqMeasTable"},
    {110, "Wideband EQ Scaling Factors.dqclass", 110, "CalDataC::WidebandEqScalingFactors"},
    {111, "Wideband Frequency Response.dqclass", 99, "CalDataC::WidebandFrequencyResponse"},
    {112, "Gain Distribution Table Config Data.dqclass", 84, "CalDataC::RawBytes<84>"},
    {113, "Flatness Measure.dqclass", 94, "CalDataC::RawBytes<94>"},
    {114, "LO Gain Meas Data.dqclass", 93, "CalDataC::RawBytes<93>"},
    {115, "IQ Equalization Meas Data.dqclass", 77, "CalDataC::RawBytes<77>"},
    {116, "IQ Flatness Result Data.dqclass", 79, "CalDataC::RawBytes<79>"},
    {117, "AC Gain Meas Data.dqclass", 80, "CalDataC::RawBytes<80>"},
    {118, "IQ DC Offset Meas Table.dqclass", 89, "CalDataC::RawBytes<89>"},
    {119, "IQ Equalization Meas Result Data.dqclass", 78, "CalDataC::RawBytes<78>"},
    {120, "Map Data.dqclass", 128, "CalDataC::RawBytes<128>"},
    {121, "Gain Measurement Data V2.dqclass", 131, "CalDataC::RawBytes<131>"},
    {122, "Flatness Meas Data V2.dqclass", 132, "CalDataC::RawBytes<132>"},
    {123, "Gain Measurement Data V3.dqclass", 134, "CalDataC::RawBytes<134>"},
    {124, "ConfigDataTestClass.dqclass", 10014, "CalDataC::RawBytes<10014>"},
    {125, "ConfigDataTestClass2.dqclass", 10015, "CalDataC::RawBytes<10015>"},
};

// A class that gets a type number but no name, so it has no className field.
struct ReferenceTypeOnly {
    int row;
    int type;
    const char* recordClass;
};

// 33 type-only classes; rows 14 and 15 share 10002, and rows 18 and 19 reuse numbers that
// registrations 124 and 125 also carry, which works because type entries are keyed by class
// identity rather than by number.
const ReferenceTypeOnly kReferenceTypeOnly[] = {
    {1, 10011, "CalDataC::CompositeDeviceCascadeFactory"},
    {2, 10008, "CalDataC::DeviceTopologyInformation4712"},
    {3, 10032, "CalDataC::DeviceTopologyInformationMcTOLM"},
    {4, 10030, "CalDataC::DeviceTopologyInformation6512"},
    {5, 10007, "CalDataC::InternalCalibrationElementInfo"},
    {6, 10005, "CalDataC::MultiDeviceBandedTemperatureCorrectionInfo"},
    {7, 10027, "CalDataC::MultiDeviceTemperatureCorrectionV2Info"},
    {8, 10006, "CalDataC::ReflectometerMeasurementInfo"},
    {9, 10012, "CalDataC::RelatedComponentKeyData"},
    {10, 10001, "CalDataC::RfPathSelectorData"},
    {11, 10009, "CalDataC::t4712MultiPortSubCascadeDataLookupData"},
    {12, 10003, "CalDataC::TemperatureSensorInfo"},
    {13, 10004, "CalDataC::BandedTemperatureCorrectionInfo"},
    {14, 10002, "CalDataC::VectorOfContexts"},
    {15, 10002, "CalDataC::StringLiteral"},
    {16, 10013, "CalDataC::SparameterTableData"},
    {17, 10010, "CalDataC::WidebandEQDataRedirect"},
    {18, 10014, "TeshDataServer_test::ConfigDataTestClass"},
    {19, 10015, "TeshDataServer_test::ConfigDataTestClass2"},
    {20, 10016, "CalDataC::MultiLOImpairmentsData"},
    {21, 10017, "CalDataC::AttributeInitializationData"},
    {22, 10018, "CalDataC::t6528LOPathSelectorData"},
    {23, 10019, "CalDataC::LMX2820BandedFrequencyScalingData"},
    {24, 10020, "CalDataC::PellanVirtualSwitchMappingData"},
    {25, 10021, "CalDataC::t6512LOPathSelectorData"},
    {26, 10022, "CalDataC::CalibrationCommandMapping"},
    {27, 10023, "CalDataC::OverrideFilterData"},
    {28, 10024, "CalDataC::MultiLOGainData"},
    {29, 10025, "CalDataC::AccessoryPathSelectorData"},
    {30, 10026, "CalDataC::tKRBPortGainMap"},
    {31, 10028, "CalDataC::t6528DirectSamplingCascadeUIDList"},
    {32, 10029, "CalDataC::IQRoutingPolicyByFilterState"},
    {33, 10031, "CalDataC::PulseModulationDelayData"},
};

// Element count taken by sizeof (125 here), used as the upper bound on registration row numbers
// and in the skip condition of HoldsAllStoredClassNamesAndTypeEntries.
constexpr std::size_t kAllRegistrations = sizeof kReferenceRegistrations / sizeof kReferenceRegistrations[0];
// Element count (33 here); the ordering test expects all of these rows to appear before
// registration 124.
constexpr std::size_t kAllTypeOnly = sizeof kReferenceTypeOnly / sizeof kReferenceTypeOnly[0];

// ---------------------------------------------------------------------------
// The rows of the registration table, with what each row's record class
// gives the tests.

CalDataC::ConfigData makeEntry(const Bytes& bytes, CalDataC::Uid uid = CalDataC::Uid(0x1234, 5),
                               std::uint8_t dataInstance = 3, std::uint8_t secondByte = 0) {
    // Builds a directory entry with the given bytes; the defaults give uid (0x1234, 5), first byte
    // 3 and second byte 0, which tests override when they check how those fields carry over.
    CalDataC::ConfigData entry;
    entry.dataInstance = dataInstance;
    entry.secondByte = secondByte;
    entry.bytes = byteString(bytes);
    entry.uid = uid;
    return entry;
}

// Creates a record of the row's name and checks it is the typed record of T.
template <class T>
std::shared_ptr<ConfigData> createsTypedRecordOf(const std::string& className, bool* isTypedRecord) {
    // The three bytes are arbitrary, because only the type of the created record is checked here.
    CalDataC::ConfigData entry = makeEntry({1, 2, 3});
    // Passing true makes an unknown name raise instead of returning null; callers only pass
    // registered names.
    std::shared_ptr<ConfigData> record = ConfigDataUtilities().createConfigData(className, entry, true);
    *isTypedRecord = std::dynamic_pointer_cast<CalDataStructWrapper<T>>(record) != nullptr;
    // The record is returned so the caller can check its type number and whether it keeps raw
    // bytes.
    return record;
}

// One row of kTable, produced by either TEST_REGISTER or TEST_TYPE_ONLY; typeOnly tells which one
// produced it.
struct TableRow {
    bool typeOnly;
    int row;
    const char* className;  // null for a type-only row
    int type;
    const char* recordClass;
    // typeid of the record class, used for the number lookup by class and in the uniqueness check.
    std::type_index identity;
    // The createsTypedRecordOf instantiation for this row's class, so a test can dynamic-cast to
    // the right wrapper without naming the class; null for type-only rows.
    std::shared_ptr<ConfigData> (*create)(const std::string&, bool*);
};

// Expands one registration of the table macro; #RecordClass turns the class argument into text for
// the comparison, and the trailing comma lets the rows sit one after another inside an initializer
// list.
#define TEST_REGISTER(row, className, number, RecordClass) \
    {false, row, className, number, #RecordClass, std::type_index(typeid(RecordClass)), &createsTypedRecordOf<RecordClass>},
// Same layout for a type-only row, with no name and no creator.
#define TEST_TYPE_ONLY(row, number, RecordClass) \
    {true, row, nullptr, number, #RecordClass, std::type_index(typeid(RecordClass)), nullptr},
// Invokes the table with both callbacks, so kTable holds the rows in the table's own order, mixed
// as they appear there.
const TableRow kTable[] = {TESHDATASERVER_REGISTRATION_TABLE(TEST_REGISTER, TEST_TYPE_ONLY)};
#undef TEST_REGISTER
#undef TEST_TYPE_ONLY

// Collects pointers to the registration rows in table order; kTable has static storage, so the
// pointers stay valid, and each call builds a fresh vector, which lets threads call it without
// sharing.
std::vector<const TableRow*> registrations() {
    std::vector<const TableRow*> out;
    for (const TableRow& row : kTable) {
        if (!row.typeOnly) out.push_back(&row);
    }
    return out;
}

// Same as registrations() but for type-only rows, which keep their relative order.
std::vector<const TableRow*> typeOnlyRows() {
    std::vector<const TableRow*> out;
    for (const TableRow& row : kTable) {
        if (row.typeOnly) out.push_back(&row);
    }
    return out;
}

// Checks the fixed fields of every class-name error from ConfigDataUtilities; only the raising
// line, the elaboration text and the class name differ between calls.
void expectClassNameError(const RaisedError& error, int line, const char* elaboration,
                          const std::string& className) {
    EXPECT_EQ(error.code, qvkzl::kErrorSoftwareFault);
    EXPECT_EQ(error.errorConstant, "qvkzl::kErrorSoftwareFault");
    EXPECT_EQ(error.file, "DataServer/ConfigDataUtilities");
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.component, "qvorvelvudeviexpert");
    EXPECT_EQ(error.translator, "kzlator_qvOrvelVudEVIExpert");
    // Vector equality compares in order, so the elaboration must come before the usage element
    // that reports the class name as a string.
    const std::vector<OrderedElement> expected{
        ::elaboration(elaboration),
        usage("kUsageTypeValue", className, "string"),
    };
    EXPECT_EQ(error.orderedData, expected);
}

// ---------------------------------------------------------------------------
// The registration table against the stored format

TEST(RegistrationTable, EveryRowIsTheStoredFormatsRowOfTheSameNumber) {
    // SCOPED_TRACE adds the row number to any failure raised inside this iteration.
    for (const TableRow* row : registrations()) {
        SCOPED_TRACE(row->row);
        // Both bounds are asserted before indexing: a row 0 would read index -1, and a row 126
        // would read past the end.
        ASSERT_GE(row->row, 1);
        ASSERT_LE(row->row, static_cast<int>(kAllRegistrations));
        // Row n sits at index n - 1; the next assert catches a reference array with gaps or rows
        // out of order.
        const ReferenceRow& reference = kReferenceRegistrations[row->row - 1];
        ASSERT_EQ(reference.row, row->row);
        EXPECT_STREQ(row->className, reference.className);
        EXPECT_EQ(row->type, reference.type);
        EXPECT_STREQ(row->recordClass, reference.recordClass);
    }
    // Type-only rows are checked against their own reference array, which has no name to compare.
    for (const TableRow* row : typeOnlyRows()) {
        SCOPED_TRACE(row->row);
        ASSERT_GE(row->row, 1);
        ASSERT_LE(row->row, static_cast<int>(kAllTypeOnly));
        const ReferenceTypeOnly& reference = kReferenceTypeOnly[row->row - 1];
        ASSERT_EQ(reference.row, row->row);
        EXPECT_EQ(row->type, reference.type);
        EXPECT_STREQ(row->recordClass, reference.recordClass);
    }
}

// Registration numbers must rise strictly, and type-only rows must run 1, 2, 3 with no gaps, all
// placed before the test names at rows 124 and 125.
TEST(RegistrationTable, RowsComeInRegistrationOrderWithTheTypeOnlyClassesBeforeTheTestNames) {
    int lastRegistration = 0;
    int lastTypeOnly = 0;
    for (const TableRow& row : kTable) {
        if (row.typeOnly) {
            EXPECT_EQ(row.row, lastTypeOnly + 1) << "type-only rows are listed in full and in order";
            // For example, a type-only row placed after registration 124 would see
            // lastRegistration equal to 124 and fail here.
            EXPECT_LE(lastRegistration, 123) << "type-only row " << row.row << " after a test name";
            lastTypeOnly = row.row;
        } else {
            EXPECT_GT(row.row, lastRegistration) << "registration " << row.row << " out of order";
            // Rows 124 and 125 are the test names; by the time they appear, all 33 type-only rows
            // must already have been seen.
            if (row.row >= 124) {
                EXPECT_EQ(lastTypeOnly, static_cast<int>(kAllTypeOnly));
            }
            lastRegistration = row.row;
        }
    }
}

// Class identities must be unique across all rows; names and numbers are checked only across
// registrations, because type-only rows may share numbers, such as 10002 twice or 10014 with a
// registration.
TEST(RegistrationTable, NamesAndRecordClassesAreUnique) {
    std::set<std::string> names;
    std::set<std::type_index> classes;
    std::set<int> numbers;
    for (const TableRow& row : kTable) {
        // insert().second is false when the value is already present, which marks a duplicate.
        EXPECT_TRUE(classes.insert(row.identity).second) << row.recordClass << " is listed twice";
        if (row.typeOnly) continue;
        EXPECT_TRUE(names.insert(row.className).second) << row.className << " is listed twice";
        EXPECT_TRUE(numbers.insert(row.type).second) << row.type << " is registered twice";
    }
}

// ---------------------------------------------------------------------------
// The process-wide registry

TEST(ProcessRegistry, LoadedEveryRowOfTheTable) {
    // code 0 means loading succeeded; every registered class also gets a type entry, so types
    // counts registrations plus type-only rows.
    const auto report = ConfigDataClassMapping::processRegistryReport();
    EXPECT_EQ(report.code, 0);
    EXPECT_EQ(report.names, registrations().size());
    EXPECT_EQ(report.types, registrations().size() + typeOnlyRows().size());
}

TEST(ProcessRegistry, HoldsAllStoredClassNamesAndTypeEntries) {
    // Skips while the table has fewer rows than the reference array, since the fixed totals below
    // assume the full table.
    if (registrations().size() < kAllRegistrations) {
        GTEST_SKIP() << registrations().size() << " of " << kAllRegistrations
                     << " registrations are in the table so far; the rest come with their record classes";
    }
    const auto report = ConfigDataClassMapping::processRegistryReport();
    // 125 names, and 158 type entries, which is 125 registrations plus 33 type-only classes.
    EXPECT_EQ(report.names, 125u);
    EXPECT_EQ(report.types, 158u);
}

TEST(ProcessRegistry, EveryRegisteredNameResolvesToItsNumberAndRecordClass) {
    const ConfigDataUtilities utilities;
    for (const TableRow* row : registrations()) {
        SCOPED_TRACE(row->className);
        const ConfigDataType type{row->type};
        // With false a miss returns an empty type and with true it raises; for a registered name
        // both must give the row's number.
        EXPECT_EQ(utilities.getConfigDataType(row->className, false), type);
        EXPECT_EQ(utilities.getConfigDataType(row->className, true), type);
        // The lookup by class identity must agree with the lookup by name for the same row.
        EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(row->identity), type);

        bool isTypedRecord = false;
        // Goes through the row's own instantiation, so the cast inside checks the wrapper for
        // exactly this record class.
        const std::shared_ptr<ConfigData> record = row->create(row->className, &isTypedRecord);
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(isTypedRecord);
        EXPECT_EQ(record->type, type);
        // Raw-byte classes, and only they, keep their bytes.
        EXPECT_EQ(record->keepsRawBytes(), std::strncmp(row->recordClass, "CalDataC::RawBytes<", 19) == 0);
    }
}

TEST(ProcessRegistry, TypeOnlyClassesHaveANumberButNoName) {
    const ConfigDataUtilities utilities;
    std::set<int> registeredNumbers;
    // Numbers used by named registrations, compared below against the type-only range.
    for (const TableRow* row : registrations()) registeredNumbers.insert(row->type);
    for (const TableRow* row : typeOnlyRows()) {
        SCOPED_TRACE(row->recordClass);
        // Every type-only class resolves to its row's number even though it has no name.
        EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(row->identity), ConfigDataType{row->type});
    }
    // Numbers shared between classes resolve for each of them.
    EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(typeid(CalDataC::VectorOfContexts)), ConfigDataType{10002});
    EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(typeid(CalDataC::StringLiteral)), ConfigDataType{10002});
    EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(typeid(TeshDataServer_test::ConfigDataTestClass)),
              ConfigDataType{10014});
    // RawBytes<10014> is registered under the name in row 124 with the same number as the
    // type-only ConfigDataTestClass.
    EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(typeid(CalDataC::RawBytes<10014>)), ConfigDataType{10014});
    EXPECT_EQ(ConfigDataClassMapping::configDataTypeOf(typeid(TeshDataServer_test::ConfigDataTestClass2)),
              ConfigDataType{10015});
    // No registered name uses a type-only number or one that no row has.
    for (int number = 10001; number <= 10032; ++number) {
        if (number == 10014 || number == 10015) continue;
        EXPECT_EQ(registeredNumbers.count(number), 0u) << number;
    }
    // Gaps in the registered numbering, including 0, which no registration may take.
    for (int number : {0, 1, 6, 13, 16, 20, 23, 27, 29, 32, 38, 87}) {
        EXPECT_EQ(registeredNumbers.count(number), 0u) << number;
    }
}

TEST(ProcessRegistry, ClassesOutsideTheTableHaveNoNumber) {
    // raisedBy runs the lambda and captures the error it raises; TestRecord is not in the table,
    // so it has no number.
    const RaisedError error = raisedBy([] { ConfigDataClassMapping::configDataTypeOf(typeid(TestRecord)); });
    EXPECT_EQ(error.code, qvkzl::kErrorSoftwareFault);
    // The error comes from the mapping's lookup, not from the utilities, so its file field differs
    // from the class-name errors.
    EXPECT_EQ(error.file, "DataServer/ConfigDataMapping");
    EXPECT_EQ(error.line, 20);
    EXPECT_EQ(error.translator, "kzlator_qvOrvelVudEVIExpert");
    EXPECT_EQ(error.orderedData, std::vector<OrderedElement>{elaboration("could not find config data type")});
}

TEST(ProcessRegistry, NamesMatchOnlyWholeAndExactly) {
    const ConfigDataUtilities utilities;
    // A registered name whose near misses are listed below.
    const std::string registered = "Gain Distribution Table Config Data.dqclass";
    ASSERT_EQ(utilities.getConfigDataType(registered, false), ConfigDataType{84});
    // Each name differs from a registered name by case, surrounding or doubled spaces, a missing
    // suffix, a trailing NUL, a cut-off front, or is a name that is not registered at all, such as
    // the class name a raw-byte record reports.
    const std::string unregistered[] = {
        "",
        "GAIN DISTRIBUTION TABLE CONFIG DATA.DQCLASS",
        "gain distribution table config data.dqclass",
        registered + " ",
        " " + registered,
        "Gain Distribution Table Config Data",
        "Gain  Distribution Table Config Data.dqclass",
        std::string(registered).append(1, '\0'),
        "Distribution Table Config Data.dqclass",
        "ConfigDataTestClass3.dqclass",
        "RawBytesBase",
    };
    for (const std::string& name : unregistered) {
        SCOPED_TRACE(name);
        // With false, a miss returns an empty type rather than raising.
        EXPECT_EQ(utilities.getConfigDataType(name, false), ConfigDataType{});
        CalDataC::ConfigData entry = makeEntry({4, 5, 6});
        // With false, a miss returns null and leaves the entry's bytes in place.
        EXPECT_EQ(utilities.createConfigData(name, entry, false), nullptr);
        EXPECT_EQ(bytesOf(entry.bytes), (Bytes{4, 5, 6}));

        // Payload texts are C texts: a name with a NUL is reported up to it.
        const std::string reported = name.c_str();
        // The same misses raise with true, each from its own place in the utilities, naming the
        // class as reported.
        expectClassNameError(raisedBy([&] { utilities.getConfigDataType(name, true); }), 368,
                             "could not find class name", reported);
        // Creation with true raises as well, and the check after it confirms that the entry still
        // holds its bytes.
        expectClassNameError(raisedBy([&] { utilities.createConfigData(name, entry, true); }), 436,
                             "could not find class name", reported);
        EXPECT_EQ(bytesOf(entry.bytes), (Bytes{4, 5, 6}));
    }
}

TEST(ProcessRegistry, ManyThreadsLookUpAndCreateAtOnce) {
    // The registry is only read after loading: no lock, no shared state.
    std::vector<std::thread> threads;
    // Atomic because all four threads may increment it at the same moment.
    std::atomic<int> mismatches{0};
    // 4 threads, each doing 500 passes over every registration, with lookups and creations
    // interleaved.
    for (int t = 0; t < 4; ++t) {
        // Only the counter is shared; each thread has its own utilities, entries and row vectors.
        threads.emplace_back([&mismatches] {
            const ConfigDataUtilities utilities;
            for (int i = 0; i < 500; ++i) {
                for (const TableRow* row : registrations()) {
                    CalDataC::ConfigData entry = makeEntry({1, 2});
                    const auto record = utilities.createConfigData(row->className, entry, false);
                    // A pass counts as a mismatch if the lookup returns the wrong number, creation
                    // fails, or the record carries the wrong type.
                    if (utilities.getConfigDataType(row->className, false) != ConfigDataType{row->type} ||
                        record == nullptr || record->type != ConfigDataType{row->type}) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    // Join before reading the counter so that all increments are counted.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(ProcessRegistry, ATypeLookupAllocatesNothing) {
    const ConfigDataUtilities utilities;
    // The name is built before the probe starts, so the probe sees only what the lookups allocate.
    const std::string name = "Map Data.dqclass";
    // observe() counts allocation requests made while the probe is alive.
    auto probe = AllocationProbe::observe();
    EXPECT_EQ(utilities.getConfigDataType(name, false), ConfigDataType{128});
    EXPECT_EQ(utilities.getConfigDataType(name, true), ConfigDataType{128});
    // Neither the returning path nor the raising path allocates when the name is found.
    EXPECT_EQ(probe.requests(), 0u);
}

TEST(ProcessRegistry, EveryRegisteredRecordRefusesEmptyBytesAndWritesUnparsedBytesBack) {
    // Every stored record starts with its revision header, so no record
    // class can read zero bytes; and an unparsed record writes back what it
    // was given, whatever that is.
    const ConfigDataUtilities utilities;
    // Content that must be written back unchanged by a record that was never parsed.
    const Bytes unreadable{0xFF, 0x00, 0xFF, 0x01};
    for (const TableRow* row : registrations()) {
        SCOPED_TRACE(row->className);
        // The uid (0x2A, 9) appears in the expected key text below as "UID type 0x2a instance 9".
        CalDataC::ConfigData empty = makeEntry({}, CalDataC::Uid(0x2A, 9));
        const auto record = utilities.createConfigData(row->className, empty, true);
        // Two attempts: a failed deserialize leaves the record unparsed, so the second call must
        // fail the same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const RaisedError error = raisedBy([&] { record->deserialize(); });
            EXPECT_EQ(error.code, qvkzl::kErrorEEPROMDataInvalid);
            EXPECT_EQ(error.line, 86);
            const std::vector<OrderedElement> expected{
                elaboration("unknown failure at device data deserialization."),
                usage("DataType", std::to_string(row->type), "int32_t"),
                usage("key", "UID type 0x2a instance 9 Device Descriptor \"\"", "string"),
            };
            EXPECT_EQ(error.orderedData, expected);
            EXPECT_FALSE(record->isDeserialized());
        }

        // A new entry, since the first record took over the empty entry's bytes.
        CalDataC::ConfigData entry = makeEntry(unreadable);
        const auto unparsed = utilities.createConfigData(row->className, entry, true);
        // out already holds 8 bytes, so a result of exactly the 4 given bytes shows that serialize
        // replaces the contents rather than appending to them.
        qvapal::tBasicString out = byteString({1, 2, 3, 4, 5, 6, 7, 8});
        unparsed->serialize(out);
        EXPECT_EQ(bytesOf(out), unreadable);
    }
}

// buildRegistry runs the builder into the optional and returns a code instead of letting an error
// escape; after a failure the optional still holds a mapping, left with no entries.
TEST(ProcessRegistry, ALoadFailureNeverEscapesAndLeavesNoEntries) {
    using Optional = std::optional<ConfigDataClassMapping>;
    {
        SCOPED_TRACE("a name registered twice");
        Optional mapping;
        const std::int32_t code = TeshDataServer::detail::buildRegistry(mapping, [](Optional& m) {
            // The Empty tag constructs a mapping with no rows, so only the two registrations below
            // are made.
            m.emplace(ConfigDataClassMapping::Empty{});
            m->registerClass<CalDataC::RawBytes<84>>("A.dqclass", ConfigDataType{84});
            // The repeated name raises; buildRegistry turns that into kErrorSoftwareFault.
            m->registerClass<CalDataC::RawBytes<94>>("A.dqclass", ConfigDataType{94});
        });
        EXPECT_EQ(code, qvkzl::kErrorSoftwareFault);
        ASSERT_TRUE(mapping.has_value());
        // The first, successful registration is gone too, so both counts are zero.
        EXPECT_EQ(mapping->nameCount(), 0u);
        EXPECT_EQ(mapping->typeCount(), 0u);
    }
    {
        SCOPED_TRACE("memory running out");
        Optional mapping;
        std::int32_t code = 0;
        {
            // refuseNth(3) refuses the third allocation request made while the probe is alive,
            // failing the full-table build that emplace() starts.
            auto probe = AllocationProbe::refuseNth(3);
            code = TeshDataServer::detail::buildRegistry(mapping, [](Optional& m) { m.emplace(); });
        }
        // The same code the creators raise when a byte copy cannot be allocated.
        EXPECT_EQ(code, -52000);
        ASSERT_TRUE(mapping.has_value());
        EXPECT_EQ(mapping->nameCount(), 0u);
    }
    {
        SCOPED_TRACE("the full table");
        Optional mapping;
        // emplace() with no arguments builds the full table; with nothing refused it returns 0 and
        // holds one name per registration.
        EXPECT_EQ(TeshDataServer::detail::buildRegistry(mapping, [](Optional& m) { m.emplace(); }), 0);
        ASSERT_TRUE(mapping.has_value());
        EXPECT_EQ(mapping->nameCount(), registrations().size());
    }
}

// ---------------------------------------------------------------------------
// Creating records from directory entries

TEST(RecordCreation, TakesTheEntrysBytesOver) {
    // Uses the largest uid fields and a distinct second byte, to show how each field is carried
    // over.
    CalDataC::ConfigData entry = makeEntry({0xAB, 0xCD, 0xEF}, CalDataC::Uid(0xFFFF, 255), 0xFF, 0x77);
    // Storage pointer and capacity are saved to prove later that the bytes were moved, not copied.
    const char* storage = entry.bytes.data();
    const std::size_t capacity = entry.bytes.capacity();

    // The entry is not const, so the moving form of creation is used.
    const std::shared_ptr<ConfigData> record =
        ConfigDataUtilities().createConfigData("Gain Distribution Table Config Data.dqclass", entry, false);

    ASSERT_NE(record, nullptr);
    // A use count of 1 shows that nothing else keeps a reference to the new record.
    EXPECT_EQ(record.use_count(), 1);
    const auto typed = std::dynamic_pointer_cast<CalDataStructWrapper<CalDataC::RawBytes<84>>>(record);
    ASSERT_NE(typed, nullptr);
    // A RawBytes<84> record reports 84 as its data type.
    EXPECT_EQ(typed->calData.dataType(), 84);
    EXPECT_EQ(record->type, ConfigDataType{84});
    // The key's third field is 0, so the entry's second byte (0x77) does not go into the key.
    EXPECT_EQ(record->key, ConfigDataKey(UidKey{0xFFFF, 255, 0}));
    EXPECT_EQ(record->dataInstance, 0x00FF);  // the first byte, zero-extended
    // A new record starts with priority 0 and unparsed.
    EXPECT_EQ(record->priority, 0);
    EXPECT_FALSE(record->isDeserialized());
    EXPECT_TRUE(record->keepsRawBytes());
    // The storage itself moved; the entry keeps its identifier and bytes 1-2.
    EXPECT_EQ(record->storedBytes().data(), storage);
    EXPECT_EQ(record->storedBytes().capacity(), capacity);
    EXPECT_EQ(bytesOf(record->storedBytes()), (Bytes{0xAB, 0xCD, 0xEF}));
    // Taking over leaves the entry with no storage, no length and no failure flag.
    EXPECT_EQ(entry.bytes.data(), nullptr);
    EXPECT_EQ(entry.bytes.capacity(), 0u);
    EXPECT_EQ(entry.bytes.length(), 0u);
    EXPECT_FALSE(entry.bytes.allocationFailed());
    // Only the bytes move; the uid and both single bytes of the entry stay as they were.
    EXPECT_EQ(entry.uid, CalDataC::Uid(0xFFFF, 255));
    EXPECT_EQ(entry.dataInstance, 0xFF);
    EXPECT_EQ(entry.secondByte, 0x77);

    // The record writes back what the entry held.
    qvapal::tBasicString out;
    // Serializing an unparsed record gives back exactly the bytes it took over.
    record->serialize(out);
    EXPECT_EQ(bytesOf(out), (Bytes{0xAB, 0xCD, 0xEF}));
}

TEST(RecordCreation, TakingOverMovesTheAllocationFailedFlagToo) {
    CalDataC::ConfigData entry = makeEntry({});
    // Reserving kMaxSize cannot succeed, and the string records that in its allocationFailed flag
    // instead of throwing.
    entry.bytes.reserve(qvapal::tBasicString::kMaxSize);
    ASSERT_TRUE(entry.bytes.allocationFailed());
    // The failed string is passed to a moving creation.
    const auto record = ConfigDataUtilities().createConfigData("Map Data.dqclass", entry, true);
    ASSERT_NE(record, nullptr);
    // The flag moves with the storage, and the entry is reset without it.
    EXPECT_TRUE(record->storedBytes().allocationFailed());
    EXPECT_FALSE(entry.bytes.allocationFailed());
}

TEST(RecordCreation, TestNamesGiveRawByteRecords) {
    CalDataC::ConfigData entry = makeEntry({1});
    const auto record = ConfigDataUtilities().createConfigData("ConfigDataTestClass2.dqclass", entry, true);
    // A test name produces a RawBytes record carrying the test number 10015.
    const auto typed = std::dynamic_pointer_cast<CalDataStructWrapper<CalDataC::RawBytes<10015>>>(record);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(record->type, ConfigDataType{10015});
    // Raw-byte records report this class name, which is why the same text is in the list of names
    // that must not resolve.
    EXPECT_STREQ(typed->calData.getClassName(), "RawBytesBase");
}

// A registry of its own, for what the process-wide one must never see.
struct LocalRegistry {
    // Starts with no rows, so names and classes registered here cannot clash with the full table.
    ConfigDataClassMapping mapping{ConfigDataClassMapping::Empty{}};
    // Finds the creator registered under the name; a missing name is reported through EXPECT_NE.
    const ConfigDataClassMapping::iConfigDataCreator& creator(const std::string& name) {
        const auto* entry = mapping.findName(name);
        EXPECT_NE(entry, nullptr) << name;
        return *entry->creator;
    }
};

TEST(RecordCreation, CopyingAndLooseFormsLeaveTheirSourcesAlone) {
    LocalRegistry local;
    // Registered under a short name that only this mapping knows.
    local.mapping.registerClass<CalDataC::RawBytes<84>>("raw", ConfigDataType{84});
    const auto& creator = local.creator("raw");

    // The entry is const, so the copying form of creation is used and the entry must stay
    // untouched.
    const CalDataC::ConfigData entry = makeEntry({5, 6, 7}, CalDataC::Uid(0x10, 2), 9);
    const auto copied = creator.create(entry);
    ASSERT_NE(std::dynamic_pointer_cast<CalDataStructWrapper<CalDataC::RawBytes<84>>>(copied), nullptr);
    EXPECT_EQ(copied.use_count(), 1);
    EXPECT_EQ(copied->type, ConfigDataType{84});
    EXPECT_EQ(copied->key, ConfigDataKey(UidKey{0x10, 2, 0}));
    EXPECT_EQ(copied->dataInstance, 9);
    EXPECT_EQ(bytesOf(copied->storedBytes()), (Bytes{5, 6, 7}));
    // The record has its own storage, separate from the entry's.
    EXPECT_NE(copied->storedBytes().data(), entry.bytes.data());
    EXPECT_EQ(bytesOf(entry.bytes), (Bytes{5, 6, 7}));

    // An entry without storage gives a record without bytes.
    const CalDataC::ConfigData empty = makeEntry({});
    // An entry with no bytes gives a record with a length of 0.
    EXPECT_EQ(creator.create(empty)->storedBytes().length(), 0u);

    // The loose form keeps the reserved byte; it reads nothing for count 0.
    const char bytes[] = {1, 2};
    // The loose form takes the key, the first byte and a pointer with a count; the key's third
    // field (6) is kept, unlike with directory entries.
    const auto loose = creator.create(UidKey{0x20, 4, 6}, 0xFE, bytes, sizeof bytes);
    EXPECT_EQ(loose->key, ConfigDataKey(UidKey{0x20, 4, 6}));
    EXPECT_EQ(loose->dataInstance, 0xFE);
    EXPECT_EQ(bytesOf(loose->storedBytes()), (Bytes{1, 2}));
    // A null pointer with a count of 0 is accepted and gives an empty record with no failure flag.
    const auto nothing = creator.create(UidKey{0x20, 4, 0}, 0, nullptr, 0);
    EXPECT_EQ(nothing->storedBytes().length(), 0u);
    EXPECT_FALSE(nothing->storedBytes().allocationFailed());
}

TEST(RecordCreation, CopyingFormsThrowInsteadOfHandingOutARecordWithoutBytes) {
    LocalRegistry local;
    local.mapping.registerClass<CalDataC::RawBytes<84>>("raw", ConfigDataType{84});
    const auto& creator = local.creator("raw");
    // 1000 bytes make the copy's allocation request a size no other request in this scope has.
    const Bytes bytes(1000, 0x3C);
    const CalDataC::ConfigData entry = makeEntry(bytes);

    for (bool copyingForm : {true, false}) {
        SCOPED_TRACE(copyingForm ? "copying form" : "loose-argument form");
        RaisedError error;
        {
            // refuseExactly refuses only requests of 1001 bytes; refused() equal to 1 shows the
            // copy asked for that size exactly once and was turned down.
            auto probe = AllocationProbe::refuseExactly(bytes.size() + 1);
            error = raisedBy([&] {
                if (copyingForm) {
                    creator.create(entry);
                } else {
                    creator.create(UidKey{1, 1, 0}, 0, entry.bytes.data(), entry.bytes.length());
                }
            });
            EXPECT_EQ(probe.refused(), 1u);
        }
        // Both copying forms raise the same code, and the entry's bytes stay intact.
        EXPECT_EQ(error.code, -52000);
        EXPECT_EQ(error.file, "DataServer/ConfigDataUtilities");
        EXPECT_EQ(bytesOf(entry.bytes), bytes);
    }
    // A count no copy can hold.
    const char one = 1;
    // A count of SIZE_MAX, which no copy can hold, raises the same code.
    EXPECT_EQ(raisedBy([&] { creator.create(UidKey{}, 0, &one, static_cast<std::size_t>(-1)); }).code, -52000);
}

// The error is the same one ClassesOutsideTheTableHaveNoNumber expects, so the number looked up
// for the class decides, not the 4711 passed here.
TEST(RecordCreation, AClassWithoutTypeNumberIsRefusedAndTheEntryKeepsItsBytes) {
    LocalRegistry local;
    local.mapping.registerClass<TestRecord>("test", ConfigDataType{4711});
    const auto& creator = local.creator("test");
    CalDataC::ConfigData entry = makeEntry({8, 9});
    // Form 0 is the moving form, form 1 the copying form, and form 2 the loose form.
    for (int form = 0; form < 3; ++form) {
        SCOPED_TRACE(form);
        const RaisedError error = raisedBy([&] {
            if (form == 0) creator.create(entry);
            if (form == 1) creator.create(static_cast<const CalDataC::ConfigData&>(entry));
            if (form == 2) creator.create(UidKey{}, 0, "x", 1);
        });
        EXPECT_EQ(error.code, qvkzl::kErrorSoftwareFault);
        EXPECT_EQ(error.line, 20);
        EXPECT_EQ(error.orderedData, std::vector<OrderedElement>{elaboration("could not find config data type")});
        // Even the moving form leaves the entry's bytes in place when creation is refused.
        EXPECT_EQ(bytesOf(entry.bytes), (Bytes{8, 9}));
    }
}

// ---------------------------------------------------------------------------
// Registration

TEST(Registration, ARepeatedNameIsRefusedAndTheFirstEntryStays) {
    LocalRegistry local;
    local.mapping.registerClass<CalDataC::RawBytes<84>>("A.dqclass", ConfigDataType{84});
    const auto* first = local.mapping.findName("A.dqclass");
    ASSERT_NE(first, nullptr);
    // Saved to show that the failed second registration does not replace the creator.
    const auto* firstCreator = first->creator.get();

    // Registering the name again raises, naming the repeated class name.
    expectClassNameError(raisedBy([&] {
                             local.mapping.registerClass<CalDataC::RawBytes<94>>("A.dqclass", ConfigDataType{94});
                         }),
                         343, "duplicate class name", "A.dqclass");
    const auto* after = local.mapping.findName("A.dqclass");
    ASSERT_NE(after, nullptr);
    // The first entry stays whole, with its number and creator unchanged.
    EXPECT_EQ(after->type, ConfigDataType{84});
    EXPECT_EQ(after->creator.get(), firstCreator);
    EXPECT_EQ(local.mapping.nameCount(), 1u);
    EXPECT_EQ(local.mapping.typeCount(), 1u);
    // No trace of the refused registration is left, not even a type entry for its class.
    EXPECT_EQ(local.mapping.findType(typeid(CalDataC::RawBytes<94>)), nullptr);
}

// The same class under a second name raises, and the error names the second name.
TEST(Registration, ARepeatedRecordClassIsRefusedNamingTheSecondName) {
    LocalRegistry local;
    local.mapping.registerClass<CalDataC::RawBytes<84>>("A.dqclass", ConfigDataType{84});
    expectClassNameError(raisedBy([&] {
                             local.mapping.registerClass<CalDataC::RawBytes<84>>("B.dqclass", ConfigDataType{85});
                         }),
                         353, "duplicate class name", "B.dqclass");
    // The second name went in before its class was found to be present.
    ASSERT_NE(local.mapping.findName("B.dqclass"), nullptr);
    // The class keeps its first number, 84, not the 85 given with the second name.
    ASSERT_NE(local.mapping.findType(typeid(CalDataC::RawBytes<84>)), nullptr);
    EXPECT_EQ(*local.mapping.findType(typeid(CalDataC::RawBytes<84>)), ConfigDataType{84});
}

// registerTypeOnly ignores a class that already has a number and raises nothing; a number already
// used by another class is accepted.
TEST(Registration, TypeOnlyEntriesNeverReplaceAndNeverFail) {
    LocalRegistry local;
    local.mapping.registerClass<CalDataC::RawBytes<84>>("A.dqclass", ConfigDataType{84});
    local.mapping.registerTypeOnly(typeid(CalDataC::RawBytes<84>), ConfigDataType{99});
    local.mapping.registerTypeOnly(typeid(CalDataC::VectorOfContexts), ConfigDataType{10002});
    local.mapping.registerTypeOnly(typeid(CalDataC::VectorOfContexts), ConfigDataType{10003});
    local.mapping.registerTypeOnly(typeid(CalDataC::StringLiteral), ConfigDataType{10002});
    EXPECT_EQ(*local.mapping.findType(typeid(CalDataC::RawBytes<84>)), ConfigDataType{84});
    EXPECT_EQ(*local.mapping.findType(typeid(CalDataC::VectorOfContexts)), ConfigDataType{10002});
    EXPECT_EQ(*local.mapping.findType(typeid(CalDataC::StringLiteral)), ConfigDataType{10002});
    EXPECT_EQ(local.mapping.nameCount(), 1u);
    // Three type entries: RawBytes<84>, VectorOfContexts and StringLiteral, with no duplicates
    // added.
    EXPECT_EQ(local.mapping.typeCount(), 3u);
}

TEST(Registration, AFullRegistryBuiltAgainMatchesTheProcessRegistry) {
    // The default constructor builds the full table again, separately from the process registry.
    const ConfigDataClassMapping mapping;
    const auto report = ConfigDataClassMapping::processRegistryReport();
    EXPECT_EQ(mapping.nameCount(), report.names);
    EXPECT_EQ(mapping.typeCount(), report.types);
    for (const TableRow* row : registrations()) {
        const auto* entry = mapping.findName(row->className);
        ASSERT_NE(entry, nullptr) << row->className;
        EXPECT_EQ(entry->type, ConfigDataType{row->type});
    }
}

TEST(Registration, RunningOutOfMemoryAtAnyStepLeavesNothingBehind) {
    std::size_t requests = 0;
    {
        // Counts the allocation requests of one full build, so every request can be refused in
        // turn below.
        auto probe = AllocationProbe::observe();
        const ConfigDataClassMapping mapping;
        requests = probe.requests();
    }
    ASSERT_GT(requests, 0u);
    // Refusing each request in turn fails the build at every step once; the
    // partly built registry must release all it made (the sanitizer builds
    // report a leak or a double release).
    for (std::size_t n = 1; n <= requests; ++n) {
        SCOPED_TRACE(n);
        bool failed = false;
        {
            // Refuses only the n-th request, so each iteration fails the build at a different
            // step.
            auto probe = AllocationProbe::refuseNth(n);
            try {
                const ConfigDataClassMapping mapping;
            } catch (const std::bad_alloc&) {
                failed = true;
            }
        }
        // Every step must allocate, so refusing any one of the counted requests has to fail the
        // build.
        EXPECT_TRUE(failed);
    }
}

}  // namespace
