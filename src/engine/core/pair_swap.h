// Putting several finished files in place as one step. Each file is a finished temporary (see
// atomic_file.h) that replaces its target by a rename; with two files there are two renames, and a
// crash between them would leave one new file beside one old one. So a journal goes first: a small
// file naming every rename, written in one step. A swap found with its journal still present was
// interrupted, and is finished (rolled forward) by the next process that takes the registry lock
// exclusively: every temporary it names was complete before the journal existed.
//
// Callers hold RegistryLock exclusively around SwapInTogether and FinishInterruptedSwaps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/result.h"

namespace quelstor {

inline constexpr std::string_view kSwapJournalSuffix = ".swap";

// Renames every temporary over its target, all in `folder`, with the journal `name` + ".swap" as
// described above. On an error before the journal is written nothing has changed and the temporaries
// are discarded; after it, the swap is finished at the next lock whatever happens here.
Status SwapInTogether(const std::string& folder, std::string_view name, std::vector<TemporaryFile>& files);

// Finishes every interrupted swap of `folder` (at most one per journal); returns how many.
int FinishInterruptedSwaps(const std::string& folder);

// Whether a swap of `name` is waiting to be finished.
bool SwapPending(const std::string& folder, std::string_view name);

}  // namespace quelstor
