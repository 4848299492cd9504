/*
 * Tests Result and Status: each holds either a value or a Failure with a reason text and an errno.
 * ParseDigit gives failures with errno 0, and OpenForReading gives failures taken from errno after
 * a failed open.
 */
#include "base/result.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/unique_fd.h"

namespace norvala {
namespace {

Result<int> ParseDigit(char c) {
  // Any character outside '0' to '9' fails with errnum 0; a digit returns its value, so '7' gives
  // 7.
  if (c < '0' || c > '9') return Failure{std::string("not a digit: ") + c, 0};
  return c - '0';
}

Result<UniqueFd> OpenForReading(const char* path) {
  UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC));
  // Builds the failure from the errno that open left behind.
  if (!fd.Valid()) return ErrnoFailure();
  return fd;
}

TEST(ResultTest, HoldsTheValueOrTheReasonWithItsErrno) {
  struct Case {
    char input;
    bool ok;
    int value;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {'0', true, 0, ""},
      {'7', true, 7, ""},
      {'x', false, 0, "not a digit: x"},
      {'/', false, 0, "not a digit: /"},  // one below '0'
      {':', false, 0, "not a digit: :"},  // one above '9'
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const Result<int> r = ParseDigit(c.input);
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(static_cast<bool>(r), c.ok);
    if (c.ok) {
      EXPECT_EQ(r.value(), c.value);
    } else {
      EXPECT_EQ(r.error(), c.reason);
      EXPECT_EQ(r.errnum(), 0);
    }
  }
}

TEST(ResultTest, ErrnoFailureKeepsTheNumberAndStrerrorText) {
  const Result<UniqueFd> missing = OpenForReading("/nonexistent/norvala-result-test");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.errnum(), ENOENT);
  EXPECT_EQ(missing.error(), "No such file or directory");

  // Setting errno directly shows that ErrnoFailure reads the current errno and its strerror text.
  errno = EACCES;
  const Failure f = ErrnoFailure();
  EXPECT_EQ(f.errnum, EACCES);
  EXPECT_EQ(f.reason, "Permission denied");
}

TEST(ResultTest, MoveOnlyValueIsHandedOnWithItsOwnership) {
  Result<UniqueFd> opened = OpenForReading("/dev/null");
  ASSERT_TRUE(opened.ok()) << opened.error();
  const int raw = opened.value().Get();
  ASSERT_GE(raw, 0);
  // Moving the value out of an rvalue Result passes ownership of the descriptor to `taken`.
  UniqueFd taken = std::move(opened).value();
  EXPECT_EQ(taken.Get(), raw);
  // The descriptor is still open: only one owner closes it.
  EXPECT_NE(::fcntl(raw, F_GETFD), -1);
  taken.Reset();
  // Reset closes the descriptor, so F_GETFD now fails on it.
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
}

TEST(ResultTest, StatusIsOkByDefaultAndCarriesAFailure) {
  // A Status built with no arguments is ok and has an empty reason.
  const Status fine;
  EXPECT_TRUE(fine.ok());
  EXPECT_EQ(fine.error(), "");

  const Status full = Failure{"No space left on device", ENOSPC};
  EXPECT_FALSE(full.ok());
  EXPECT_EQ(full.error(), "No space left on device");
  EXPECT_EQ(full.errnum(), ENOSPC);

  // A failure with no words is still a failure.
  const Status silent = Failure{};
  EXPECT_FALSE(silent.ok());
}

}  // namespace
}  // namespace norvala
