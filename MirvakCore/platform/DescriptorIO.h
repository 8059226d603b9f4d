#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvak {

// Reads everything left in an open descriptor, retrying interrupted reads.
// A failed read throws `PosixError` naming `shownPath` and `operation`; the
// descriptor stays open, its owner closes it.
std::string readAllFromDescriptor(int descriptor, const std::string& shownPath, const std::string& operation);

// Reads a stored document whole from an open descriptor, refusing one of
// more than `maximumBytes`: the size is checked on the descriptor before a
// byte is read, and reading stops one byte past the limit (a file growing
// meanwhile). Beyond the limit it throws `PosixError` code EFBIG ("File too
// large") naming `shownPath` and `operation`, so that a huge file planted
// or damaged in the library costs neither the memory nor the time to read
// it; a failed read throws like `readAllFromDescriptor`. Every reader of a
// stored document goes through here with its kind's limit
// (`DocumentLimits.h`).
std::string readDocumentFromDescriptor(int descriptor, std::int64_t maximumBytes, const std::string& shownPath,
                                       const std::string& operation);

// Writes all of `bytes`, continuing after short and interrupted writes. A
// failed write throws `PosixError` naming `shownPath` and `operation`.
void writeAllToDescriptor(int descriptor, std::string_view bytes, const std::string& shownPath,
                          const std::string& operation);

// The names of the entries of an open folder, "." and ".." left out, in the
// order the file system lists them. The folder's descriptor stays open (the
// listing reads through a duplicate, from the top). A failure throws
// `PosixError` naming `shownPath` and `operation`.
std::vector<std::string> folderEntryNames(int directory, const std::string& shownPath, const std::string& operation);

} // namespace mirvak
