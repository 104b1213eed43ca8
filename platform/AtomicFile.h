#pragma once
// Replacing a file so that readers see either the old or the new contents, never a
// half-written file: write a temporary file beside it, flush it to disk, rename it over.
#include <string>
#include <string_view>

// Throws EFileError; the old file is left untouched on failure. A symbolic link is
// followed, so the file it points to is replaced and the link stays. Temporary files that
// earlier saves of the same file left behind when killed (at least ten minutes unchanged)
// are removed first.
void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned permissions);

// Why a save of the file cannot succeed, in German (the folder is missing or not writable,
// the path names a folder); empty when it may be tried. Changes nothing on disk.
std::string AtomicWriteProblem(const std::string& path);
