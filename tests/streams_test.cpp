/*
 * Exercises the streams directly: TMemoryStream for short reads, zero-filled gaps, resizing
 * against the position, its capacity ceiling and copies; TFileStream on real files in a per-test
 * temporary folder for create, reopen and truncate, the exceptions and messages of failed opens,
 * and, off Windows, refusal of an exclusive open while another descriptor holds a lock.
 */
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#endif
#include <unistd.h>

#include "platform/file_stream.h"
#include "test_util.h"

TEST(MemoryStream, ReadWriteSeekAndSize) {
    TMemoryStream m;
    Load(m, Hex("01 02 03 04 05"));
    uint8_t buf[8];
    EXPECT_EQ(m.Read(buf, 3), 3);
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.Read(buf, 8), 2); // short read is not an error
    EXPECT_EQ(m.Read(buf, 8), 0);
    m.SetPosition(0);
    // ReadBuffer, unlike Read, throws EReadError when fewer bytes remain than asked: five here
    // against six.
    EXPECT_THROW(m.ReadBuffer(buf, 6), EReadError);
    m.SetPosition(7); // writing past the end zero-fills the gap
    m.WriteBuffer(buf, 1);
    EXPECT_EQ(ToHex(Contents(m)), "01 02 03 04 05 00 00 01");
}

TEST(MemoryStream, SetSizeKeepsPositionAndCapsAtTheCeiling) {
    TMemoryStream m;
    Load(m, Hex("AA BB CC"));
    m.SetPosition(2);
    m.SetSize(10);
    EXPECT_EQ(m.Position(), 2);
    EXPECT_EQ(m.Size(), 10);
    // Shrinking below the position pulls the position back to the new end, 2 to 1.
    m.SetSize(1);
    EXPECT_EQ(m.Position(), 1);
    // A size over MaxCapacity throws EOutOfMemory and leaves the size as it was.
    EXPECT_THROW(m.SetSize(TMemoryStream::MaxCapacity + 1), EOutOfMemory);
    EXPECT_EQ(m.Size(), 1);
}

TEST(MemoryStream, CopyFromWholeAndCounted) {
    TMemoryStream a, b;
    Load(a, Hex("10 20 30 40"));
    a.SetPosition(3);
    EXPECT_EQ(b.CopyFrom(a, 0), 4); // 0 = everything from the start
    EXPECT_EQ(ToHex(Contents(b)), "10 20 30 40");
    a.SetPosition(2);
    // A counted copy starts at the source's position: from 2 only two bytes remain for the three
    // asked.
    EXPECT_THROW(b.CopyFrom(a, 3), EReadError);
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pid and test name keep folders of parallel processes and of different tests apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("fs_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string Path(const char* name) { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(FileStreamTest, CreateWriteReopenTruncate) {
    {
        TFileStream f(Path("a.bin"), fmCreate);
        f.WriteBuffer("hello world", 11);
    }
    {
        TFileStream f(Path("a.bin"), fmOpenReadWrite | fmShareExclusive);
        EXPECT_EQ(f.Size(), 11);
        f.SetSize(0);
        f.WriteBuffer("hi", 2);
    }
    TFileStream f(Path("a.bin"), fmOpenRead | fmShareDenyNone);
    EXPECT_EQ(f.Size(), 2);
}

TEST_F(FileStreamTest, FailuresCarryThePlatformMessages) {
    try {
        TFileStream f(Path("missing/x"), fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file " + Path("missing/x"));
    }
    EXPECT_THROW(TFileStream(Path("nope"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir_.string(), fmOpenReadWrite | fmShareExclusive), EFOpenError);
}

#ifndef _WIN32 // the system's own sharing modes are tested in win32/
TEST_F(FileStreamTest, ExclusiveOpenFailsWhileAnotherHolderLocksTheFile) {
    { TFileStream f(Path("held"), fmCreate); }
    const int fd = ::open(Path("held").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // A non-blocking exclusive flock on a separate descriptor plays the other holder.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(TFileStream(Path("held"), fmOpenReadWrite | fmShareExclusive), EFOpenError);
    // Read-only shared access is still possible: it takes no lock.
    EXPECT_NO_THROW(TFileStream(Path("held"), fmOpenRead | fmShareDenyNone));
    ::close(fd);
    // Closing the descriptor drops its lock, so the exclusive open succeeds again.
    EXPECT_NO_THROW(TFileStream(Path("held"), fmOpenReadWrite | fmShareExclusive));
}
#endif
