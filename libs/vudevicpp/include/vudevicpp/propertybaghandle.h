// Typed access to property bags for the expert's code.
//
// vudevicpp::PropertyBagHandle holds one reference on an IkzSysPropertyBag4
// (the expert's own CkzDynamicPropertyBag or a bag handed in by the host or
// another expert), converts between the expert's UTF-8 texts and the bag's
// wide texts, and turns every failed HRESULT into a vudevicpp::HResultException
// (success codes such as S_FALSE never raise). vudevicpp::TagIterator walks a
// tag enumeration one tag at a time.
//
// The raise site of every exception is recorded in its error information;
// the line tells the kind of operation (see the kLine constants).
#ifndef VUDEVICPP_PROPERTYBAGHANDLE_H
#define VUDEVICPP_PROPERTYBAGHANDLE_H

#include <kzsys/kzsys.h>
#include <qvcmn/abstime.h>
#include <vudevicpp/hresultexception.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace vudevicpp {

// A block of tags holding a list: element i lives under base + i for i from 0
// to highestIndex; a counted list also writes its element count (int32)
// under countTag.
class BagTagList {
  public:
    // A list without a count tag.
    constexpr BagTagList(std::uint32_t base, std::uint32_t highestIndex) noexcept
        : base_(base), countTag_(0), counted_(false), highestIndex_(highestIndex) {}
    constexpr BagTagList(std::uint32_t base, std::uint32_t countTag, std::uint32_t highestIndex) noexcept
        : base_(base), countTag_(countTag), counted_(true), highestIndex_(highestIndex) {}

    constexpr std::uint32_t base() const noexcept { return base_; }
    constexpr bool counted() const noexcept { return counted_; }
    constexpr std::uint32_t countTag() const noexcept { return countTag_; }
    constexpr std::uint32_t highestIndex() const noexcept { return highestIndex_; }
    constexpr std::uint32_t tagOf(std::uint32_t index) const noexcept { return base_ + index; }

  private:
    std::uint32_t base_;
    std::uint32_t countTag_;
    bool counted_;
    std::uint32_t highestIndex_;
};

// The lists items write. All counted lists share the count tag 0x1064000, so
// the list written last determines its value.
namespace bagtags {
constexpr std::uint32_t kListCount = 0x1064000;
// Temperatures of the signal paths (doubles).
constexpr BagTagList kDoubleList{0x102E000, kListCount, 4094};
// Sensor limits (doubles).
constexpr BagTagList kDoubleList1066{0x1066000, kListCount, 4094};
constexpr BagTagList kDoubleList1067{0x1067000, kListCount, 4094};
// Signal-path names (texts), written whole or element by element.
constexpr BagTagList kStringList1065{0x1065000, kListCount, 4094};
// Port calibration names (texts); the port list keeps its own count.
constexpr BagTagList kIndexedStrings{0x10B4000, 4094};
// Single texts reached through the indexed writer: index 0 only.
constexpr BagTagList kIndexedString10A0{0x10A0000, 0};
constexpr BagTagList kIndexedString16002{0x16002000, 0};
constexpr BagTagList kIndexedString16003{0x16003000, 0};
constexpr BagTagList kIndexedString1070{0x1070000, 0};
}  // namespace bagtags

class PropertyBagHandle {
  public:
    // Raise-site lines.
    static constexpr std::int32_t kLineQueryInterface = 39;  // argument without IkzSysPropertyBag4
    static constexpr std::int32_t kLineNullBag = 49;         // foreign bag is null
    static constexpr std::int32_t kLineCopy = 53;            // copying or cloning a bag failed
    static constexpr std::int32_t kLineSet = 285;            // a setter failed
    static constexpr std::int32_t kLineSetText = 291;        // the setter from a NUL-terminated text failed
    static constexpr std::int32_t kLineGet = 298;            // a getter failed
    static constexpr std::int32_t kLineIndex = 306;          // list index out of range
    static constexpr std::int32_t kLineSize = 326;           // list too long
    // The raise site: this file name, the given line, "qvorvelvudeviexpert".
    static ErrorLocation location(std::int32_t line) noexcept;

    // A null handle.
    PropertyBagHandle() noexcept = default;
    // Holds bag with a reference of its own; null gives a null handle.
    explicit PropertyBagHandle(IkzSysPropertyBag4* bag) noexcept;
    PropertyBagHandle(const PropertyBagHandle& other) noexcept;
    PropertyBagHandle(PropertyBagHandle&& other) noexcept;
    PropertyBagHandle& operator=(const PropertyBagHandle& other) noexcept;
    PropertyBagHandle& operator=(PropertyBagHandle&& other) noexcept;
    ~PropertyBagHandle();

    // Takes over the one reference the caller holds on bag.
    static PropertyBagHandle attach(IkzSysPropertyBag4* bag) noexcept;
    // A bag argument of the host, of any version: asks it for
    // IkzSysPropertyBag4. Null, a failed query or a null answer raise
    // UnexpectedException (kLineQueryInterface).
    static PropertyBagHandle fromInterface(IUnknown* bag);
    // A bag of another expert: used directly when it answers
    // IkzSysPropertyBag4, otherwise copied into a new CkzDynamicPropertyBag.
    // Null raises UnexpectedException (kLineNullBag); a failed copy raises
    // HResultException with the copy's result (kLineCopy); a bag that cannot
    // be created throws the integer E_OUTOFMEMORY.
    static PropertyBagHandle fromForeignBag(IkzSysPropertyBag* bag);

    IkzSysPropertyBag4* get() const noexcept { return bag_; }
    IkzSysPropertyBag4* operator->() const noexcept { return bag_; }
    explicit operator bool() const noexcept { return bag_ != nullptr; }
    // Adds a reference to the held bag (none for a null handle) and returns
    // it, for handing the bag out.
    IkzSysPropertyBag4* addRef() const noexcept;
    // Drops the reference; the handle becomes null.
    void reset() noexcept;

    // A copy of the bag with the same values and no modified marks. A failed
    // Clone raises HResultException with its result (kLineCopy); a clone
    // without IkzSysPropertyBag4 raises UnexpectedException
    // (kLineQueryInterface).
    PropertyBagHandle clone() const;

    // The typed operations below need a bag: a null handle is a caller error.
    //
    // Getters raise HResultException with the bag's result (kLineGet) for a
    // result below 0: an absent tag or a tag of another type.
    // The text in UTF-8; the empty text for a positive result other than
    // S_OK.
    std::string getString(std::uint32_t tag) const;
    // The same for a secret (a credential): the copy the bag hands out is
    // zeroed before it is freed. The result is the caller's to wipe.
    std::string getSecretString(std::uint32_t tag) const;
    std::int32_t getInt(std::uint32_t tag) const;
    std::uint32_t getUInt(std::uint32_t tag) const;
    bool getBool(std::uint32_t tag) const;

    // Setters raise HResultException with the bag's result (kLineSet, or
    // kLineSetText for the NUL-terminated text). Texts are converted from
    // UTF-8: invalid UTF-8 throws qv::cmn::exception::InvalidSequence and
    // nothing is written.
    void setBool(std::uint32_t tag, bool value) const;
    void setInt(std::uint32_t tag, std::int32_t value) const;
    void setUInt(std::uint32_t tag, std::uint32_t value) const;
    void setDouble(std::uint32_t tag, double value) const;
    void setString(std::uint32_t tag, const char* text) const;
    void setString(std::uint32_t tag, const std::string& text) const;
    void setTimestamp(std::uint32_t tag, const kzSysAttrTimestampUTC& value) const;
    void setTimestamp(std::uint32_t tag, const qv::cmn::AbsTime& value) const;

    // Writes a whole list: the count first when the list is counted, then
    // each element in order. More elements than the list's indexes raise
    // FailException (kLineSize) before anything is written. A failing write
    // raises HResultException with its result (kLineSet); the writes before
    // it stay in the bag.
    void setList(const BagTagList& list, const std::vector<double>& values) const;
    void setList(const BagTagList& list, const std::vector<std::string>& values) const;
    // Writes element index of a list of texts. An index above the list's
    // highest raises FailException (kLineIndex) and writes nothing.
    void setListElement(const BagTagList& list, std::uint32_t index, const std::string& text) const;

    // The two list writers the expert's shared code names.
    void setDoubleList(const std::vector<double>& values,
                       const BagTagList& list = bagtags::kDoubleList) const {
        setList(list, values);
    }
    void setIndexedString(const std::string& text, std::uint32_t index) const {
        setListElement(bagtags::kIndexedStrings, index, text);
    }

  private:
    template <class T>
    void writeList(const BagTagList& list, const std::vector<T>& values) const;
    std::string readString(std::uint32_t tag, bool secret) const;
    void setWide(std::uint32_t tag, const std::string& text, std::int32_t line) const;
    void setElement(std::uint32_t tag, double value) const { setDouble(tag, value); }
    void setElement(std::uint32_t tag, const std::string& value) const { setString(tag, value); }

    IkzSysPropertyBag4* bag_ = nullptr;
};

// Input iterator over an IkzSysEnumPropertyTag. A default-constructed
// iterator is the end. A copy made in the middle of an enumeration continues
// from the same position on a clone of the enumerator, independently of the
// original.
class TagIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::uint32_t*;
    using reference = const std::uint32_t&;

    // Raise site of a failed enumerator Clone while copying.
    static constexpr std::int32_t kLineClone = 35;
    static ErrorLocation location(std::int32_t line) noexcept;

    TagIterator() noexcept = default;
    // Takes its own references on enumeration and reads the first tag; null
    // gives the end iterator.
    explicit TagIterator(IkzSysEnumPropertyTag* enumeration);
    // A failing Clone of the working enumerator raises HResultException with
    // its result (kLineClone).
    TagIterator(const TagIterator& other);
    TagIterator& operator=(const TagIterator& other);
    ~TagIterator();

    TagIterator& operator++();
    reference operator*() const noexcept { return tag_; }

    // Equal when both are at their end, or neither is and both walk the same
    // enumeration object.
    bool operator==(const TagIterator& other) const noexcept;
    bool operator!=(const TagIterator& other) const noexcept { return !(*this == other); }

  private:
    void fetch() noexcept;
    void swap(TagIterator& other) noexcept;

    IkzSysEnumPropertyTag* enumeration_ = nullptr;
    IkzSysEnumPropertyTag* working_ = nullptr;
    bool atEnd_ = true;
    std::uint32_t tag_ = 0;
};

}  // namespace vudevicpp

#endif  // VUDEVICPP_PROPERTYBAGHANDLE_H
