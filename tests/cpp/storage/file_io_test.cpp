#include "storage/file_io.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/files.h"
#include "testing/test_env.h"

namespace lockwren::storage {
namespace {

// The file is read into the string it hands back; these sizes cross the growth steps and the old
// 64 KiB reads.
TEST(ReadWholeFile, ReturnsEveryByteOfFilesOfAnySizeUpToTheLimit) {
  testing::TempHome home;
  const auto path = home.path() / "file";
  for (const std::size_t size : {0, 1, 65535, 65536, 65537, 300000}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    testing::write_file(path, bytes);
    const Result<std::string> read = read_whole_file(path, 300000);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value(), bytes);
  }
  testing::write_file(path, std::string(300001, 'x'));
  const Result<std::string> too_large = read_whole_file(path, 300000);
  ASSERT_FALSE(too_large.ok());
  EXPECT_EQ(too_large.error(), "Vault file is larger than 300000 bytes");
}

// A file whose size says nothing (the kernel's own files say 0) is read to its end, and the limit
// holds for it too.
TEST(ReadWholeFile, AFileLargerThanItsStatedSizeIsReadWholeOrRefused) {
  const std::string expected = testing::read_file("/proc/self/cmdline");
  ASSERT_GT(expected.size(), 2u);
  const Result<std::string> read = read_whole_file("/proc/self/cmdline", 1024 * 1024);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read.value(), expected);
  const Result<std::string> refused = read_whole_file("/proc/self/cmdline", expected.size() - 1);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "Vault file is larger than " + std::to_string(expected.size() - 1) + " bytes");
}

}  // namespace
}  // namespace lockwren::storage
