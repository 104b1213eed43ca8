#pragma once
// Where the message writer puts a message: onto the SMTP client's connection, or into a
// stream for a file copy. Lines are text sent 7-bit and ended with CR LF; the writer also
// says where its work begins and ends and what it is encoding, for the progress display.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text lines in their form inside the data: a line break within a line (CR LF, a bare CR
// or a bare LF) ends it there, as SMTP knows no other line end, and a leading "." is
// doubled. So a text can never hold the lone "." that ends the data, nor any line the
// server would read as its own.
std::vector<std::string> DataLines(const std::vector<std::string>& lines);

class TVqMessageOutput {
 public:
  virtual ~TVqMessageOutput() = default;
  virtual void WriteLine(std::string_view text) = 0;
  // The lines as one write.
  virtual void WriteLines(const std::vector<std::string>& lines) = 0;
  // Text lines as data (see DataLines): one write, and no line of them can end the data.
  void WriteDataLines(const std::vector<std::string>& lines) { WriteLines(DataLines(lines)); }
  // Bytes already in their wire form (lines ended by CR LF, none starting with "."), as they are.
  virtual void WriteBytes(std::string_view bytes) = 0;
  // An output that only measures takes the length of encoded attachment data instead of
  // producing it (true): the attachment is then neither read nor encoded.
  virtual bool CountInsteadOfWriting(uint64_t) { return false; }
  // A work phase (nested phases count as one) and a status text inside it.
  virtual void StartWork() = 0;
  virtual void FinishWork() = 0;
  virtual void Status(const std::string& text) = 0;
};
