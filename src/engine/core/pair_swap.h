// Putting several finished files in place, and removing others, as one step. Each new file is a
// finished temporary (see atomic_file.h) that replaces its target by a rename; with two files there
// are two renames, and a crash between them would leave one new file beside one old one. So a journal
// goes first: a small file naming every rename and every removal, written in one step. A swap found
// with its journal still present was interrupted, and is finished (rolled forward) by the next process
// that takes the registry lock exclusively: every temporary it names was complete before the journal
// existed.
//
// Anyone who can drop a file into the databases folder (an imported archive, another user) could drop
// a journal too, and rolling it forward would rename or remove whatever it names. So a journal starts
// with the catalogue's token: random letters kept in the lock file, which only this program writes and
// which no import can replace. A journal without the right token is not followed: it is removed, and
// the notice sink is told. A journal renames only a temporary onto the very target it was made for.
//
// Callers hold RegistryLock exclusively around SwapInTogether and FinishInterruptedSwaps.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/result.h"

namespace quelstor {

inline constexpr std::string_view kSwapJournalSuffix = ".swap";
// The journal name of a change of the whole catalogue (import, delete): the registry together with
// index files of any database. Readers of a pair look for it beside the pair's own.
inline constexpr std::string_view kCatalogueSwapName = "Databases.ini";

// Renames every temporary over its target and then removes every name of `removals` (plain names of
// files in `folder`; one that is not there is fine), with the journal `name` + ".swap" as described
// above. On an error before the journal is written nothing has changed and the temporaries are
// discarded; after it, the swap is finished at the next lock whatever happens here. A removal that
// fails (other than for a missing file) is not retried: the caller sees the file still there.
Status SwapInTogether(const std::string& folder, std::string_view name, std::vector<TemporaryFile>& files,
                      const std::vector<std::string>& removals = {});

// Finishes every interrupted swap of `folder` written by this program (at most one per journal) and
// removes any other journal; returns how many were finished.
int FinishInterruptedSwaps(const std::string& folder);

// Whether a swap of `name` is waiting to be finished.
bool SwapPending(const std::string& folder, std::string_view name);

// Where the catalogue reports what it tidied on its own and a user should know of (a journal it did
// not write and did not follow). Set once by a program at start; by default nothing is said.
using CatalogueNoticeSink = std::function<void(const std::string& notice)>;
void SetCatalogueNoticeSink(CatalogueNoticeSink sink);
void CatalogueNotice(const std::string& notice);

// The journal text SwapInTogether writes for these renames (temporary name, target name) and removals.
// For tests that lay out an interrupted swap by hand.
std::string JournalText(const std::string& folder,
                        const std::vector<std::pair<std::string, std::string>>& renames,
                        const std::vector<std::string>& removals = {});

}  // namespace quelstor
