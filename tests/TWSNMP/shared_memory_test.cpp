// Named shared memory: creation, modes, sizes, opening without creating.
#include "os/SharedMemory.h"
#include "support/TestArea.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class SharedMemoryTest : public ::testing::Test {
protected:
    void TearDown() override { os::SharedMemory::Unlink(name); }
    std::string name = "/TWu" + std::to_string(getpid()) + "_shm.1.3";
};
} // namespace

TEST_F(SharedMemoryTest, CreatesZeroFilledWithTheModeAskedForWhateverTheUmask)
{
    const mode_t old = umask(077);
    os::SharedMemory a;
    os::SharedMemoryOptions opt;
    opt.mode = 0660;
    ASSERT_EQ(a.Open(name, 65536, os::ShmMode::CreateOrOpen, opt), 0);
    umask(old);
    EXPECT_TRUE(a.Created());
    struct stat st {};
    ASSERT_EQ(fstat(a.Fd(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(st.st_size, 65536);
    const auto* p = static_cast<const std::uint8_t*>(a.Data());
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[65535], 0);

    static_cast<std::uint8_t*>(a.Data())[100] = 42;
    os::SharedMemory b;
    ASSERT_EQ(b.Open(name, 65536, os::ShmMode::CreateOrOpen, opt), 0);
    EXPECT_FALSE(b.Created());
    EXPECT_EQ(static_cast<const std::uint8_t*>(b.Data())[100], 42);
}

TEST_F(SharedMemoryTest, OpeningNeverCreatesAndRefusesAnAreaTooSmallToMap)
{
    os::SharedMemory a;
    EXPECT_EQ(a.Open(name, 4096, os::ShmMode::OpenExisting), ENOENT);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(shm_open(name.c_str(), O_RDONLY, 0), -1); // nothing left behind

    // an object whose creator has not sized it yet (or died first)
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    EXPECT_EQ(a.Open(name, 4096, os::ShmMode::OpenExisting), EINVAL);
    // its owner may take it over at full size
    ASSERT_EQ(a.Open(name, 4096, os::ShmMode::CreateOrOpen), 0);
    EXPECT_FALSE(a.Created());
    static_cast<std::uint8_t*>(a.Data())[4095] = 1; // mapped in full
}

TEST_F(SharedMemoryTest, RefusesNamesThatAreNotOneComponent)
{
    os::SharedMemory a;
    for (const char* bad : {"", "/", "TW1.3", "/TW/1.3"})
        EXPECT_EQ(a.Open(bad, 4096, os::ShmMode::CreateOrOpen), EINVAL) << bad;
}
