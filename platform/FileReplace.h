#pragma once
// The steps of replacing a file on this system (AtomicFile.h puts them together). Errors are
// errno values, 0 is success.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// Creates a new file beside `target`, named `target` + "." + six letters or digits, with the
// permissions, writes the bytes and flushes them to disk. Sets `tempPath`; on failure the
// file is gone again.
int WriteFlushedFileBeside(const std::string& target, std::string_view bytes, unsigned permissions,
                           std::string& tempPath);
// Renames `from` over `to` in one step.
int RenameFileOver(const std::string& from, const std::string& to);
// Removes a file; a file already gone is no error.
void RemoveFile(const std::string& path);
// Makes renames in the directory durable; failure loses nothing and is ignored.
void SyncDirectory(const std::string& directory);
// Removes the regular files of this user in the directory whose name `matches` and that have
// been unchanged for at least `age`. A directory that cannot be read is left as it is.
void RemoveOldOwnFiles(const std::string& directory, const std::function<bool(std::string_view)>& matches,
                       std::chrono::seconds age);
