/*
 * Tests CkzSysBinaryImage::CreateFromFile against real files in a scratch directory. The tests
 * check the reported size, data and file name, the E_POINTER results for null outputs, and access
 * through the older interface. They also check that the file is deleted on the final release only
 * when that was requested. Sparse files of chosen sizes test the signed 32-bit limit on GetSize,
 * and a missing path or a directory makes creation fail.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <qvcmn/bstr.h>
#include <qvtestsupport/Files.h>
#include <qvtestsupport/ScratchDir.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vudevicpp/binaryimage.h>

#include <cstring>
#include <string>

namespace {

class BinaryImageTest : public ::testing::Test {
  protected:
    std::string writeFile(const std::string& name, const std::string& content) {
        const std::string path = scratch_.file(name);
        qvtestsupport::writeFile(path, content, 0600);
        return path;
    }

    // A sparse file of the given size: no disk space is used.
    std::string sparseFile(const std::string& name, off_t size) {
        const std::string path = scratch_.file(name);
        // ftruncate extends the new empty file to size as a hole, so even multi-gigabyte cases are
        // cheap.
        const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, size), 0);
        close(fd);
        return path;
    }

    static bool exists(const std::string& path) {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    qvtestsupport::ScratchDir scratch_{"qvimage"};
    // Declared after scratch_, so it is initialised after the scratch directory exists.
    const std::string dir_ = scratch_.path();
};

TEST_F(BinaryImageTest, ReportsSizeDataAndName) {
    // The length argument keeps the embedded zero byte, which a plain literal constructor would
    // cut off at three bytes.
    const std::string path = writeFile("fw.bin", std::string("\x01\x02\x03\x00\x05", 5));
    IkzSysBinaryImage2* image = nullptr;
    ASSERT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(path.c_str()), false, &image), S_OK);

    std::int32_t size = 0;
    EXPECT_EQ(image->GetSize(&size), S_OK);
    EXPECT_EQ(size, 5);
    void* data = nullptr;
    EXPECT_EQ(image->GetData(&data), S_OK);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "\x01\x02\x03\x00\x05", 5), 0);
    wchar_t* name = nullptr;
    EXPECT_EQ(image->GetFileName(&name), S_OK);
    EXPECT_EQ(qv::cmn::NarrowString(qv::cmn::WideString(name)), qv::cmn::NarrowString(path.c_str()));
    // The name comes back as an allocated wide string that the caller frees.
    qv::cmn::bstrFree(name);

    EXPECT_EQ(image->GetSize(nullptr), E_POINTER);
    EXPECT_EQ(image->GetData(nullptr), E_POINTER);
    EXPECT_EQ(image->GetFileName(nullptr), E_POINTER);

    void* asOld = nullptr;
    ASSERT_EQ(image->QueryInterface(IID_IkzSysBinaryImage, &asOld), S_OK);
    // The older interface is the same object pointer and adds a reference, released on the next
    // line.
    EXPECT_EQ(asOld, static_cast<void*>(image));
    static_cast<IUnknown*>(asOld)->Release();
    // A return of 0 shows this was the last reference, and the file survives because deletion was
    // not requested.
    EXPECT_EQ(image->Release(), 0u);
    EXPECT_TRUE(exists(path));
}

TEST_F(BinaryImageTest, EmptyFileHasNoData) {
    const std::string path = writeFile("empty.bin", "");
    IkzSysBinaryImage2* image = nullptr;
    ASSERT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(path.c_str()), false, &image), S_OK);
    std::int32_t size = -1;
    EXPECT_EQ(image->GetSize(&size), S_OK);
    EXPECT_EQ(size, 0);
    // Preset to a non-null value, so the check below shows GetData writes null for an empty file.
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(image->GetData(&data), S_OK);
    EXPECT_EQ(data, nullptr);
    image->Release();
}

TEST_F(BinaryImageTest, DeletesItsFileWhenAsked) {
    const std::string path = writeFile("temp.bin", "abc");
    IkzSysBinaryImage2* image = nullptr;
    ASSERT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(path.c_str()), true, &image), S_OK);
    image->AddRef();
    // A release that is not the last one must leave the file in place.
    image->Release();
    EXPECT_TRUE(exists(path));
    image->Release();
    EXPECT_FALSE(exists(path));
}

TEST_F(BinaryImageTest, SizesBeyondSigned32BitsAreRefused) {
    struct Case {
        off_t size;
        HRESULT hr;
    };
    // 4 GiB + 1 would read as 1 if cut to 32 bits.
    const Case cases[] = {
        {0x7FFFFFFF, S_OK},
        {0x80000000, E_FAIL},
        {static_cast<off_t>(0x100000001LL), E_FAIL},
    };
    for (const Case& c : cases) {
        const std::string path = sparseFile("big" + std::to_string(c.size), c.size);
        IkzSysBinaryImage2* image = nullptr;
        ASSERT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(path.c_str()), false, &image), S_OK);
        std::int32_t size = -5;
        EXPECT_EQ(image->GetSize(&size), c.hr) << c.size;
        if (c.hr == S_OK) {
            EXPECT_EQ(size, static_cast<std::int32_t>(c.size));
        } else {
            // A refused size leaves the output untouched at its preset -5.
            EXPECT_EQ(size, -5);
        }
        image->Release();
    }
}

TEST_F(BinaryImageTest, MissingFileOrDirectoryFails) {
    // Preset to a non-null value, so the check below shows a failed creation writes null.
    IkzSysBinaryImage2* image = reinterpret_cast<IkzSysBinaryImage2*>(1);
    EXPECT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString((dir_ + "/none").c_str()), true, &image),
              E_FAIL);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(dir_.c_str()), true, &image), E_FAIL);
    // Creation fails on a directory even with deletion requested, and the directory is not
    // removed.
    EXPECT_TRUE(exists(dir_));
    EXPECT_EQ(CkzSysBinaryImage::CreateFromFile(qv::cmn::WideString(dir_.c_str()), true, nullptr), E_POINTER);
}

}  // namespace
