// The status line's link-health part: which form shows in which room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/status_fit.h"

namespace norvala {
namespace {

// One pixel per byte: the room is a count of characters.
int Chars(const std::string& s) { return static_cast<int>(s.size()); }

// The figures are chosen so that every part of the health shows; 12.34 per second checks that the
// rate is written with one decimal, as 12.3.
TEST(StatusFit, TheHealthGivesUpDetailFormByFormBeforeItIsCut) {
  HealthFigures f;
  f.frames = 2373;
  f.framesPerSecond = 12.34;
  f.lastAgo = "3 s";
  f.eps = 5;
  f.com = 4;
  f.cdhs = 1;
  f.adcs = 0;
  f.looseBytes = 70;
  // HealthForms gives the forms longest first, and each drops one part of the one before it: first
  // the counts by kind, then the bytes not framed, then the age of the last frame, then the rate.
  const std::vector<std::string> forms = HealthForms(f);
  const std::string all = "frames: 2373, 12.3/s, last: 3 s ago | EPS 5 COM 4 CDHS 1 ADCS 0 | not framed: 70 B";
  const std::string noKinds = "frames: 2373, 12.3/s, last: 3 s ago | not framed: 70 B";
  const std::string noLoose = "frames: 2373, 12.3/s, last: 3 s ago";
  const std::string noAge = "frames: 2373, 12.3/s";
  const std::string least = "frames: 2373";
  ASSERT_EQ(forms, (std::vector<std::string>{all, noKinds, noLoose, noAge, least}));

  struct Case {
    int room;
    std::string shown;
  };
  // Each room sits on an edge: a room of exactly a form's length shows that form, and one
  // character less falls to the next shorter form. Chars(noAge) + 3 is shorter than noLoose but
  // longer than noAge, so noAge is the longest that fits.
  const Case cases[] = {
      {1000, all},
      {Chars(all), all},
      {Chars(all) - 1, noKinds},
      {Chars(noKinds), noKinds},
      {Chars(noKinds) - 1, noLoose},
      {Chars(noAge) + 3, noAge},
      {Chars(least), least},
      {3, least},  // nothing fits: the least, for the caller to elide
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room);
    // LongestFitting returns an index into forms, measured here with Chars, so even a room of 3
    // gives the last index rather than none.
    EXPECT_EQ(forms[LongestFitting(forms, c.room, Chars)], c.shown);
  }
}

// A default HealthFigures has no last frame, so no "last: ... ago" is written and four forms come
// instead of five: the form without the age would equal the one without the loose bytes.
TEST(StatusFit, BeforeTheFirstFrameThereIsNoAgeToGiveUp) {
  HealthFigures f;
  const std::vector<std::string> forms = HealthForms(f);
  EXPECT_EQ(forms, (std::vector<std::string>{"frames: 0, 0.0/s | EPS 0 COM 0 CDHS 0 ADCS 0 | not framed: 0 B",
                                             "frames: 0, 0.0/s | not framed: 0 B", "frames: 0, 0.0/s", "frames: 0"}));
}

}  // namespace
}  // namespace norvala
