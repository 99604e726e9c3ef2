// The registration table of the calibration record registry: the one list
// from which the registry is filled and its tests are generated.
//
//   TESHDATASERVER_REGISTRATION_TABLE(REGISTER, TYPE_ONLY) expands
//   REGISTER(row, "stored class name", type number, record class)
//       once per registration: the name goes into the name map with the
//       number and a creator for the class, the class into the type map
//   TYPE_ONLY(row, type number, class)
//       once per class that only the type map holds
// in the order in which the registry makes them.
//
// The stored class names and the numbers belong to the stored format:
// partitions written by other tools carry them, so they are matched byte
// for byte and never change. Each row keeps its number in the full table
// of 125 registrations (1 to 125) and 33 type-only classes (1 to 33), which
// the registry's tests check every row against; a row is listed here once
// its record class exists. Registrations 1 to 111 (the parsed record
// classes, in the table's order by stored class name) come first, then the
// raw-byte types 112 to 123, the type-only classes, and last the two test
// names 124 and 125. Adding a record class: include its header below and
// put its row at its place.
//
// No stored class name and no record class may occur twice; the registry's
// tests fail when one does.
#ifndef TESHDATASERVER_CONFIGDATAREGISTRATIONTABLE_H
#define TESHDATASERVER_CONFIGDATAREGISTRATIONTABLE_H

#include <caldatac/calData.h>
#include <caldatac/gainTables.h>
#include <caldatac/powerTables.h>
#include <caldatac/recordsGroup.h>
#include <caldatac/routing.h>
#include <caldatac/topology.h>
#include <caldatac/synthesizerConverter.h>
#include <caldatac/equalization.h>
#include <caldatac/synthesizerLo.h>
#include <caldatac/reflectometer.h>
#include <caldatac/equalizationTables.h>
#include <caldatac/synthesizer.h>
#include <caldatac/reflectometerMismatch.h>
#include <caldatac/equalizationMeasurement.h>
#include <caldatac/reflectometerIq.h>
#include <teshdataserver/TypeOnlyRecordClasses.h>

// clang-format off
#define TESHDATASERVER_REGISTRATION_TABLE(REGISTER, TYPE_ONLY)                                          \
    REGISTER(1, "Absolute Reflectometer Cal Coefficients.dqclass", 122, CalDataC::AbsoluteReflectometerCalCoefficients) \
    REGISTER(2, "Absolute Reflectometer Cal Config Data.dqclass", 116, CalDataC::AbsoluteReflectometerCalConfigTable) \
    REGISTER(3, "Absolute Reflectometer Cal Meas Data.dqclass", 111, CalDataC::AbsoluteReflectometerCalMeasTable) \
    REGISTER(4, "ADC Input Buffer Current Data.dqclass", 76, CalDataC::AdcInputBufferCurrentStructures) \
    REGISTER(5, "ADC Predistortion Meas Data.dqclass", 75, CalDataC::AdcPredistortionMeasData)         \
    REGISTER(6, "Basecard Cal Data.dqclass", 14, CalDataC::BasecardCal)                                \
    REGISTER(7, "Calibration Info.dqclass", 66, CalDataC::CalibrationInfo)                             \
    REGISTER(8, "Cal Procedure Data.dqclass", 74, CalDataC::CalProcedure)                              \
    REGISTER(9, "Cascade Factory Data.dqclass", 5, CalDataC::CascadeFactory)                           \
    REGISTER(10, "Component Class ID Data.dqclass", 4, CalDataC::ComponentClassId)                     \
    REGISTER(11, "Component Factory Config Data.dqclass", 2, CalDataC::ComponentFactory)               \
    REGISTER(12, "Common Mode DAC Config Data.dqclass", 9, CalDataC::CommonModeDacData)                \
    REGISTER(13, "Common Mode IQ In Config Data.dqclass", 71, CalDataC::CommonModeIqInData)            \
    REGISTER(14, "Common Mode IQ Out Config Data.dqclass", 72, CalDataC::CommonModeIqOutData)          \
    REGISTER(15, "DAC38j84 Component Config Data.dqclass", 17, CalDataC::Dac38J84Component)            \
    REGISTER(16, "Digital Potentiometer Common Mode Element Config Data.dqclass", 12, CalDataC::DigitalPotentiometerCommonModeElement) \
    REGISTER(17, "DMM Cal Data.dqclass", 86, CalDataC::DmmCalTable)                                    \
    REGISTER(18, "DMM Config Data.dqclass", 83, CalDataC::DmmTable)                                    \
    REGISTER(19, "DMM UID Table Config Data.dqclass", 88, CalDataC::DmmUidTable)                       \
    REGISTER(20, "Eq Creation Parameters.dqclass", 130, CalDataC::EqCreationParameters)                \
    REGISTER(21, "EQ Filter Map Config Table.dqclass", 102, CalDataC::EqFilterMapConfigTable)          \
    REGISTER(22, "Filter Band Info Data.dqclass", 97, CalDataC::FilterBandInfo)                        \
    REGISTER(23, "Filter Element Config Data.dqclass", 3, CalDataC::FilterElement)                     \
    REGISTER(24, "Filter Gain At Offset.dqclass", 106, CalDataC::FilterGainAtOffsetConfigTable)                                        \
    REGISTER(25, "Frequency Settling Config Data.dqclass", 21, CalDataC::FrequencySettling)            \
    REGISTER(26, "Gain Config Data.dqclass", 22, CalDataC::GainConfigTableGainConfigTable)          \
    REGISTER(27, "Gain Meas Table Data.dqclass", 37, CalDataC::GainMeasTable)                                                          \
    REGISTER(28, "Gain States Data Distribution Table.dqclass", 95, CalDataC::GainStatesDataDistributionTable)                         \
    REGISTER(29, "Gain States Definition Config Data.dqclass", 121, CalDataC::GainStatesDefinition)                                    \
    REGISTER(30, "GenericDSA.dqclass", 129, CalDataC::Genericdsa)                                      \
    REGISTER(31, "HMC703 Settings Config Data.dqclass", 119, CalDataC::Hmc703Settings)                 \
    REGISTER(32, "IF Offsets Map Config Table Data.dqclass", 98, CalDataC::IfOffsetsMapConfigTable)    \
    REGISTER(33, "Instruction Scripts Config Data.dqclass", 18, CalDataC::InstructionScripts)          \
    REGISTER(34, "IQ AC Gain Cal Data.dqclass", 68, CalDataC::IqAcGainScalarCalDataStructure)          \
    REGISTER(35, "IQ ADC Input Buffer Meas Data.dqclass", 81, CalDataC::IqAdcInputBufferMeasData)      \
    REGISTER(36, "IQ Config Policy Data.dqclass", 60, CalDataC::IqConfigPolicy)                        \
    REGISTER(37, "IQ Common Mode Cal Data.dqclass", 85, CalDataC::IqCommonModeCalData)                 \
    REGISTER(38, "IQ DC Offset Cal Data.dqclass", 69, CalDataC::IqDcOffsetScalarCalDataStructure)      \
    REGISTER(39, "IQ Gain Config Data.dqclass", 67, CalDataC::IqGainConfigTable)                       \
    REGISTER(40, "IQ Impairments Config Table.dqclass", 34, CalDataC::IqImpairmentsConfigTableIqImpairmentsConfigTable) \
    REGISTER(41, "IQ Impdeance Cal Data.dqclass", 82, CalDataC::IqImpedanceCalDataStructure)           \
    REGISTER(42, "IQ In Vertical Range Config Data.dqclass", 40, CalDataC::IqInVerticalRange)          \
    REGISTER(43, "IQ Out Vertical Range Config Data.dqclass", 41, CalDataC::IqOutVerticalRange)        \
    REGISTER(44, "IQ WB Eq Cal Data.dqclass", 70, CalDataC::IqWidebandEqCalDataStructures)             \
    REGISTER(45, "JsonText Config Data.dqclass", 103, CalDataC::Jsontext)                              \
    REGISTER(46, "Key Values Config Data.dqclass", 51, CalDataC::KeyValues)                            \
    REGISTER(47, "Leakage Config Table Data.dqclass", 57, CalDataC::LeakageConfigTables)               \
    REGISTER(48, "Leakage Meas Table Data.dqclass", 39, CalDataC::LeakageMeasTable)                    \
    REGISTER(49, "LF Flatness Meas Data.dqclass", 63, CalDataC::LfFlatnessMeasTable)                   \
    REGISTER(50, "LMX2592 Config Table.dqclass", 100, CalDataC::Lmx2592ConfigTable)                    \
    REGISTER(51, "LO Gain Config Data.dqclass", 46, CalDataC::LoGainConfigTable)                    \
    REGISTER(52, "LO In Power Config Data.dqclass", 105, CalDataC::LoInPowerConfigTable)               \
    REGISTER(53, "LO In Power System Cal Data.dqclass", 65, CalDataC::LoInPowerSystemCal)              \
    REGISTER(54, "LO Out Meas Data.dqclass", 56, CalDataC::LoOutMeas)                                  \
    REGISTER(55, "LO Path Selector Config Data.dqclass", 8, CalDataC::LoPathSelector)                  \
    REGISTER(56, "LO Power Sensor Meas Data.dqclass", 47, CalDataC::LoPowerSensorMeas)                 \
    REGISTER(57, "LTC5587 Config Data.dqclass", 15, CalDataC::Ltc5587)                                 \
    REGISTER(58, "Mismatch Config Table.dqclass", 124, CalDataC::MismatchConfigTable)                  \
    REGISTER(59, "Mixer Element Config Data.dqclass", 7, CalDataC::MixerElement)                       \
    REGISTER(60, "qv6417 DDS DLL Settings Config Data.dqclass", 108, CalDataC::Qv6417DdsDllSettings)   \
    REGISTER(61, "qv6417 DDS DLL Temperature Config Data.dqclass", 120, CalDataC::Qv6417DdsDllTemperature)\
    REGISTER(62, "qv6417 Frequency Plan Config Data.dqclass", 104, CalDataC::Qv6417FrequencyPlan)      \
    REGISTER(63, "RF In Out Path Selector Data.dqclass", 24, CalDataC::QvtolmGroupARfInOutSelector)    \
    REGISTER(64, "qvTOLM Group B Basecard Config Data.dqclass", 10, CalDataC::QvtolmGroupBBasecard)    \
    REGISTER(65, "Power Constraints Data.dqclass", 44, CalDataC::PowerConstraintsTable)                                                \
    REGISTER(66, "Power Detector Config Data.dqclass", 92, CalDataC::PowerDetectorConfigTable)         \
    REGISTER(67, "Power Detector Dynamic Data.dqclass", 31, CalDataC::PowerDetectorDynamic)            \
    REGISTER(68, "Power Detector Static Data.dqclass", 30, CalDataC::PowerDetectorStatic)              \
    REGISTER(69, "Power Sensor Gain Config Data.dqclass", 26, CalDataC::PwrSensorGainConfig)           \
    REGISTER(70, "Redirect.dqclass", 73, CalDataC::Redirect)                                           \
    REGISTER(71, "Receiver Mismatch Collect Config Data.dqclass", 127, CalDataC::ReceiverMismatchCollectConfigTable) \
    REGISTER(72, "Receiver Mismatch Meas Table.dqclass", 123, CalDataC::ReceiverMismatchMeasTable)     \
    REGISTER(73, "Ref Clock Meas Data.dqclass", 43, CalDataC::RefClockMeas)                            \
    REGISTER(74, "Reflectometer Gain Cal Coefficients.dqclass", 117, CalDataC::ReflectometerGainCalCoefficients) \
    REGISTER(75, "Reflectometer Gain Cal Config Data.dqclass", 118, CalDataC::ReflectometerGainCalConfig) \
    REGISTER(76, "Reflectometer Gain Cal Meas Data.dqclass", 107, CalDataC::ReflectometerGainMeasTable) \
    REGISTER(77, "Related Component Data.dqclass", 11, CalDataC::RelatedComponent)                     \
    REGISTER(78, "Related Components Tree Data.dqclass", 91, CalDataC::RelatedComponentsTree)          \
    REGISTER(79, "Relative Reflectometer Cal Coefficients.dqclass", 113, CalDataC::RelativeReflectometerCalCoefficients) \
    REGISTER(80, "Relative Reflectometer Cal Config Data.dqclass", 114, CalDataC::RelativeReflectometerCalConfigTable) \
    REGISTER(81, "Relative Reflectometer Cal Meas Data.dqclass", 109, CalDataC::RelativeReflectometerCalMeasTable) \
    REGISTER(82, "RF Flatness Config Data.dqclass", 36, CalDataC::RfFlatnessConfigTableRfFlatnessConfigTable) \
    REGISTER(83, "RF Gain at Offset Config Table.dqclass", 101, CalDataC::RfGainAtOffsetConfigTable)                                   \
    REGISTER(84, "RF Gain Config Data.dqclass", 48, CalDataC::RfGainConfigTable)                    \
    REGISTER(85, "RF In Gain Meas Data.dqclass", 49, CalDataC::RfInGainMeasTable)                                                      \
    REGISTER(86, "RF In Leakage Meas Data.dqclass", 58, CalDataC::RfInLeakageMeasTable)                \
    REGISTER(87, "RF In LF Gain Meas Data.dqclass", 61, CalDataC::RfInLfGainMeasTable)                                                 \
    REGISTER(88, "RF In Wideband EQ Meas Data.dqclass", 53, CalDataC::RfInWidebandEqMeasTable)         \
    REGISTER(89, "RF Out Gain Meas Data.dqclass", 50, CalDataC::RfOutGainMeasTable)                                                    \
    REGISTER(90, "RF Out Leakage Meas Data.dqclass", 59, CalDataC::RfOutLeakageMeasTable)              \
    REGISTER(91, "RF Out LF Gain Meas Data.dqclass", 62, CalDataC::RfOutLfGainMeasTable)                                               \
    REGISTER(92, "RF Out Wideband EQ Meas Data.dqclass", 54, CalDataC::RfOutWidebandEqMeasTable)       \
    REGISTER(93, "Settling Time Config Data.dqclass", 19, CalDataC::SettlingTime)                      \
    REGISTER(94, "Settling Time Delta Config Data.dqclass", 90, CalDataC::SettlingTimeDelta)           \
    REGISTER(95, "Signal Path Delay Data.dqclass", 64, CalDataC::SignalPathDelay)                      \
    REGISTER(96, "Source Mismatch Collect Config Data.dqclass", 126, CalDataC::SourceMismatchCollectConfigTable) \
    REGISTER(97, "Source Mismatch Meas Table.dqclass", 125, CalDataC::SourceMismatchMeasTable)         \
    REGISTER(98, "S-Params Config Data.dqclass", 28, CalDataC::SParamsConfigTableSParamsConfigTable)   \
    REGISTER(99, "Switch Handler Config Data.dqclass", 25, CalDataC::SwitchHandler)                    \
    REGISTER(100, "Target Power Data.dqclass", 45, CalDataC::TargetPowerTable)                                                         \
    REGISTER(101, "Temperature Correction Config Data.dqclass", 55, CalDataC::TemperatureCorrection)   \
    REGISTER(102, "TemperatureCorrectionV2.dqclass", 133, CalDataC::TemperatureCorrectionV2)           \
    REGISTER(103, "Two Port Reflectometer Cal Config Data.dqclass", 115, CalDataC::TwoPortReflectometerCalConfigTable) \
    REGISTER(104, "Two Port Reflectometer Cal Meas Data.dqclass", 112, CalDataC::TwoPortReflectometerCalMeasTable) \
    REGISTER(105, "Synthesizer Config Data.dqclass", 35, CalDataC::VcoConfigTableVcoConfigTable)       \
    REGISTER(106, "Wideband EQ Aux Selection Data.dqclass", 96, CalDataC::WidebandEqAuxSelectionData)  \
    REGISTER(107, "Virtual Synth Group B Config Data.dqclass", 33, CalDataC::VirtualSynthGroupBData)   \
    REGISTER(108, "Wideband EQ Config Data.dqclass", 52, CalDataC::WidebandEqConfigTable)              \
    REGISTER(109, "Wideband Eq Meas Table.dqclass", 42, CalDataC::WidebandEqMeasTableWidebandEqMeasTable)\
    REGISTER(110, "Wideband EQ Scaling Factors.dqclass", 110, CalDataC::WidebandEqScalingFactors)      \
    REGISTER(111, "Wideband Frequency Response.dqclass", 99, CalDataC::WidebandFrequencyResponse)      \
    REGISTER(112, "Gain Distribution Table Config Data.dqclass", 84, CalDataC::RawBytes<84>)           \
    REGISTER(113, "Flatness Measure.dqclass", 94, CalDataC::RawBytes<94>)                              \
    REGISTER(114, "LO Gain Meas Data.dqclass", 93, CalDataC::RawBytes<93>)                             \
    REGISTER(115, "IQ Equalization Meas Data.dqclass", 77, CalDataC::RawBytes<77>)                     \
    REGISTER(116, "IQ Flatness Result Data.dqclass", 79, CalDataC::RawBytes<79>)                       \
    REGISTER(117, "AC Gain Meas Data.dqclass", 80, CalDataC::RawBytes<80>)                             \
    REGISTER(118, "IQ DC Offset Meas Table.dqclass", 89, CalDataC::RawBytes<89>)                       \
    REGISTER(119, "IQ Equalization Meas Result Data.dqclass", 78, CalDataC::RawBytes<78>)              \
    REGISTER(120, "Map Data.dqclass", 128, CalDataC::RawBytes<128>)                                    \
    REGISTER(121, "Gain Measurement Data V2.dqclass", 131, CalDataC::RawBytes<131>)                    \
    REGISTER(122, "Flatness Meas Data V2.dqclass", 132, CalDataC::RawBytes<132>)                       \
    REGISTER(123, "Gain Measurement Data V3.dqclass", 134, CalDataC::RawBytes<134>)                    \
    TYPE_ONLY(1, 10011, CalDataC::CompositeDeviceCascadeFactory)                                       \
    TYPE_ONLY(2, 10008, CalDataC::DeviceTopologyInformation4712)                                       \
    TYPE_ONLY(3, 10032, CalDataC::DeviceTopologyInformationMcTOLM)                                     \
    TYPE_ONLY(4, 10030, CalDataC::DeviceTopologyInformation6512)                                       \
    TYPE_ONLY(5, 10007, CalDataC::InternalCalibrationElementInfo)                                      \
    TYPE_ONLY(6, 10005, CalDataC::MultiDeviceBandedTemperatureCorrectionInfo)                          \
    TYPE_ONLY(7, 10027, CalDataC::MultiDeviceTemperatureCorrectionV2Info)                              \
    TYPE_ONLY(8, 10006, CalDataC::ReflectometerMeasurementInfo)                                        \
    TYPE_ONLY(9, 10012, CalDataC::RelatedComponentKeyData)                                             \
    TYPE_ONLY(10, 10001, CalDataC::RfPathSelectorData)                                                 \
    TYPE_ONLY(11, 10009, CalDataC::t4712MultiPortSubCascadeDataLookupData)                             \
    TYPE_ONLY(12, 10003, CalDataC::TemperatureSensorInfo)                                              \
    TYPE_ONLY(13, 10004, CalDataC::BandedTemperatureCorrectionInfo)                                    \
    TYPE_ONLY(14, 10002, CalDataC::VectorOfContexts)                                                   \
    TYPE_ONLY(15, 10002, CalDataC::StringLiteral)                                                      \
    TYPE_ONLY(16, 10013, CalDataC::SparameterTableData)                                                \
    TYPE_ONLY(17, 10010, CalDataC::WidebandEQDataRedirect)                                             \
    TYPE_ONLY(18, 10014, TeshDataServer_test::ConfigDataTestClass)                                     \
    TYPE_ONLY(19, 10015, TeshDataServer_test::ConfigDataTestClass2)                                    \
    TYPE_ONLY(20, 10016, CalDataC::MultiLOImpairmentsData)                                             \
    TYPE_ONLY(21, 10017, CalDataC::AttributeInitializationData)                                        \
    TYPE_ONLY(22, 10018, CalDataC::t6528LOPathSelectorData)                                            \
    TYPE_ONLY(23, 10019, CalDataC::LMX2820BandedFrequencyScalingData)                                  \
    TYPE_ONLY(24, 10020, CalDataC::PellanVirtualSwitchMappingData)                                     \
    TYPE_ONLY(25, 10021, CalDataC::t6512LOPathSelectorData)                                            \
    TYPE_ONLY(26, 10022, CalDataC::CalibrationCommandMapping)                                          \
    TYPE_ONLY(27, 10023, CalDataC::OverrideFilterData)                                                 \
    TYPE_ONLY(28, 10024, CalDataC::MultiLOGainData)                                                    \
    TYPE_ONLY(29, 10025, CalDataC::AccessoryPathSelectorData)                                          \
    TYPE_ONLY(30, 10026, CalDataC::tKRBPortGainMap)                                                    \
    TYPE_ONLY(31, 10028, CalDataC::t6528DirectSamplingCascadeUIDList)                                  \
    TYPE_ONLY(32, 10029, CalDataC::IQRoutingPolicyByFilterState)                                       \
    TYPE_ONLY(33, 10031, CalDataC::PulseModulationDelayData)                                           \
    REGISTER(124, "ConfigDataTestClass.dqclass", 10014, CalDataC::RawBytes<10014>)                     \
    REGISTER(125, "ConfigDataTestClass2.dqclass", 10015, CalDataC::RawBytes<10015>)
// clang-format on

#endif
