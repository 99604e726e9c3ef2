// The expert's side of the host boundary: the abstract expert that the
// adapter (vudevicpp/expertadapter.h) drives on behalf of the host.
//
// The adapter converts every host argument before it calls an operation here:
// texts arrive as UTF-8 std::string, 32-bit flags as bool, bag arguments as
// PropertyBagHandle and images as BinaryImageHandle, each holding one
// reference for the duration of the call. Outs start initialised (texts
// empty, bool false, integers 0 unless an operation says otherwise) and are
// copied back to the host only when the operation returns.
//
// An operation reports failure only by throwing. The adapter answers the host
// with the HRESULT of the exception: status-carrying exceptions through the
// expert's translateError, HResultException with its own HRESULT, see
// ExpertAdapter::mapException.
//
// Operations may be called from several host threads at once; an expert
// locks for itself. The virtual operations are declared in the order of their
// table slots, which other builds of the adapter rely on: do not reorder.
#ifndef VUDEVICPP_EXPERT_H
#define VUDEVICPP_EXPERT_H

#include <kzsys/kzsys.h>
#include <vudevicpp/propertybaghandle.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vudevicpp {

// Item names and other texts, UTF-8.
typedef std::vector<std::string> TextList;
// Property tags asked for, in the host's order.
typedef std::vector<std::uint32_t> PropertyTagList;
// Tags an expert reports (invalid, exportable); handed to the host as an
// enumerator in ascending order.
typedef std::set<std::uint32_t> PropertyTagSet;
// Item bags, each with the one reference of its handle.
typedef std::vector<PropertyBagHandle> PropertyBagList;

// Holds one reference on an image the host handed in.
class BinaryImageHandle {
  public:
    BinaryImageHandle() noexcept = default;
    // Takes a reference of its own; null gives a null handle.
    explicit BinaryImageHandle(IkzSysBinaryImage* image) noexcept;
    BinaryImageHandle(const BinaryImageHandle& other) noexcept;
    BinaryImageHandle& operator=(const BinaryImageHandle& other) noexcept;
    ~BinaryImageHandle();

    IkzSysBinaryImage* get() const noexcept { return image_; }
    IkzSysBinaryImage* operator->() const noexcept { return image_; }
    explicit operator bool() const noexcept { return image_ != nullptr; }

  private:
    IkzSysBinaryImage* image_ = nullptr;
};

// Identity of an expert.
class ExpertInfo {
  public:
    // Writes the expert's fixed identifier.
    virtual void getGuid(GUID* guid) = 0;
    virtual std::string getName() = 0;
    virtual std::string getVersion() = 0;
    virtual std::string getSecondaryName() = 0;
    // Stops whatever the expert runs; must not throw.
    virtual ~ExpertInfo();

  protected:
    ExpertInfo() = default;
    ExpertInfo(const ExpertInfo&) = default;
    ExpertInfo& operator=(const ExpertInfo&) = default;
};

class Expert : public ExpertInfo {
  public:
    // Appends the names of all items known now.
    virtual void getItemNames(TextList& names) = 0;
    // Appends one bag per item.
    virtual void getAllItemBags(PropertyBagList& bags) = 0;
    // The named item's bag; an unknown name throws ItemNotExistException.
    virtual PropertyBagHandle getItem(const std::string& name) = 0;
    // The named item's bag with the tags asked for; with allowAsync, slowly
    // updated tags may be filled later (RefreshPendingException).
    virtual PropertyBagHandle getItemProperties(const std::string& name, const PropertyTagList& tags,
                                                bool allowAsync) = 0;
    virtual void setLocale(std::uint32_t localeId) = 0;
    // newId stays empty when nothing changed.
    virtual void renameItem(const std::string& name, const std::string& newName, std::int32_t flag,
                            std::string& newId) = 0;
    virtual void validateItemChanges(const std::string& name, const PropertyBagHandle& changes,
                                     PropertyTagSet& invalidTags, std::string& message) = 0;
    virtual void applyItemChanges(const std::string& name, const PropertyBagHandle& changes, bool& result,
                                  std::string& message) = 0;
    virtual void resetItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) = 0;
    // A mode the item does not support throws InvalidModeException.
    virtual void selfTestItem(const std::string& name, std::int32_t mode, std::string& message) = 0;
    virtual void selfCalibrateItem(const std::string& name, std::string& message) = 0;
    virtual std::string firmwareOp8(const std::string& name, bool flag, std::int32_t value,
                                    const std::string& text, std::uint32_t value2,
                                    const BinaryImageHandle& image) = 0;
    virtual void updateFirmwareFromImage(const std::string& name, const std::string& text, bool flag,
                                         const std::string& text2, const BinaryImageHandle& image,
                                         bool& result) = 0;
    virtual void firmwareOp5(const std::string& name, const std::string& text, bool flag,
                             const std::string& text2, bool& result) = 0;
    virtual void firmwareOp6(const std::string& name, const std::string& text) = 0;
    // first starts at 0, second at -1.
    virtual void getFirmwareStatus(const std::string& name, std::int32_t& first, std::int32_t& second,
                                   std::string& message) = 0;
    virtual void validateCreateItem(const PropertyBagHandle& request, PropertyTagSet& invalidTags,
                                    std::string& message) = 0;
    // The new item's bag.
    virtual PropertyBagHandle createItem(const PropertyBagHandle& request, std::string& message) = 0;
    // result tells whether dependent items were deleted too.
    virtual void deleteItem(const std::string& name, std::int32_t mode, bool& result, std::string& message) = 0;
    virtual void getExportableTags(const std::string& name, PropertyTagSet& tags) = 0;
    virtual void importItemList(const PropertyBagHandle& request, std::string& message, TextList& names,
                                std::int32_t& result) = 0;
    // Called only while an exception is being handled. Rethrows it; for a
    // status-carrying exception (qverr::ExceptionBase) returns the HRESULT of
    // its code and, when message is not null, writes its description there.
    // Every other exception leaves translateError as it came in.
    virtual HRESULT translateError(std::string* message) = 0;
    virtual std::string firmwareQuery(const std::string& name, bool flag, std::int32_t value) = 0;

  protected:
    Expert() = default;
    Expert(const Expert&) = default;
    Expert& operator=(const Expert&) = default;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_EXPERT_H
