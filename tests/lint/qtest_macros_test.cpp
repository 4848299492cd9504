// The tests run under GoogleTest, so QTest's checks cannot fail them: a
// QCOMPARE that does not hold only returns from the test body, and a
// QTRY_COMPARE waits out its time and then does the same. No source under
// tests/ may use them. QTest's helpers (keyClick, mouseClick, qWait,
// qWaitFor, ...) stay allowed: the test asserts what they return.
//
// The sources are read as text, with comments and string literals left out,
// so that a comment may name a macro, and so may the lists below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The text with every comment and string or character literal blanked out,
// its line breaks kept so that line numbers stay true.
std::string CodeOnly(const std::string& text) {
  std::string out = text;
  const auto blank = [&out](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < out.size(); ++k) {
      if (out[k] != '\n') out[k] = ' ';
    }
  };
  const auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (text.compare(i, 2, "//") == 0) {
      const std::size_t end = text.find('\n', i);
      const std::size_t stop = end == std::string::npos ? text.size() : end;
      blank(i, stop);
      i = stop;
    } else if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
      blank(i, stop);
      i = stop;
    } else if (c == '"') {
      // R"delim( ... )delim", with or without an encoding prefix.
      std::size_t r = i;
      bool raw = false;
      if (r > 0 && text[r - 1] == 'R') {
        std::size_t before = r - 1;
        if (before >= 2 && text.compare(before - 2, 2, "u8") == 0) {
          before -= 2;
        } else if (before >= 1 && (text[before - 1] == 'u' || text[before - 1] == 'U' || text[before - 1] == 'L')) {
          before -= 1;
        }
        raw = before == 0 || !word(text[before - 1]);
      }
      if (raw) {
        const std::size_t open = text.find('(', i);
        const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
        const std::size_t end = open == std::string::npos ? std::string::npos : text.find(close, open);
        const std::size_t stop = end == std::string::npos ? text.size() : end + close.size();
        blank(i, stop);
        i = stop;
        continue;
      }
      std::size_t k = i + 1;
      while (k < text.size() && text[k] != '"' && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i, k + 1);
      i = k + 1;
    } else if (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(text[i - 1])) != 0)) {
      // A character literal; a quote after a digit separates digits (1'000).
      std::size_t k = i + 1;
      while (k < text.size() && text[k] != '\'' && text[k] != '\n') k += text[k] == '\\' ? 2 : 1;
      blank(i, k + 1);
      i = k + 1;
    } else {
      ++i;
    }
  }
  return out;
}

// QTest's checks: QVERIFY, QVERIFY2, QVERIFY_THROWS_EXCEPTION, QCOMPARE,
// QCOMPARE_EQ and the other QCOMPARE_*, every QTRY_ (QTRY_COMPARE,
// QTRY_VERIFY, QTRY_VERIFY_WITH_TIMEOUT, ...), QFAIL, QSKIP, QEXPECT_FAIL,
// QFETCH, QFETCH_GLOBAL and QTEST; and the functions behind them.
const std::regex& QTestCheck() {
  static const std::regex check(
      R"re(\b(Q(TRY_)?(VERIFY|COMPARE)\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL|QFETCH\w*|QTEST)\b|)re"
      R"re(\bQTest\s*::\s*q(Compare|Verify|Fail|Skip|ExpectFail|Fetch|Test)\b)re");
  return check;
}

struct Use {
  int line;
  std::string what;
};

std::vector<Use> QTestChecksIn(const std::string& text) {
  std::vector<Use> uses;
  const std::string code = CodeOnly(text);
  int line = 1;
  std::size_t counted = 0;
  for (std::sregex_iterator m(code.begin(), code.end(), QTestCheck()), end; m != end; ++m) {
    const auto at = static_cast<std::size_t>(m->position());
    line += static_cast<int>(std::count(code.begin() + static_cast<std::ptrdiff_t>(counted),
                                        code.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    counted = at;
    uses.push_back({line, m->str()});
  }
  return uses;
}

TEST(QTestChecks, AreFoundInCodeAndNotInCommentsOrText) {
  struct Case {
    const char* text;
    std::vector<std::string> found;
  };
  const Case cases[] = {
      {"QTRY_COMPARE(dialog_->asked, 1);", {"QTRY_COMPARE"}},
      {"  QCOMPARE (a, b);\n  QVERIFY(ok);", {"QCOMPARE", "QVERIFY"}},
      {"QVERIFY2(ok, \"why\"); QFAIL(\"no\"); QSKIP(\"later\");", {"QVERIFY2", "QFAIL", "QSKIP"}},
      {"QTRY_VERIFY_WITH_TIMEOUT(x, 100); QTRY_COMPARE_WITH_TIMEOUT(a, b, 9);",
       {"QTRY_VERIFY_WITH_TIMEOUT", "QTRY_COMPARE_WITH_TIMEOUT"}},
      {"QCOMPARE_EQ(a, b); QCOMPARE_GE(a, b); QVERIFY_THROWS_EXCEPTION(E, f());",
       {"QCOMPARE_EQ", "QCOMPARE_GE", "QVERIFY_THROWS_EXCEPTION"}},
      {"QEXPECT_FAIL(\"\", \"x\", Continue); QFETCH(int, n); QTEST(n, \"n\");", {"QEXPECT_FAIL", "QFETCH", "QTEST"}},
      {"#define CHECK QVERIFY", {"QVERIFY"}},
      {"QTest::qCompare(a, b, \"a\", \"b\", __FILE__, __LINE__);", {"QTest::qCompare"}},
      {"QTest :: qVerify(ok, \"ok\", \"\", __FILE__, __LINE__);", {"QTest :: qVerify"}},
      // QTest's helpers are allowed.
      {"QTest::keyClick(&w(), Qt::Key_F, Qt::AltModifier); QTest::qWait(10);", {}},
      {"ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));", {}},
      {"ASSERT_TRUE(QTest::qWaitForWindowActive(&w())); QTest::mouseClick(b, Qt::LeftButton);", {}},
      {"#include <QTest>\n#include <QtTest/qtestcase.h>", {}},
      // Names in comments and in text are not uses.
      {"// QTRY_COMPARE cannot fail a GoogleTest\n/* QVERIFY(x); */", {}},
      {"const char* names[] = {\"QCOMPARE\", \"QVERIFY\"};", {}},
      {"auto s = R\"(QFAIL(\"x\"))\"; auto t = u8R\"re(QSKIP)re\";", {}},
      {"char q = '\"'; QFAIL(\"after a quote in quotes\");", {"QFAIL"}},
      {"int n = 1'000'000; QSKIP(\"after digit separators\");", {"QSKIP"}},
      // Longer names that only begin like one are other names.
      {"QTESTING(); QTEST_MAIN(T) MYQVERIFY(x);", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> found;
    for (const Use& use : QTestChecksIn(c.text)) found.push_back(use.what);
    EXPECT_EQ(found, c.found);
  }
  const std::vector<Use> lines = QTestChecksIn("a();\n/* QFAIL\n */\nb(\"x\");\n  QVERIFY(x);\nQSKIP(\"\");");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line, 5);
  EXPECT_EQ(lines[1].line, 6);
}

TEST(QTestChecks, NoTestSourceUsesThem) {
  const fs::path root = fs::path(NORVALA_SOURCE_DIR) / "tests";
  ASSERT_TRUE(fs::is_directory(root)) << root;
  std::size_t read = 0;
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_TRUE(in.good() || in.eof()) << entry.path();
    ++read;
    for (const Use& use : QTestChecksIn(text)) {
      found += fs::relative(entry.path(), fs::path(NORVALA_SOURCE_DIR)).string() + ":" + std::to_string(use.line) +
               ": " + use.what + "\n";
    }
  }
  EXPECT_GT(read, 50u) << "the tests' sources were not found";
  EXPECT_EQ(found, "") << "QTest's checks cannot fail a GoogleTest; wait with QTest::qWaitFor (or another helper "
                          "that returns whether it came true) and assert with ASSERT_/EXPECT_";
}

}  // namespace
