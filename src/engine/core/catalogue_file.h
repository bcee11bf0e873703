// Opening the catalogue's own files (the registry, index files, the name index, journals) for reading.
// Anyone who can write the databases folder can put a FIFO, a device or a symbolic link where one of
// these files belongs; a plain open() would then block forever on the FIFO (holding whatever lock the
// reader holds) or read another file than the catalogue's. These opens never block and never follow a
// link, and check that what they opened is a regular file before a single byte is read.
#pragma once

#include <string>

#include "core/result.h"

namespace quelstor {

// A read-only descriptor of the regular file at `path` (blocking mode restored, close-on-exec). A
// missing file is an Error whose code is ENOENT; anything but a regular file (a FIFO, a device, a
// folder, a link) is an Error naming the path and what is there instead.
Result<int> OpenCatalogueFile(const std::string& path);

// The whole content of the regular file at `path`, opened as above.
Result<std::string> ReadCatalogueFile(const std::string& path);

}  // namespace quelstor
