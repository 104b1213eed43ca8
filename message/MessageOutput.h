#pragma once
// Where the message writer puts a message: onto the SMTP client's connection, or into a
// stream for a file copy. Lines are text sent 7-bit and ended with CR LF; the writer also
// says where its work begins and ends and what it is encoding, for the progress display.
#include <string>
#include <string_view>
#include <vector>

class TVqMessageOutput {
 public:
  virtual ~TVqMessageOutput() = default;
  virtual void WriteLine(std::string_view text) = 0;
  // The lines as one write.
  virtual void WriteLines(const std::vector<std::string>& lines) = 0;
  // Body lines: a leading "." is doubled, so that no line ends the data.
  virtual void WriteDataLines(const std::vector<std::string>& lines) = 0;
  // Bytes already in their wire form (lines ended by CR LF, none starting with "."), as they are.
  virtual void WriteBytes(std::string_view bytes) = 0;
  // A work phase (nested phases count as one) and a status text inside it.
  virtual void StartWork() = 0;
  virtual void FinishWork() = 0;
  virtual void Status(const std::string& text) = 0;
};
