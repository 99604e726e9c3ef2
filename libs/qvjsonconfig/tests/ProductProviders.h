// The main configuration's attribute providers in the product's order,
// without a PXI query library: the chain the integration tests and the
// change-detection benchmark run the configuration through.
#ifndef QVJSONCONFIG_TESTS_PRODUCTPROVIDERS_H
#define QVJSONCONFIG_TESTS_PRODUCTPROVIDERS_H

#include <qvjsonconfig/AliasFactory.h>
#include <qvjsonconfig/AttributeProviders.h>

#include <initializer_list>
#include <string>

namespace qvjsonconfig {
namespace test {

// Every provider the composite is given is a member of this same object, so each reference passed
// to addProvider lives exactly as long as the composite that holds it.
class ProductProviders final : public CompositeAttributeProvider {
  public:
    ProductProviders() {
        // Each provider is added once, in this listed order, which follows the members'
        // declaration order. aliasFactory_ is left out because it is not a provider: alias_ draws
        // its aliases from it.
        for (AttributeProviderInterface* provider :
             std::initializer_list<AttributeProviderInterface*>{&serialNumber_, &presence_, &interfacePath_,
                                                                &debugSession_, &pci_, &lo_, &lo2_, &baseband_,
                                                                &refclk_, &aux_, &uuid_, &alias_, &pxi_,
                                                                &matchingToken_}) {
            addProvider(*provider);
        }
    }

  private:
    SerialNumberAttributeProvider serialNumber_;
    IsSimulatedAndIsPresentAttributeProvider presence_;
    InterfacePathAttributeProvider interfacePath_;
    DebugSessionAttributeProvider debugSession_;
    PCIAttributeProvider pci_;
    // The five file-backed providers differ only in their first argument and share the same "<Not
    // Specified>" text.
    GenericFileBackedAttributeProvider<std::string> lo_{"associated_lo", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> lo2_{"associated_lo2", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> baseband_{"associated_baseband", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> refclk_{"refclk_source", "<Not Specified>"};
    GenericFileBackedAttributeProvider<std::string> aux_{"associated_aux", "<Not Specified>"};
    UUIDAttributeProvider uuid_;
    // This must stay declared before alias_. Members are built in declaration order, and alias_ is
    // handed a reference to this factory in its initializer.
    PXIAliasFactory aliasFactory_{nullptr, "qv-orvel"};
    AliasAttributeProvider alias_{aliasFactory_};
    PXIAttributeProvider pxi_{nullptr};
    DeviceMatchingTokenAttributeProvider matchingToken_;
};

}  // namespace test
}  // namespace qvjsonconfig

#endif
