#include <qvqpxi/DynamicQPXILibrary.h>

#include <qvapal/status.h>
#include <qvdynlib/dynload.h>

namespace qvqpxi {

const char* const kFunctionNames[kFunctionCount] = {
    "qvqpxi_openPXISession",
    "qvqpxi_openChassisByNumber",
    "qvqpxi_openSlotByNumber",
    "qvqpxi_openDeviceByAddr",
    "qvqpxi_openContainingItem",
    "qvqpxi_getU32Attribute",
    "qvqpxi_getStringAttribute",
    "qvqpxi_getItemContainer",
    "qvqpxi_duplicateItemContainer",
    "qvqpxi_ItemIterator_begin",
    "qvqpxi_ItemIterator_nextItem",
    "qvqpxi_ItemIterator_end",
    "qvqpxi_destroyItemContainer",
    "qvqpxi_duplicate",
    "qvqpxi_close",
    "qvqpxi_waitForSessionInvalidation",
    "qvqpxi_cancelWaitForInvalidation",
};

namespace {

// Reports an operation whose function is not bound.
void reportMissing(qverr::Status& status, std::size_t index) noexcept {
    const qverr::SourceLocation site = {"DynamicQPXILibrary", __LINE__, qvapal::kComponentName,
                                        "qvapalerr_invalidParameter"};
    if (!status.setCodeAt(kErrorMissingFunction, site)) return;
    char* cursor = status.payloadCursor(0);
    status.addString(cursor, "qvdynlib_symbol", kFunctionNames[index]);
}

template <typename Pointer>
void lookUp(void* library, std::size_t index, Pointer& pointer, qverr::Status& status) {
    // Once the status holds an error the lookup does nothing: every later
    // pointer stays null and the status names the first miss.
    pointer = reinterpret_cast<Pointer>(qvdynlib::getSymbol(library, kFunctionNames[index], status));
}

}  // namespace

DynamicQPXILibrary::DynamicQPXILibrary(qverr::Status& status) : DynamicQPXILibrary(kLibraryName, status) {}

DynamicQPXILibrary::DynamicQPXILibrary(const char* libraryFile, qverr::Status& status) {
    if (status.isError()) return;
    library_ = qvdynlib::load(libraryFile, kLoadFlags, status);
    if (library_ == nullptr) return;
    lookUp(library_, 0, openPXISession_, status);
    lookUp(library_, 1, openChassisByNumber_, status);
    lookUp(library_, 2, openSlotByNumber_, status);
    lookUp(library_, 3, openDeviceByAddr_, status);
    lookUp(library_, 4, openContainingItem_, status);
    lookUp(library_, 5, getU32Attribute_, status);
    lookUp(library_, 6, getStringAttribute_, status);
    lookUp(library_, 7, getItemContainer_, status);
    lookUp(library_, 8, duplicateItemContainer_, status);
    lookUp(library_, 9, ItemIterator_begin_, status);
    lookUp(library_, 10, ItemIterator_nextItem_, status);
    lookUp(library_, 11, ItemIterator_end_, status);
    lookUp(library_, 12, destroyItemContainer_, status);
    lookUp(library_, 13, duplicate_, status);
    lookUp(library_, 14, close_, status);
    lookUp(library_, 15, waitForSessionInvalidation_, status);
    lookUp(library_, 16, cancelWaitForInvalidation_, status);
}

DynamicQPXILibrary::~DynamicQPXILibrary() {
    if (library_ != nullptr) qvdynlib::close(library_);
}

bool DynamicQPXILibrary::isBound(std::size_t index) const noexcept {
    const void* const pointers[kFunctionCount] = {
        reinterpret_cast<const void*>(openPXISession_),
        reinterpret_cast<const void*>(openChassisByNumber_),
        reinterpret_cast<const void*>(openSlotByNumber_),
        reinterpret_cast<const void*>(openDeviceByAddr_),
        reinterpret_cast<const void*>(openContainingItem_),
        reinterpret_cast<const void*>(getU32Attribute_),
        reinterpret_cast<const void*>(getStringAttribute_),
        reinterpret_cast<const void*>(getItemContainer_),
        reinterpret_cast<const void*>(duplicateItemContainer_),
        reinterpret_cast<const void*>(ItemIterator_begin_),
        reinterpret_cast<const void*>(ItemIterator_nextItem_),
        reinterpret_cast<const void*>(ItemIterator_end_),
        reinterpret_cast<const void*>(destroyItemContainer_),
        reinterpret_cast<const void*>(duplicate_),
        reinterpret_cast<const void*>(close_),
        reinterpret_cast<const void*>(waitForSessionInvalidation_),
        reinterpret_cast<const void*>(cancelWaitForInvalidation_),
    };
    return index < kFunctionCount && pointers[index] != nullptr;
}

Handle DynamicQPXILibrary::openPXISession(std::uint32_t value, qverr::Status& status) const {
    if (openPXISession_ == nullptr) return reportMissing(status, 0), nullptr;
    return openPXISession_(value, &status);
}

Handle DynamicQPXILibrary::openChassisByNumber(Handle session, std::uint32_t chassisNumber,
                                               qverr::Status& status) const {
    if (openChassisByNumber_ == nullptr) return reportMissing(status, 1), nullptr;
    return openChassisByNumber_(session, chassisNumber, &status);
}

Handle DynamicQPXILibrary::openSlotByNumber(Handle chassis, std::uint32_t slotNumber, qverr::Status& status) const {
    if (openSlotByNumber_ == nullptr) return reportMissing(status, 2), nullptr;
    return openSlotByNumber_(chassis, slotNumber, &status);
}

Handle DynamicQPXILibrary::openDeviceByAddr(Handle session, const DeviceAddress* address,
                                            qverr::Status& status) const {
    if (openDeviceByAddr_ == nullptr) return reportMissing(status, 3), nullptr;
    return openDeviceByAddr_(session, address, &status);
}

Handle DynamicQPXILibrary::openContainingItem(Handle item, std::uint32_t itemKind, qverr::Status& status) const {
    if (openContainingItem_ == nullptr) return reportMissing(status, 4), nullptr;
    return openContainingItem_(item, itemKind, &status);
}

std::uint32_t DynamicQPXILibrary::getU32Attribute(Handle item, std::uint32_t attribute,
                                                  qverr::Status& status) const {
    if (getU32Attribute_ == nullptr) return reportMissing(status, 5), 0;
    return getU32Attribute_(item, attribute, &status);
}

const char* DynamicQPXILibrary::getStringAttribute(Handle item, std::uint32_t attribute,
                                                   qverr::Status& status) const {
    if (getStringAttribute_ == nullptr) return reportMissing(status, 6), nullptr;
    return getStringAttribute_(item, attribute, &status);
}

Handle DynamicQPXILibrary::getItemContainer(Handle item, std::uint32_t containerKind, qverr::Status& status) const {
    if (getItemContainer_ == nullptr) return reportMissing(status, 7), nullptr;
    return getItemContainer_(item, containerKind, &status);
}

Handle DynamicQPXILibrary::duplicateItemContainer(Handle container, qverr::Status& status) const {
    if (duplicateItemContainer_ == nullptr) return reportMissing(status, 8), nullptr;
    return duplicateItemContainer_(container, &status);
}

IteratorValue DynamicQPXILibrary::ItemIterator_begin(Handle container, qverr::Status& status) const {
    if (ItemIterator_begin_ == nullptr) return reportMissing(status, 9), 0;
    return ItemIterator_begin_(container, &status);
}

Handle DynamicQPXILibrary::ItemIterator_nextItem(Handle container, IteratorValue* iterator,
                                                 qverr::Status& status) const {
    if (ItemIterator_nextItem_ == nullptr) return reportMissing(status, 10), nullptr;
    return ItemIterator_nextItem_(container, iterator, &status);
}

IteratorValue DynamicQPXILibrary::ItemIterator_end(Handle container, qverr::Status& status) const {
    if (ItemIterator_end_ == nullptr) return reportMissing(status, 11), 0;
    return ItemIterator_end_(container, &status);
}

void DynamicQPXILibrary::destroyItemContainer(Handle container) const {
    if (destroyItemContainer_ != nullptr) destroyItemContainer_(container);
}

Handle DynamicQPXILibrary::duplicate(Handle item, qverr::Status& status) const {
    if (duplicate_ == nullptr) return reportMissing(status, 13), nullptr;
    return duplicate_(item, &status);
}

void DynamicQPXILibrary::close(Handle item) const {
    if (close_ != nullptr) close_(item);
}

std::uint32_t DynamicQPXILibrary::waitForSessionInvalidation(Handle session, std::uint32_t value,
                                                             qverr::Status& status) const {
    if (waitForSessionInvalidation_ == nullptr) return reportMissing(status, 15), 0;
    return waitForSessionInvalidation_(session, value, &status);
}

void DynamicQPXILibrary::cancelWaitForInvalidation(Handle session) const {
    if (cancelWaitForInvalidation_ != nullptr) cancelWaitForInvalidation_(session);
}

}  // namespace qvqpxi
