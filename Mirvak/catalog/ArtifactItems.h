#pragma once

#include <filesystem>
#include <vector>

namespace mirvak {

// The type a saved artifact's item must have.
enum class ArtifactItemKind {
    folder,
    regularFile,
};

// Whether the item at `path` (lstat: a symbolic link is seen, never
// followed) has the wanted type. Absent: false when `allowsMissing`, else
// `PosixError` ENOENT; any other lstat failure throws `PosixError`; an item
// of another type, a link included, throws `CatalogError::invalid` "A saved
// artifact has an unexpected file type or symbolic link.".
bool requireArtifactItem(const std::filesystem::path& path, ArtifactItemKind kind, bool allowsMissing);

// The entries of an artifact folder (`transcripts`, `summaries`) whose
// names do not begin with ".", sorted by name in plain byte order. A
// missing folder has none; a folder that is a link or a file throws as
// above, a listing failure `PosixError`.
std::vector<std::filesystem::path> artifactRevisionFolders(const std::filesystem::path& folder);

} // namespace mirvak
