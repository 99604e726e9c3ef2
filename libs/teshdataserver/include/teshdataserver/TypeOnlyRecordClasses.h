// Record classes known to the registry by their type number only.
//
// Records of these classes are never stored under a class name and never
// created, read or written here; only their type identity counts (the
// registry's type map gives each its number). They are declared without
// members.
#ifndef TESHDATASERVER_TYPEONLYRECORDCLASSES_H
#define TESHDATASERVER_TYPEONLYRECORDCLASSES_H

namespace CalDataC {

// Bases of the type-only record classes; no operation of theirs is used.
class CalDataCNoSerialize {};
class DeviceDescriptorsData {};

class CompositeDeviceCascadeFactory : public CalDataCNoSerialize {};
class DeviceTopologyInformation4712 : public CalDataCNoSerialize, public DeviceDescriptorsData {};
class DeviceTopologyInformationMcTOLM : public CalDataCNoSerialize, public DeviceDescriptorsData {};
class DeviceTopologyInformation6512 : public CalDataCNoSerialize {};
class InternalCalibrationElementInfo : public CalDataCNoSerialize {};
class MultiDeviceBandedTemperatureCorrectionInfo : public CalDataCNoSerialize {};
class MultiDeviceTemperatureCorrectionV2Info : public CalDataCNoSerialize {};
class ReflectometerMeasurementInfo : public CalDataCNoSerialize {};
class RelatedComponentKeyData : public CalDataCNoSerialize {};
class RfPathSelectorData : public CalDataCNoSerialize {};
class t4712MultiPortSubCascadeDataLookupData : public CalDataCNoSerialize {};
class TemperatureSensorInfo : public CalDataCNoSerialize {};
class BandedTemperatureCorrectionInfo : public CalDataCNoSerialize {};
class VectorOfContexts : public CalDataCNoSerialize {};
class StringLiteral : public CalDataCNoSerialize {};
class SparameterTableData : public CalDataCNoSerialize {};
class WidebandEQDataRedirect : public CalDataCNoSerialize {};
class MultiLOImpairmentsData : public CalDataCNoSerialize {};
class AttributeInitializationData : public CalDataCNoSerialize {};
class t6528LOPathSelectorData : public CalDataCNoSerialize {};
class LMX2820BandedFrequencyScalingData : public CalDataCNoSerialize {};
class PellanVirtualSwitchMappingData : public CalDataCNoSerialize {};
class t6512LOPathSelectorData : public CalDataCNoSerialize {};
class CalibrationCommandMapping : public CalDataCNoSerialize {};
class OverrideFilterData : public CalDataCNoSerialize {};
class MultiLOGainData : public CalDataCNoSerialize {};
class AccessoryPathSelectorData : public CalDataCNoSerialize {};
class tKRBPortGainMap : public CalDataCNoSerialize {};
class t6528DirectSamplingCascadeUIDList : public CalDataCNoSerialize {};
class IQRoutingPolicyByFilterState : public CalDataCNoSerialize {};
class PulseModulationDelayData : public CalDataCNoSerialize {};

}  // namespace CalDataC

// The registry's two test classes: their numbers are those of the test
// class names, whose entries become raw-byte records.
namespace TeshDataServer_test {

class ConfigDataTestClass {};
class ConfigDataTestClass2 : public ConfigDataTestClass {};

}  // namespace TeshDataServer_test

#endif
