// The arithmetic of the main window's re-fit rules, apart from the widgets so it can be checked by
// numbers. Divisions truncate toward zero; a width that comes out negative is applied as 0.
#pragma once

#include <array>

namespace quelstor::gui {

struct Span {
  int left;
  int width;
};

// Width of the search box: the search line less the "Sensitive" box and 18 pixels.
int SearchComboWidth(int panel_width, int check_width);

// The four indexing counters (Indexed, Item, Time, Database) in a bar `bar_width` wide; the first
// keeps `first_left`, each next one starts 2 pixels after the previous one ends.
std::array<Span, 4> IndexCounterSpans(int bar_width, int first_left);

// The eight result buttons (All ... Export) and the five counters (Found ... Progress) for a
// results panel `panel_width` wide; the first button and the first counter keep their lefts.
struct ResultsBar {
  std::array<Span, 8> buttons;
  std::array<Span, 5> counters;
};
ResultsBar ResultsBarSpans(int panel_width, int first_button_left, int first_counter_left);

}  // namespace quelstor::gui
