// The re-fit rules: controls whose size follows a panel when it is resized or a page is shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "main_window.h"
#include "refit.h"

namespace quelstor::gui {

namespace {
constexpr const char* kIndexCounters[] = {"PanelIndexedDB", "PanelFileDB", "PanelTimeDB", "PanelDatabaseDB"};
constexpr const char* kResultButtons[] = {"BitBtnAllFiles",       "BitBtnNoneFiles",  "BitBtnOpenFiles",
                                          "BitBtnClipboardFiles", "BitBtnCopyFiles",  "BitBtnMoveFiles",
                                          "BitBtnDeleteFiles",    "BitBtnExportFiles"};
constexpr const char* kResultCounters[] = {"PanelFoundFiles", "PanelSelectedFiles", "PanelSizeFiles",
                                           "PanelTimeFiles", "PanelProgressFiles"};
constexpr int kCounterLeft = 2;  // the first counter of each bar keeps this left edge
}  // namespace

// Rule 1: the search box takes the search line less the "Sensitive" box.
void TQELMain::PanelMainSearchResize() {
  QWidget* line = Named("PanelMainSearch");
  auto* combo = Named<QComboBox>("ComboTypeYourSearch");
  auto* check = Named<QCheckBox>("CheckTypeSearch");
  check->adjustSize();
  const int h = line->height();
  combo->setGeometry(4, (h - combo->height()) / 2, SearchComboWidth(line->width(), check->width()),
                     combo->height());
  check->move(line->width() - check->width() - 6, (h - check->height()) / 2);
}

// Rule 2: the list panels and the folder tree take half of their page. While the lists fill their
// pages the heights are only kept, for the moment a panel below them is shown.
void TQELMain::PanelDivideResize() {
  list_files_height_ = Named("PanelDivideSearch")->height() / 2;
  index_list_height_ = Named("PanelDivideIndex")->height() / 2;
  if (!lists_fill_pages_) {
    Named("PanelListFiles")->setFixedHeight(std::max(list_files_height_, 0));
    Named("PanelIndexListView")->setFixedHeight(std::max(index_list_height_, 0));
  }
  Named("PanelFolderTreeView")->setFixedWidth(std::max(Named("PanelTreeView")->width() / 2, 0));
}

// Rule 3: the four indexing counters.
void TQELMain::PanelStatusIndexResize() {
  QWidget* bar = Named("PanelStatusIndex");
  const auto spans = IndexCounterSpans(bar->width(), kCounterLeft);
  for (size_t i = 0; i < spans.size(); ++i)
    Named(kIndexCounters[i])->setGeometry(spans[i].left, 0, spans[i].width, bar->height());
}

// Rule 4: the result buttons share the width by eighths, the counters by fifths.
void TQELMain::PanelListFilesResize() {
  const auto bar = ResultsBarSpans(Named("PanelListFiles")->width(), 0, kCounterLeft);
  const int button_height = Named("PanelButtonFiles")->height() - 4;
  for (size_t i = 0; i < bar.buttons.size(); ++i)
    Named(kResultButtons[i])->setGeometry(bar.buttons[i].left, 2, bar.buttons[i].width, button_height);
  const int counter_height = Named("PanelStatusFiles")->height();
  for (size_t i = 0; i < bar.counters.size(); ++i)
    Named(kResultCounters[i])->setGeometry(bar.counters[i].left, 0, bar.counters[i].width, counter_height);
}

}  // namespace quelstor::gui
