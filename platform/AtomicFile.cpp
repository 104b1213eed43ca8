#include "platform/AtomicFile.h"

#include <chrono>
#include <cstring>
#include <string_view>

#include "platform/FileReplace.h"
#include "platform/FileUtils.h"
#include "platform/VqStream.h"

namespace {

[[noreturn]] void Fail(const std::string& path, int error) {
  throw EFileError("Cannot write file \"" + path + "\". " + std::strerror(error));
}

// A save killed between writing and renaming leaves its temporary file behind (a copy of
// the file, passwords and all). The next save removes such files: only our own names beside
// the target (its name, a dot and six letters or digits), only regular files of this user,
// and only when unchanged for this long, since a save running in another process renames
// its file within seconds and must not lose it.
constexpr std::chrono::seconds kStaleTempAge = std::chrono::minutes(10);

bool IsTempNameOf(std::string_view name, std::string_view target) {
  if (name.size() != target.size() + 7 || name.substr(0, target.size()) != target || name[target.size()] != '.') {
    return false;
  }
  for (char c : name.substr(target.size() + 1)) {
    bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!letterOrDigit) return false;
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned permissions) {
  const std::string target = FollowSymbolicLink(path);
  const std::string targetName = FileNameOf(target);
  // Nothing is lost by leaving them when the folder cannot be read: the save itself goes on.
  RemoveOldOwnFiles(
      ParentDirectory(target), [&](std::string_view name) { return IsTempNameOf(name, targetName); }, kStaleTempAge);
  std::string temp;
  if (int error = WriteFlushedFileBeside(target, bytes, permissions, temp); error != 0) Fail(path, error);
  if (int error = RenameFileOver(temp, target); error != 0) {
    RemoveFile(temp);
    Fail(path, error);
  }
  SyncDirectory(ParentDirectory(target));  // the rename is durable once the directory is
}

std::string AtomicWriteProblem(const std::string& path) {
  const std::string target = FollowSymbolicLink(path);
  if (IsDirectory(target)) return "der Pfad ist ein Ordner";
  const std::string directory = ParentDirectory(target);
  if (!IsDirectory(directory)) return "der Ordner \"" + directory + "\" existiert nicht";
  // The save writes a new file beside the old one and renames it over.
  if (!MayCreateFilesIn(directory)) return "im Ordner \"" + directory + "\" darf nicht geschrieben werden";
  return {};
}
