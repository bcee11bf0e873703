// Rows of the file grids: "VSTSelectFilesINFO" (the results list) and "VSTreeView" (the files of a
// folder in the database tree). Column 0 carries the row icon and no text; column c (1..10) shows
// field c of TFoundFile. Rows can be many (a million hits): they are added in batches with one reset,
// and sorted through a permutation of row numbers so no row is copied or converted while comparing.
#pragma once

#include <QStringList>
#include <memory>
#include <vector>

#include "grid_model.h"
#include "search/found_file.h"

namespace quelstor::gui {

class FileTypeIcons;

class FoundFileModel : public GridModel {
  Q_OBJECT
 public:
  static constexpr int kColumnCount = TFoundFile::kFieldCount + 1;

  // `headers` holds the kColumnCount design captions.
  explicit FoundFileModel(QStringList headers, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Where column 0 takes its icons from; none (the default) shows no icons. Shared, because views
  // may still paint while the window that set them is being destroyed.
  void SetIcons(std::shared_ptr<FileTypeIcons> icons) { icons_ = std::move(icons); }

  const std::vector<TFoundFile>& Rows() const { return rows_; }
  void Clear();
  // Appends many rows with a single notification; in the update state they only join the pending rows.
  void AppendRows(std::vector<TFoundFile> rows);

  // Stable sort by grid column `column` with CompareFoundFiles; descending reverses the order of
  // unequal rows. Persistent indexes follow their rows. Returns the new row of each old row, or
  // nothing for a column that compares nothing (rows stay where they are).
  std::vector<int> SortBy(int column, bool descending);

  // Update state for a long fill: between BeginUpdate and EndUpdate, AppendRow only collects rows
  // (views keep showing what they showed); EndUpdate adds them all and resets the views once.
  void BeginUpdate();
  void AppendRow(TFoundFile row);
  void EndUpdate();
  bool Updating() const { return updating_; }
  // Rows collected since BeginUpdate and not yet shown.
  const std::vector<TFoundFile>& PendingRows() const { return pending_; }

 protected:
  QString CellText(int row, int column) const override;

 private:
  std::vector<TFoundFile> rows_;
  std::vector<TFoundFile> pending_;
  bool updating_ = false;
  std::shared_ptr<FileTypeIcons> icons_;
};

}  // namespace quelstor::gui
