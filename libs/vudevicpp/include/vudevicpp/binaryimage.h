// CkzSysBinaryImage: a memory-mapped file offered as IkzSysBinaryImage2, the
// image the firmware operations hand on. The image owns its mapping and
// descriptor and, when asked to, deletes its file when the last reference
// goes.
#ifndef VUDEVICPP_BINARYIMAGE_H
#define VUDEVICPP_BINARYIMAGE_H

#include <kzsys/kzsys.h>
#include <qvcmn/string.h>
#include <vudevicpp/comobject.h>

#include <cstdint>

class CkzSysBinaryImage : public IkzSysBinaryImage2,
                          public virtual CQVComObjectRootEx<CQVComMultiThreadModelNoCS> {
  public:
    QV_BEGIN_COM_MAP(CkzSysBinaryImage)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysBinaryImage2, IkzSysBinaryImage2)
    QV_COM_INTERFACE_ENTRY_IID(IID_IkzSysBinaryImage, IkzSysBinaryImage2)
    QV_END_COM_MAP()

    // Maps the file at path (read only) into a new image with one reference.
    // With deleteOnRelease the file is unlinked when the image goes. The
    // result is S_OK, E_POINTER for a null out, E_OUTOFMEMORY, or E_FAIL when
    // the file cannot be opened or mapped (the file is then left in place).
    static HRESULT CreateFromFile(const qv::cmn::WideString& path, bool deleteOnRelease,
                                  IkzSysBinaryImage2** out);

    // The size in bytes; E_FAIL for an image of more than 0x7FFFFFFF bytes,
    // whose size a signed 32-bit value cannot carry.
    HRESULT GetSize(std::int32_t* size) override;
    HRESULT GetData(void** data) override;
    // A new length-prefixed copy of the file name.
    HRESULT GetFileName(wchar_t** name) override;

  protected:
    CkzSysBinaryImage() = default;
    virtual ~CkzSysBinaryImage();

  private:
    qv::cmn::WideString m_deletePath;
    std::int32_t m_fd = -1;
    void* m_data = nullptr;
    std::uint64_t m_size = 0;
    qv::cmn::WideString m_fileName;
};

#endif  // VUDEVICPP_BINARYIMAGE_H
