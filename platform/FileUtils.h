#pragma once
// Small file and path routines shared by the program.
#include <cstdint>
#include <string>

// True when something that is not a directory exists under the path.
bool FileExists(const std::string& path);
// The path with the platform separator '/' appended when it does not end in one;
// an empty path stays empty.
std::string IncludeBackslash(const std::string& path);
// Size in bytes; 0 when the file is missing or cannot be examined.
int64_t FileSizeOf(const std::string& path);
// Where a symbolic link points to (the full path), else the path itself.
std::string FollowSymbolicLink(const std::string& path);
// True when a directory exists under the path.
bool IsDirectory(const std::string& path);
// True when new files may be created in the directory and renamed there.
bool MayCreateFilesIn(const std::string& directory);
// The folder a path lies in, without a trailing separator: "." for a bare name, the root for
// a name in the root.
std::string ParentDirectory(const std::string& path);
// The last part of a path, after its last separator ('/'; on Windows also '\\' and the ':' of
// a drive): the path itself when it has none, empty when it ends in one.
std::string FileNameOf(const std::string& path);
// True when both paths name the same existing file (also through links).
bool IsSameFile(const std::string& a, const std::string& b);
