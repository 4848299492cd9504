// The chart's axis arithmetic came out of Qt's hands: its nice numbers, its
// English grouped axis numbers and its CSV numbers must stay what Qt made
// of them, checked here against Qt on tables and on many random ranges.

#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <QValueAxis>
#include <cmath>
#include <limits>
#include <random>

#include "core/view/chart_axes.h"

namespace norvala {
namespace {

// Ranges as the chart hands them: a padded range of values that a record
// can hold, near zero or far from it, wide or narrow.
std::vector<AxisRange> Ranges() {
  std::vector<AxisRange> ranges{{0, 7}, {-5.25, 105.25}, {0.001, 0.0042}, {3.6, 4.4}, {-1, 1}, {1e6, 9e8},
                                {-32768, 32767}, {0, 4294967295.0}, {-0.5, 0.5}, {99.95, 100.05}, {1e-7, 3e-7}};
  std::mt19937_64 random(20141115);
  std::uniform_real_distribution<double> exponent(-6, 9);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int i = 0; i < 5000; ++i) {
    const double scale = std::pow(10.0, exponent(random));
    const double a = unit(random) * scale;
    const double width = std::abs(unit(random)) * scale * std::pow(10.0, -3 * std::abs(unit(random)));
    if (width > 0) ranges.push_back({a, a + width});
  }
  return ranges;
}

TEST(ChartAxesReferenceTest, NiceNumbersAreQtsValueAxisNiceNumbers) {
  for (const auto& [lo, hi] : Ranges()) {
    QValueAxis axis;
    axis.setRange(lo, hi);
    axis.applyNiceNumbers();
    const NiceScale nice = NiceNumbers(lo, hi);
    // Qt counts the steps in an int; ranges whose ends lie that many steps
    // from zero never reach a chart (see ChartAxesTest for the arithmetic).
    if (std::abs(lo / ((nice.max - nice.min) / std::max(1, nice.ticks - 1))) > 1e9) continue;
    ASSERT_EQ(nice.min, axis.min()) << lo << ".." << hi;
    ASSERT_EQ(nice.max, axis.max()) << lo << ".." << hi;
    ASSERT_EQ(nice.ticks, axis.tickCount()) << lo << ".." << hi;
  }
}

TEST(ChartAxesReferenceTest, AxisNumbersAreQtsEnglishNumbers) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (const auto& [lo, hi] : Ranges()) {
    for (int decimals = 0; decimals <= 6; ++decimals) {
      for (const double v : {lo, hi, -lo, (lo + hi) / 2}) {
        const double shown = std::abs(v) < std::pow(10.0, -decimals) / 2 ? 0 : v;
        ASSERT_EQ(AxisNumber(v, decimals), english.toString(shown, 'f', decimals).toStdString()) << v << " " << decimals;
      }
    }
  }
}

TEST(ChartAxesReferenceTest, CsvNumbersAreQtsSignificantDigits) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values{0.0, -0.0, 1.0 / 3, 1e20, 1e-5, 1e15, 1e16, 123456789012345678.0, 0.1 + 0.2,
                             inf, -inf, std::nan(""), -std::nan(""), std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(), -32768, 4294967295.0};
  for (const auto& [lo, hi] : Ranges()) values.insert(values.end(), {lo, hi, hi - lo});
  for (const double v : values) ASSERT_EQ(ChartNumber(v), QString::number(v, 'g', 15).toStdString()) << v;
}

}  // namespace
}  // namespace norvala
