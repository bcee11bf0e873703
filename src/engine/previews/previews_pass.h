// The side pass that keeps a small preview of each picture of a database whose previews option is on
// (RealName.dbq beside the pair; indexing/side_files.h runs it after the walk, before the swap).
//
// Candidates are chosen by extension (a picture is read only when its name says it may be one; its
// first bytes then decide). When the database's line in the options file says "thumbnailers=on",
// files of the kinds a desktop thumbnailer handles are candidates too (maker/thumbnailers.h). A picture whose
// size and modification time are those recorded with its old preview keeps that preview without being read: a
// re-index of an unchanged disk decodes nothing. New pictures are decoded by two worker threads while the
// calling thread lets the event loop run and watches for Stop; after a Stop no new picture is read, and what
// the old file held for unchanged pictures is still carried over.
#pragma once

#include <string_view>

#include "indexing/side_files.h"
#include "previews/preview_library.h"

namespace quelstor {

class PreviewsPass : public SidePass {
 public:
  // `maker` null: the module is loaded at the first picture that needs decoding.
  explicit PreviewsPass(const PreviewMakerTable* maker = nullptr, int threads = 2)
      : maker_(maker), threads_(threads) {}
  std::string_view suffix() const override { return kPreviewsSuffix; }
  std::string_view kind() const override { return kPreviewsKind; }
  bool Wanted(const DatabaseSwitches& switches) const override { return switches.previews; }
  Status Fill(const SidePassInput& in, SideFileWriter& out, bool& stopped) const override;

 private:
  const PreviewMakerTable* maker_;
  int threads_;
};

// The pass the indexing run uses.
const SidePass& StoredPreviewsPass();

}  // namespace quelstor
