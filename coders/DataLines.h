#pragma once
// Text lines in their form inside the SMTP data (RFC 5321, 4.5.2), the one rule for every
// writer of unencoded text: a line break within a line (CR LF, a bare CR or a bare LF) ends
// it there, as SMTP knows no other line end, and a leading "." is doubled. So a text can
// never hold the lone "." that ends the data, nor any line the server would read as its own.
// The encoders beside it keep the same promise for the lines they make.
#include <string>
#include <string_view>
#include <vector>

// The position of the first CR or LF in `text` from `from` on, or npos. A plain scan:
// find_first_of("\r\n") looks each character up in the set with a call of its own, which
// showed among the largest costs of a mail.
size_t FindLineEnd(std::string_view text, size_t from = 0);
// Appends the data lines of one text (one or more, without their CR LF) to `lines`.
void AppendDataLines(std::string_view text, std::vector<std::string>& lines);
// The data lines of every text, in order.
std::vector<std::string> DataLines(const std::vector<std::string>& texts);
