#pragma once
// Where the message writer puts a message: onto the SMTP client's connection, or into a
// stream for a file copy. Lines are text sent 7-bit and ended with CR LF; the writer also
// says where its work begins and ends and what it is encoding, for the progress display.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/VqStream.h"

class TVqMessageOutput {
 public:
  virtual ~TVqMessageOutput() = default;
  virtual void WriteLine(std::string_view text) = 0;
  // The lines as one write.
  virtual void WriteLines(const std::vector<std::string>& lines) = 0;
  // Body lines: a leading "." is doubled, so that no line ends the data.
  virtual void WriteDataLines(const std::vector<std::string>& lines) = 0;
  // The bytes `write` puts into the stream it is given, sent in portions of `portion` bytes.
  virtual void WriteInPortions(int32_t portion, const std::function<void(TVqStream& stream)>& write) = 0;
  // A work phase (nested phases count as one) and a status text inside it.
  virtual void StartWork() = 0;
  virtual void FinishWork() = 0;
  virtual void Status(const std::string& text) = 0;
};
