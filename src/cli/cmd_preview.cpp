/*
 * Writes one preview to a PNG file, by one of two routes. Without a database name the picture is
 * decoded on the spot; with one, the registry yields the row and its stored previews are searched
 * for the path. Both routes end with JPEG bytes in WritePng, which converts them and writes the
 * output. A missing preview returns kExitNotFound, while a step that breaks goes through Fail, so
 * a caller can tell the two apart.
 */
#include <ostream>

#include "core/atomic_file.h"
#include "core/registry.h"
#include "database_options.h"
#include "previews/preview_library.h"
#include "previews/stored_preview.h"
#include "qel.h"
#include "terminal_text.h"

namespace quelstor::cli {

namespace {
constexpr const char* kPreviewHelp =
    "Usage: qel preview --db NAME PATH --output FILE.png\n"
    "       qel preview FILE --output FILE.png\n"
    "\n"
    "With --db: writes the preview the database NAME (title or RealName) keeps of its entry PATH (the\n"
    "folder and the name as the index holds them, e.g. /media/ana/CAMERA/DCIM/IMG_0001.JPG), as a PNG.\n"
    "The disk need not be connected. Previews are kept by databases whose previews option is on\n"
    "('qel edit NAME --previews on', then 'qel index NAME').\n"
    "Without --db: makes the preview of the picture FILE now, as indexing would, and writes it.\n"
    "A preview is at most 256 pixels on its long side, turned as the camera recorded it.\n"
    "Exit status 1 when there is no preview (none kept, or FILE gives none), 2 on a failure.\n";

// Used only once a preview came out empty, so the default text serves the states that have no
// wording of their own.
const char* StateWords(PreviewState s) {
  switch (s) {
    case PreviewState::kTooLarge:
      return "the picture is too large to decode for a preview";
    case PreviewState::kUnreadable:
      return "the file cannot be read";
    case PreviewState::kNotPicture:
      return "no picture could be decoded from it";
    default:
      return "no preview";
  }
}

// Converts first and writes second: when the conversion fails, the output path has not been
// touched. A Status that tests true carries an error, so the second if is the failure branch too.
int WritePng(Context& ctx, const std::string& jpeg, const std::string& output) {
  auto png = PreviewToPng(jpeg);
  if (!png) return Fail(ctx, ForStream(ctx.err, png.error().message));
  if (Status st = WriteFileAtomically(output, *png)) return Fail(ctx, ForStream(ctx.err, st->message));
  return kExitOk;
}
}  // namespace

int CmdPreview(Context& ctx, const Args& args) {
  if (WantsHelp(args)) {
    ctx.out << kPreviewHelp;
    return kExitOk;
  }
  std::string db, output;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--db" || a == "--output") {
      // The next argument is taken as the value whatever it looks like, so "--output -x.png" names
      // the file "-x.png". Advancing i keeps it from being read again as a path.
      if (i + 1 >= args.size()) return UsageError(ctx, "preview", a + " needs a value");
      (a == "--db" ? db : output) = args[++i];
    } else if (a.rfind("--db=", 0) == 0) {
      db = a.substr(5);
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError(ctx, "preview", "unexpected option '" + a + "'");
    } else {
      // A lone "-" lands here as well, because the option test above wants more than one
      // character.
      paths.push_back(a);
    }
  }
  if (paths.size() != 1) return UsageError(ctx, "preview", "give exactly one PATH (or FILE)");
  if (output.empty()) return UsageError(ctx, "preview", "give --output FILE.png");

  // An empty db selects the direct route: neither the registry nor any stored preview is read.
  if (db.empty()) {
    auto maker = LoadPreviewMaker();
    if (!maker) return Fail(ctx, ForStream(ctx.err, maker.error().message));
    FilePreview made = MakeFilePreview(**maker, paths[0]);
    // The empty JPEG decides that there is no preview; the state only supplies the reason to
    // print.
    if (made.jpeg.empty()) {
      ctx.err << "qel: " << ForStream(ctx.err, paths[0]) << ": " << StateWords(made.state) << "\n";
      return kExitNotFound;
    }
    return WritePng(ctx, made.jpeg, output);
  }

  auto load = ReadDataBases(ctx.folders.databases, ctx.words);
  if (!load) return Fail(ctx, ForStream(ctx.err, load.error().message));
  auto row = FindDatabase(load->rows, db);
  if (!row) return Fail(ctx, ForStream(ctx.err, row.error().message));
  const TDatabaseEntry& entry = load->rows[*row];
  // The user may have typed a title, but the store is asked by the RealName of the row that
  // FindDatabase settled on.
  auto found = FindStoredPreviewAt(ctx.folders.databases, entry.RealName, paths[0]);
  if (!found) return Fail(ctx, ForStream(ctx.err, found.error().message));
  const std::string where = "\"" + ForStream(ctx.err, entry.NameDatabase) + "\"";
  switch (found->answer) {
    case StoredPreviewAnswer::kFound:
      return WritePng(ctx, found->jpeg, output);
    case StoredPreviewAnswer::kNoFile:
      ctx.err << "qel: " << where << " keeps no previews of its current index\n";
      return kExitNotFound;
    case StoredPreviewAnswer::kNotInIndex:
      ctx.err << "qel: " << where << " has no entry " << ForStream(ctx.err, paths[0]) << "\n";
      return kExitNotFound;
    case StoredPreviewAnswer::kNoneStored:
      ctx.err << "qel: " << where << " keeps no preview of " << ForStream(ctx.err, paths[0]) << "\n";
      return kExitNotFound;
  }
  // Each case above returns, so this line is left for an answer that none of them names.
  return kExitNotFound;
}

}  // namespace quelstor::cli
