/*
 * CkzSysBinaryImage presents a file as a read-only, privately mapped memory image. CreateFromFile
 * opens the path, creates the object, hands it the descriptor, checks for a regular file, maps the
 * whole content and, on request, records the path for removal. The destructor undoes these steps:
 * unmap, close, then unlink. GetSize, GetData and GetFileName only read back what CreateFromFile
 * stored.
 */
#include <fcntl.h>
#include <qvcmn/bstr.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vudevicpp/binaryimage.h>

#include <cerrno>
#include <cstdint>

HRESULT CkzSysBinaryImage::CreateFromFile(const qv::cmn::WideString& path, bool deleteOnRelease,
                                          IkzSysBinaryImage2** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    try {
        const qv::cmn::NarrowString narrowPath(path);
        const int fd = ::open(narrowPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return E_FAIL;
        CQVComObject<CkzSysBinaryImage>* image = nullptr;
        HRESULT hr = CQVComObject<CkzSysBinaryImage>::CreateInstance(&image);
        if (FAILED(hr)) {
            ::close(fd);
            return hr;
        }
        image->AddRef();
        // From here the image owns the descriptor and releasing it cleans up.
        image->m_fd = fd;
        image->m_fileName = path;
        struct stat info;
        // Directories, devices and pipes fail here; Release runs the destructor, which closes the
        // descriptor.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            image->Release();
            return E_FAIL;
        }
        image->m_size = static_cast<std::uint64_t>(info.st_size);
        // An empty file is not mapped, because mmap rejects a zero length; the image is still
        // created with size 0.
        if (image->m_size > 0) {
            void* data = ::mmap(nullptr, image->m_size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (data == MAP_FAILED) {
                image->m_size = 0;
                image->Release();
                return E_FAIL;
            }
            image->m_data = data;
        }
        // Set only after every step has succeeded, so a failed create never unlinks the caller's
        // file.
        if (deleteOnRelease) image->m_deletePath = path;
        *out = image;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

CkzSysBinaryImage::~CkzSysBinaryImage() {
    m_fileName = qv::cmn::WideString();
    if (m_data != nullptr) {
        ::munmap(m_data, m_size);
        m_data = nullptr;
    }
    // Not retried on EINTR: Linux releases the descriptor even then, and a
    // second close could hit a descriptor another thread has just opened.
    if (m_fd != -1) ::close(m_fd);
    if (!m_deletePath.empty()) {
        try {
            const qv::cmn::NarrowString narrowPath(m_deletePath);
            ::unlink(narrowPath.c_str());
        } catch (...) {
            // A path that cannot be converted is left behind, as is a failed unlink.
        }
    }
}

HRESULT CkzSysBinaryImage::GetSize(std::int32_t* size) {
    if (size == nullptr) return E_POINTER;
    // The size must fit the int32 out-parameter: a 3 GB image fails here instead of being reported
    // as a negative size.
    if (m_size > 0x7FFFFFFFu) return E_FAIL;
    *size = static_cast<std::int32_t>(m_size);
    return S_OK;
}

HRESULT CkzSysBinaryImage::GetData(void** data) {
    if (data == nullptr) return E_POINTER;
    *data = m_data;
    return S_OK;
}

HRESULT CkzSysBinaryImage::GetFileName(wchar_t** name) {
    if (name == nullptr) return E_POINTER;
    *name = qv::cmn::bstrAlloc(m_fileName.c_str());
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}
