// Extended attributes carried over to the file that replaces another: file-manager tags and
// ratings and an access ACL go across, and what the new file had of its own and the old one
// lacked is gone.
#include "core/files/extended_attributes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/unique_fd.h"
#include "support/expect.h"
#include "support/temp_home.h"
#include "support/test_files.h"
#include "support/xattr_folder.h"

namespace gl::fs {
namespace {

namespace stdfs = std::filesystem;

// The attributes of `from` given to the file at `to`, reached through a descriptor.
Result<void> copy_to(const stdfs::path& from, const stdfs::path& to) {
  const UniqueFd fd(::open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail("cannot open " + to.string());
  return copy_extended_attributes(from, fd.get());
}

TEST(ExtendedAttributesTest, TheNewFileCarriesExactlyTheAttributesOfTheOldOne) {
  testing::TempHome home;
  testing::XattrFolder folder(home.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const stdfs::path photo = folder.path() / "frame 1.jpg";
  const stdfs::path fresh = folder.path() / ".frame 1.jpg.new";
  testing::write_file(photo, "old");
  testing::write_file(fresh, "new");
  ::chmod(photo.c_str(), 0640);
  ASSERT_TRUE(testing::set_attribute(photo, "user.xdg.tags", "roll 12,keeper"));
  ASSERT_TRUE(testing::set_attribute(photo, "user.baloo.rating", "8"));
  ASSERT_TRUE(testing::set_attribute(photo, "user.xdg.comment", std::string("a\0b", 3)));
  const bool acls =
      testing::set_attribute(photo, "system.posix_acl_access", testing::access_acl_with_user(4242));
  if (!acls) std::cout << "[ NOTE ] this file system keeps no ACLs; tags and ratings only\n";
  // What the writer's new file had that the photo has not (a folder's default ACL would be
  // such): dropped, so that the photo stays as it was.
  ASSERT_TRUE(testing::set_attribute(fresh, "user.writer.stamp", "x"));

  ASSERT_OK(copy_to(photo, fresh));
  const auto carried = testing::attributes_of(fresh);
  EXPECT_EQ(carried, testing::attributes_of(photo));
  EXPECT_EQ(carried.at("user.xdg.tags"), "roll 12,keeper");
  EXPECT_EQ(carried.at("user.xdg.comment"), std::string("a\0b", 3));
  EXPECT_FALSE(carried.contains("user.writer.stamp"));
  if (acls) {
    EXPECT_TRUE(carried.contains("system.posix_acl_access"));
  }
  EXPECT_EQ(testing::read_file(fresh), "new");
}

TEST(ExtendedAttributesTest, AFileWithoutAttributesLeavesTheNewOneWithoutAny) {
  testing::TempHome home;
  testing::XattrFolder folder(home.root());
  if (folder.path().empty()) GTEST_SKIP() << folder.why_not();
  const stdfs::path photo = folder.path() / "plain.jpg";
  const stdfs::path fresh = folder.path() / "plain.new";
  testing::write_file(photo, "old");
  testing::write_file(fresh, "new");
  ASSERT_TRUE(testing::set_attribute(fresh, "user.writer.stamp", "x"));
  ASSERT_OK(copy_to(photo, fresh));
  EXPECT_EQ(testing::attributes_of(fresh), testing::attributes_of(photo));
  EXPECT_ERROR_TEXT(copy_to(folder.path() / "missing.jpg", fresh),
                    "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace gl::fs
