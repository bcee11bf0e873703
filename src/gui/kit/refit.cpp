/*
 * Computes lefts and widths as plain integers: each left follows from the span before it, and the
 * last width takes what the divisions leave over.
 */
#include "kit/refit.h"

#include <algorithm>

namespace quelstor::gui {

namespace {
int NonNegative(int v) {
  return std::max(v, 0);
}
}  // namespace

int SearchComboWidth(int panel_width, int check_width) {
  return NonNegative(panel_width - check_width - 18);
}

std::array<Span, 4> IndexCounterSpans(int w, int first_left) {
  std::array<Span, 4> s{};
  s[0] = {first_left, 140};
  // For w = 980 and first_left = 2 the widths are 140, 435, 160, 235 and the lefts 2, 144, 581,
  // 743.
  s[1].width = NonNegative(w - w / 4 - 300);
  s[2].width = 160;
  s[3].width = NonNegative(w - 140 - s[1].width - 160 - 10);
  for (int i = 1; i < 4; ++i) s[i].left = s[i - 1].left + s[i - 1].width + 2;
  return s;
}

ResultsBar ResultsBarSpans(int panel_width, int first_button_left, int first_counter_left) {
  const int w = panel_width - 4;
  const int b = w / 8;
  const int c = w / 5;
  ResultsBar r{};
  for (int i = 0; i < 8; ++i) {
    r.buttons[i].left = i == 0 ? first_button_left : r.buttons[i - 1].left + b;
    // For w = 980, b is 122 and the last button gets 980 - 854 + 4 = 130.
    r.buttons[i].width = NonNegative(i < 7 ? b : w - 7 * b + 4);
  }
  for (int i = 0; i < 5; ++i) r.counters[i].width = NonNegative(i < 4 ? c : w - 4 * c - 11);
  r.counters[0].left = first_counter_left;
  for (int i = 1; i < 4; ++i) r.counters[i].left = r.counters[i - 1].left + c + 2;
  r.counters[4].left = r.counters[3].left + c + 1;
  return r;
}

}  // namespace quelstor::gui
