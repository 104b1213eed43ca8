/*
 * OpenRegularFile is the common gate: it opens the path or throws, with EFileError for a system
 * error and EInputFileRefused for the wrong kind of file. The two text readers then apply the size
 * limit twice, first to the size the open file reports and again to the bytes that really arrive.
 * CheckAttachmentSource applies no limit and only compares a reported size of 0 with an attempt to
 * read.
 */
#include "platform/InputFile.h"

#include <algorithm>
#include <cstring>

#include "platform/FileHandle.h"

namespace {

std::string KindText(TFileKind kind) {
  switch (kind) {
    case TFileKind::Directory: return "ein Verzeichnis";
    case TFileKind::Fifo: return "eine Pipe (FIFO)";
    case TFileKind::Device: return "eine Gerätedatei";
    case TFileKind::Socket: return "ein Socket";
    default: return "keine gewöhnliche Datei";
  }
}

// Only a regular file is opened; anything else is refused with what it is.
void OpenRegularFile(const std::string& path, TFileHandle& file) {
  const TFileOpened opened = file.OpenRegular(path);
  if (opened.error != 0) throw EFileError("Cannot open file \"" + path + "\". " + std::strerror(opened.error));
  if (opened.kind != TFileKind::Regular) {
    throw EInputFileRefused("Die Datei \"" + path + "\" ist " + KindText(opened.kind) +
                            " und kann nicht gelesen werden. Bitte eine gewöhnliche Datei angeben.");
  }
}

std::string TooLarge(const std::string& path, int64_t size) {
  return "Die Datei \"" + path + "\" ist mit " + std::to_string(size) + " Bytes zu groß: erlaubt sind höchstens " +
         std::to_string(kMaxInputTextBytes) + " Bytes (64 MiB). Bitte eine kleinere Datei angeben.";
}

}  // namespace

std::string ReadInputTextBytes(const std::string& path) {
  TFileHandle file;
  OpenRegularFile(path, file);
  const int64_t size = file.Size();
  if (size > kMaxInputTextBytes) throw EInputFileRefused(TooLarge(path, size));
  // The size is a hint only: the file may grow while it is read, a pseudo file reports 0.
  std::string bytes;
  // The spare byte lets the read that finds the end of an unchanged file run without growing the
  // buffer: 100 reported bytes give a buffer of 101, the data fills 100, and the next read returns
  // 0.
  bytes.resize(static_cast<size_t>(size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // Tested before growing: the buffer never exceeds the limit plus one byte, so a full buffer
      // of that size proves the file too large, while one of exactly the limit may still grow by
      // one.
      if (static_cast<int64_t>(filled) > kMaxInputTextBytes) {
        throw EInputFileRefused(TooLarge(path, static_cast<int64_t>(filled)));
      }
      // A file that reports 0 starts with 1 byte and grows to 4098, then to 12292, until the cap
      // is reached.
      bytes.resize(std::min<size_t>(bytes.size() * 2 + 4096, static_cast<size_t>(kMaxInputTextBytes) + 1));
    }
    const TFileTransfer got = file.Read(bytes.data() + filled, bytes.size() - filled);
    if (got.error != 0) throw EFileError("Error reading file \"" + path + "\". " + std::strerror(got.error));
    if (got.bytes == 0) break;
    filled += got.bytes;
  }
  bytes.resize(filled);
  return bytes;
}

TInputFileReader::TInputFileReader(const std::string& path) : path_(path) {
  OpenRegularFile(path, file_);
  if (file_.Size() > kMaxInputTextBytes) throw EInputFileRefused(TooLarge(path, file_.Size()));
}

size_t TInputFileReader::Read(char* buffer, size_t size) {
  const TFileTransfer got = file_.Read(buffer, size);
  if (got.error != 0) throw EFileError("Error reading file \"" + path_ + "\". " + std::strerror(got.error));
  // The total runs over all calls, so the piece that crosses the limit throws instead of being
  // returned, even if the file grew after the constructor's check.
  total_ += static_cast<int64_t>(got.bytes);
  if (total_ > kMaxInputTextBytes) throw EInputFileRefused(TooLarge(path_, total_));
  return got.bytes;
}

void CheckAttachmentSource(const std::string& path) {
  TFileHandle file;
  OpenRegularFile(path, file);
  if (file.Size() != 0) return;
  // One byte is enough to tell a truly empty file, which is accepted, from one that has content
  // despite its reported size.
  char probe;
  if (file.Read(&probe, 1).bytes > 0) {
    throw EInputFileRefused("Die Datei \"" + path +
                            "\" meldet die Größe 0, enthält aber Daten (eine Systemdatei wie unter /proc) und "
                            "kann nicht angehängt werden. Bitte ihren Inhalt zuerst in eine gewöhnliche Datei "
                            "kopieren.");
  }
}
