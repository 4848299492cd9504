#include "orbit/element_set.h"

#include "base/civil_date.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace norvala::orbit {

namespace {

constexpr std::size_t kLineColumns = 69;

// Alpha-5's first character: A is 10, and I and O are left out so that they
// are not read as 1 and 0.
int Alpha5Value(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c < 'A' || c > 'Z' || c == 'I' || c == 'O') return -1;
  int v = 10 + (c - 'A');
  if (c > 'I') --v;
  if (c > 'O') --v;
  return v;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The checks of one line, each error naming its line and column.
class LineReader {
 public:
  LineReader(std::string_view line, int line_number) : line_(line), number_(line_number) {}

  Failure Error(int column, const std::string& what) const {
    return Failure{"line " + std::to_string(number_) + ", column " + std::to_string(column) + ": " + what};
  }

  std::string_view Field(int first, int last) const {
    return line_.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
  }

  std::optional<Failure> Expect(int column, char c, const char* what) const {
    if (line_[static_cast<std::size_t>(column - 1)] == c) return std::nullopt;
    return Error(column, std::string("expected ") + what);
  }

  // A decimal number right-aligned in its columns: spaces, an optional sign,
  // digits with at most one point. Failure names the first bad column.
  Result<double> Decimal(int first, int last, const char* what) const {
    std::string_view f = Field(first, last);
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    std::string text;
    if (i < f.size() && (f[i] == '-' || f[i] == '+')) {
      if (f[i] == '-') text += '-';
      ++i;
    }
    bool digits = false, point = false;
    for (; i < f.size(); ++i) {
      const char c = f[i];
      if (IsDigit(c)) {
        digits = true;
      } else if (c == '.' && !point) {
        point = true;
        if (!digits) text += '0';
      } else {
        return Error(first + static_cast<int>(i), std::string("expected a digit in the ") + what);
      }
      text += c;
    }
    if (!digits) return Error(last, std::string("no digits in the ") + what);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }

  // A whole number right-aligned in its columns; all blank reads as 0.
  Result<int> Whole(int first, int last, const char* what) const {
    std::string_view f = Field(first, last);
    int v = 0;
    std::size_t i = 0;
    while (i < f.size() && f[i] == ' ') ++i;
    for (; i < f.size(); ++i) {
      if (!IsDigit(f[i])) return Error(first + static_cast<int>(i), std::string("expected a digit in the ") + what);
      v = v * 10 + (f[i] - '0');
    }
    return v;
  }

  // Eight columns of "±ddddd±d": the mantissa with a point before its first
  // digit, and a power of ten (" 28098-4" is 0.28098e-4).
  Result<double> PointlessExponent(int first, const char* what) const {
    std::string_view f = Field(first, first + 7);
    double sign = 1;
    if (f[0] == '-') {
      sign = -1;
    } else if (f[0] != ' ' && f[0] != '+') {
      return Error(first, std::string("expected a sign or a blank before the ") + what);
    }
    std::size_t i = 1;
    while (i < 6 && f[i] == ' ') ++i;
    std::string mantissa = "0.";
    for (; i < 6; ++i) {
      if (!IsDigit(f[i])) return Error(first + static_cast<int>(i), std::string("expected a digit in the ") + what);
      mantissa += f[i];
    }
    if (mantissa.size() == 2) mantissa += '0';
    int exponent_sign = 1;
    if (f[6] == '-') {
      exponent_sign = -1;
    } else if (f[6] != '+' && f[6] != ' ') {
      return Error(first + 6, std::string("expected the sign of the ") + what + "'s exponent");
    }
    if (!IsDigit(f[7])) return Error(first + 7, std::string("expected the digit of the ") + what + "'s exponent");
    double m = 0;
    std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(), m);
    return sign * m * std::pow(10.0, exponent_sign * (f[7] - '0'));
  }

  std::optional<Failure> Checksum() const {
    const char c = line_[kLineColumns - 1];
    if (!IsDigit(c)) return Error(69, "expected the checksum digit");
    const int sum = ElementLineChecksum(line_);
    if (c - '0' != sum) {
      return Error(69, std::string("checksum is ") + c + ", the line's columns 1-68 give " + std::to_string(sum));
    }
    return std::nullopt;
  }

  std::optional<Failure> Length() const {
    if (line_.size() < kLineColumns) {
      return Error(static_cast<int>(line_.size()) + 1,
                   "the line ends after " + std::to_string(line_.size()) + " columns; an element line has 69");
    }
    if (line_.size() > kLineColumns) return Error(70, "text after column 69");
    return std::nullopt;
  }

 private:
  std::string_view line_;
  int number_;
};

struct Candidate {
  std::string_view name;
  std::string_view line1, line2;
  int line1_number = 0;
};

bool StartsElementLine(std::string_view line, char which) {
  return line.size() >= 2 && line[0] == which && line[1] == ' ';
}

std::string NameFromLine(std::string_view line) {
  line = Trim(line);
  if (line.size() >= 2 && line[0] == '0' && line[1] == ' ') line = Trim(line.substr(2));
  return std::string(line);
}

// The satellites of a text, unchecked: each "1 " line with the line after
// it, and the line before them as the name when it is not an element line.
std::vector<Candidate> Candidates(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    lines.push_back(TrimRight(text.substr(0, nl)));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  std::vector<Candidate> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!StartsElementLine(lines[i], '1')) continue;
    // A line 1 without its line 2 is kept, so that choosing it says what is
    // wrong with the line after it.
    Candidate c;
    c.line1 = lines[i];
    if (i + 1 < lines.size()) c.line2 = lines[i + 1];
    c.line1_number = static_cast<int>(i) + 1;
    if (i > 0) {
      const std::string_view before = lines[i - 1];
      const bool element_line = StartsElementLine(before, '1') || StartsElementLine(before, '2');
      if (!element_line && !Trim(before).empty()) c.name = before;
    }
    out.push_back(c);
    if (StartsElementLine(c.line2, '2')) ++i;
  }
  return out;
}

std::optional<std::uint32_t> CandidateNumber(const Candidate& c) {
  if (c.line1.size() < 7) return std::nullopt;
  return ParseNoradNumber(Trim(c.line1.substr(2, 5)));
}

Result<ElementSet> ParseCandidate(const Candidate& c) {
  return ParseElementLines(c.line1, c.line2, c.line1_number, NameFromLine(c.name));
}

}  // namespace

std::optional<std::uint32_t> ParseNoradNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint32_t v = 0;
  std::size_t i = 0;
  if (!IsDigit(text[0])) {
    const int letter = Alpha5Value(text[0]);
    if (letter < 0 || text.size() != 5) return std::nullopt;
    v = static_cast<std::uint32_t>(letter);
    i = 1;
  }
  if (i == text.size()) return std::nullopt;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i]) || v > 100000) return std::nullopt;
    v = v * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (v > 339999) return std::nullopt;
  return v;
}

std::string NoradText(std::uint32_t norad) {
  std::string out(5, '0');
  std::uint32_t rest = norad % 10000;
  for (int i = 4; i >= 1; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  const std::uint32_t head = norad / 10000;
  if (head < 10) {
    out[0] = static_cast<char>('0' + head);
  } else {
    static constexpr char kLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    out[0] = head - 10 < 24 ? kLetters[head - 10] : '?';
  }
  return out;
}

int ElementLineChecksum(std::string_view line) {
  int sum = 0;
  for (std::size_t i = 0; i < line.size() && i < kLineColumns - 1; ++i) {
    if (IsDigit(line[i])) sum += line[i] - '0';
    if (line[i] == '-') ++sum;
  }
  return sum % 10;
}

Result<ElementSet> ParseElementLines(std::string_view line1, std::string_view line2, int first_line_number,
                                     std::string name) {
  line1 = TrimRight(line1);
  line2 = TrimRight(line2);
  const LineReader a(line1, first_line_number);
  const LineReader b(line2, first_line_number + 1);
  for (const LineReader* r : {&a, &b}) {
    if (auto e = r->Length()) return *e;
  }
  for (const auto& e : {a.Expect(1, '1', "1, the first line's number"), a.Expect(2, ' ', "a blank"),
                        a.Expect(9, ' ', "a blank"), a.Expect(18, ' ', "a blank"), a.Expect(33, ' ', "a blank"),
                        a.Expect(44, ' ', "a blank"), a.Expect(53, ' ', "a blank"), a.Expect(62, ' ', "a blank"),
                        a.Expect(64, ' ', "a blank"), a.Checksum()}) {
    if (e) return *e;
  }
  for (const auto& e : {b.Expect(1, '2', "2, the second line's number"), b.Expect(2, ' ', "a blank"),
                        b.Expect(8, ' ', "a blank"), b.Expect(17, ' ', "a blank"), b.Expect(26, ' ', "a blank"),
                        b.Expect(34, ' ', "a blank"), b.Expect(43, ' ', "a blank"), b.Expect(52, ' ', "a blank"),
                        b.Checksum()}) {
    if (e) return *e;
  }

  ElementSet s;
  s.name = std::move(name);
  s.first_line_number = first_line_number;

  const auto number = ParseNoradNumber(Trim(a.Field(3, 7)));
  if (!number) return a.Error(3, "expected the satellite's number (digits or Alpha-5)");
  s.norad = *number;
  if (ParseNoradNumber(Trim(b.Field(3, 7))) != number) {
    return b.Error(3, "satellite number " + std::string(Trim(b.Field(3, 7))) + " differs from line 1's " +
                          std::string(Trim(a.Field(3, 7))));
  }
  s.classification = line1[7];
  if (s.classification != ' ' && (s.classification < 'A' || s.classification > 'Z')) {
    return a.Error(8, "expected the classification letter");
  }
  s.international_designator = std::string(Trim(a.Field(10, 17)));

  if (!IsDigit(line1[18])) return a.Error(19, "expected a digit in the epoch's year");
  if (!IsDigit(line1[19])) return a.Error(20, "expected a digit in the epoch's year");
  const int yy = (line1[18] - '0') * 10 + (line1[19] - '0');
  s.epoch_year = yy < 57 ? 2000 + yy : 1900 + yy;
  auto day = a.Decimal(21, 32, "epoch's day");
  if (!day) return day.failure();
  if (day.value() < 1 || day.value() >= 367) return a.Error(21, "the epoch's day lies outside 1 to 366");
  s.epoch_day_of_year = day.value();
  s.epoch_days_since_j2000 =
      static_cast<double>(DaysFromCivil(s.epoch_year, 1, 1) - DaysFromCivil(2000, 1, 1)) - 1.5 + day.value();

  auto ndot = a.Decimal(34, 43, "first derivative of the mean motion");
  if (!ndot) return ndot.failure();
  s.mean_motion_dot = ndot.value();
  auto nddot = a.PointlessExponent(45, "second derivative of the mean motion");
  if (!nddot) return nddot.failure();
  s.mean_motion_ddot = nddot.value();
  auto bstar = a.PointlessExponent(54, "drag term");
  if (!bstar) return bstar.failure();
  s.bstar = bstar.value();
  if (line1[62] != ' ' && !IsDigit(line1[62])) return a.Error(63, "expected the ephemeris type digit");
  auto element_number = a.Whole(65, 68, "element set number");
  if (!element_number) return element_number.failure();
  s.element_number = element_number.value();

  struct Angle {
    int first;
    const char* what;
    double limit;
    double* out;
  };
  for (const Angle& f : {Angle{9, "inclination", 180, &s.inclination_deg}, Angle{18, "right ascension", 360, &s.raan_deg},
                         Angle{35, "argument of perigee", 360, &s.arg_perigee_deg},
                         Angle{44, "mean anomaly", 360, &s.mean_anomaly_deg}}) {
    auto v = b.Decimal(f.first, f.first + 7, f.what);
    if (!v) return v.failure();
    if (v.value() < 0 || v.value() > f.limit) {
      return b.Error(f.first, std::string("the ") + f.what + " lies outside 0 to " + std::to_string(int(f.limit)) +
                                  " degrees");
    }
    *f.out = v.value();
  }
  std::string ecc = "0.";
  for (int col = 27; col <= 33; ++col) {
    const char c = line2[static_cast<std::size_t>(col - 1)];
    if (!IsDigit(c)) return b.Error(col, "expected a digit in the eccentricity");
    ecc += c;
  }
  std::from_chars(ecc.data(), ecc.data() + ecc.size(), s.eccentricity);
  auto n = b.Decimal(53, 63, "mean motion");
  if (!n) return n.failure();
  if (n.value() <= 0) return b.Error(53, "the mean motion is not above 0 revolutions a day");
  s.mean_motion_rev_per_day = n.value();
  auto revs = b.Whole(64, 68, "revolution number");
  if (!revs) return revs.failure();
  s.revolution_number = revs.value();
  return s;
}

Result<ElementSet> FindElementSet(std::string_view text, std::uint32_t norad) {
  for (const Candidate& c : Candidates(text)) {
    if (CandidateNumber(c) == norad) return ParseCandidate(c);
  }
  return Failure{"satellite " + NoradText(norad) + " is not in the element sets"};
}

Result<ElementSet> OnlyElementSet(std::string_view text) {
  const std::vector<Candidate> all = Candidates(text);
  if (all.empty()) return Failure{"no element sets (a line starting \"1 \" followed by one starting \"2 \")"};
  if (all.size() > 1) {
    return Failure{std::to_string(all.size()) + " satellites in the element sets: choose one by its number"};
  }
  return ParseCandidate(all.front());
}

}  // namespace norvala::orbit
