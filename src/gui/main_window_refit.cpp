// The re-fit rules: controls whose size follows a panel when it is resized or a page is shown.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "kit/refit.h"
#include "main_window.h"
#include "pages/index_page.h"
#include "pages/search_page.h"

namespace quelstor::gui {

namespace {
constexpr int kCounterLeft = 2;  // the first counter of each bar keeps this left edge
}  // namespace

// Rule 1: the search box takes the search line less the "Sensitive" box.
void SearchPage::PanelMainSearchResize() {
  CheckTypeSearch->adjustSize();
  const int h = PanelMainSearch->height();
  ComboTypeYourSearch->setGeometry(4, (h - ComboTypeYourSearch->height()) / 2,
                                   SearchComboWidth(PanelMainSearch->width(), CheckTypeSearch->width()),
                                   ComboTypeYourSearch->height());
  CheckTypeSearch->move(PanelMainSearch->width() - CheckTypeSearch->width() - 6,
                        (h - CheckTypeSearch->height()) / 2);
}

// Rule 2: the list panels and the folder tree take half of their page. While the lists fill their
// pages the heights are only kept, for the moment a panel below them is shown.
void TQELMain::PanelDivideResize() {
  search_page_->SetListHalfHeight(search_page_->PanelDivideSearch->height() / 2);
  index_page_->SetListHalfHeight(index_page_->PanelDivideIndex->height() / 2);
  index_page_->PanelTreeViewResize();
}

void SearchPage::SetListHalfHeight(int height) {
  list_files_height_ = height;
  if (!list_fills_page_) PanelListFiles->setFixedHeight(std::max(list_files_height_, 0));
}

void IndexPage::SetListHalfHeight(int height) {
  index_list_height_ = height;
  if (!list_fills_page_) PanelIndexListView->setFixedHeight(std::max(index_list_height_, 0));
}

void IndexPage::PanelTreeViewResize() {
  PanelFolderTreeView->setFixedWidth(std::max(PanelTreeView->width() / 2, 0));
}

// Rule 3: the four indexing counters.
void IndexPage::PanelStatusIndexResize() {
  const auto spans = IndexCounterSpans(PanelStatusIndex->width(), kCounterLeft);
  QLabel* const counters[] = {PanelIndexedDB, PanelFileDB, PanelTimeDB, PanelDatabaseDB};
  for (size_t i = 0; i < spans.size(); ++i)
    counters[i]->setGeometry(spans[i].left, 0, spans[i].width, PanelStatusIndex->height());
}

// Rule 4: the result buttons share the width by eighths, the counters by fifths.
void SearchPage::PanelListFilesResize() {
  const auto bar = ResultsBarSpans(PanelListFiles->width(), 0, kCounterLeft);
  const int button_height = PanelButtonFiles->height() - 4;
  for (size_t i = 0; i < bar.buttons.size(); ++i)
    ResultButtons[i]->setGeometry(bar.buttons[i].left, 2, bar.buttons[i].width, button_height);
  QLabel* const counters[] = {PanelFoundFiles, PanelSelectedFiles, PanelSizeFiles, PanelTimeFiles,
                              PanelProgressFiles};
  const int counter_height = PanelStatusFiles->height();
  for (size_t i = 0; i < bar.counters.size(); ++i)
    counters[i]->setGeometry(bar.counters[i].left, 0, bar.counters[i].width, counter_height);
}

}  // namespace quelstor::gui
