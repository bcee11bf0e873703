// Column tables of the four grids and the common set-up of their views. A column's index is the data
// index of its row record; the settings file stores widths and positions by these indexes, so the
// tables never change order.
#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <span>

class QTreeView;
class QAbstractItemModel;

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

struct GridColumn {
  const char* header;  // built-in English caption (UTF-8)
  int width;
  bool shown;
  int max_width = 0;  // 0: no upper bound
};

// "VSTSelectFilesINFO": the results list.
std::span<const GridColumn> SelectFilesColumns();
// "VSTSearchDB": databases to search.
std::span<const GridColumn> SearchDbColumns();
// "VSTIndexDB": the registry of databases.
std::span<const GridColumn> IndexDbColumns();
// "VSTExportDB": the databases offered for export.
std::span<const GridColumn> ExportDbColumns();
// "VSTreeView": files of the folder chosen in the database tree.
std::span<const GridColumn> TreeViewColumns();

QStringList HeadersOf(std::span<const GridColumn> columns);

// Rows of the grids are 21 pixels high and cells are framed by thin grid lines. A text too wide for
// its cell ends in "…" and the whole of it is the cell's tooltip; a cell shown whole has none (unless
// the model's tooltip says more than the cell).
class GridRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kRowHeight = 21;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;
  // The tooltip of the cell `index` laid out as `option` in `widget` (see CellToolTip).
  QString ToolTipOf(const QStyleOptionViewItem& option, const QModelIndex& index,
                    const QWidget* widget) const;
};

// The tooltip of a cell of `view` as it is laid out now: the model's tooltip, or nothing when that
// only repeats a text the cell shows whole.
QString CellToolTip(const QAbstractItemView& view, const QModelIndex& index);

// A header that reports clicks of every mouse button (QHeaderView's sectionClicked only knows the
// left one) so the owner can decide what a click means. The sort mark is the owner's too: a click
// shows only the mark the owner sets with SetSortMark.
class GridHeader : public QHeaderView {
  Q_OBJECT
 public:
  explicit GridHeader(QWidget* parent = nullptr);

  void SetSortMark(int column, Qt::SortOrder order);
  // The whole caption of a section its width cuts (shown with "…"), or nothing when it fits.
  QString SectionToolTip(int logical_index) const;
  // The caption of a section as painted at its present width.
  QString ShownCaption(int logical_index) const;

 signals:
  void HeaderClick(int column, Qt::MouseButton button);

 protected:
  // The caption as painted: cut with "…" to the room the style leaves it (the style itself would cut
  // a centred caption on both sides).
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logical_index) const override;
  bool viewportEvent(QEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  int mark_column_ = -1;
  Qt::SortOrder mark_order_ = Qt::AscendingOrder;
  int pressed_section_ = -1;
  Qt::MouseButton pressed_button_ = Qt::NoButton;

  // The room the style leaves for the caption of a section laid out as `option`.
  int LabelWidth(const QStyleOptionHeader& option, int logical_index) const;
};

// Report-mode grid: no tree lines, uniform 21-pixel rows, a 24-pixel header with movable and
// resizable sections and a sort mark, hidden sections for the hidden columns, column 0 fixed.
// `model` must have columns.size() columns. Returns the view's header.
GridHeader* SetUpGrid(QTreeView* view, QAbstractItemModel* model, std::span<const GridColumn> columns,
                      int sort_column);

// Which status words a grid shows: every word (the registry), or only those of a search (Queued,
// Searching, Stopped, Finish; a rare error word there ends in "…" with the whole word as tooltip).
enum class StatusWords { kAll, kSearch };

// Widens the Status column `column` of `view` so that the longest of its status words in `texts`
// shows whole; a wider column stays as it is.
void FitStatusColumn(QTreeView* view, int column, const UiText& texts, StatusWords words = StatusWords::kAll);

}  // namespace quelstor::gui
