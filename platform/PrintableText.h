#pragma once
// Text that came from a peer, made safe to show on a terminal, in the log or in a box: every
// control byte (below 0x20, and 0x7F) is written as "\x" and two hex digits ("\x1B"), so that
// no server can move the cursor, retitle or clear a terminal, or start a line of its own.
// The C1 controls (U+0080..U+009F) and the bidirectional formatting characters, which can
// reorder what a line seems to say, are written as "\u" and four hex digits ("\u202E"); a
// byte 0x80..0x9F outside any UTF-8 sequence, a C1 control to an 8-bit terminal, as "\x9B".
// All other bytes, the letters of UTF-8 text among them, stay as they are.
#include <string>
#include <string_view>

// What becomes of CR and LF.
enum class TLineBreaks {
  Escape,         // escaped like every other control byte
  KeepCrLfPairs,  // CR LF pairs kept (the breaks the program puts between a reply's lines)
  Keep,           // kept wherever they stand: text made of the program's own lines
  ToBlanks,       // each one a blank: text for one line of its own
};

std::string EscapeControls(std::string_view text, TLineBreaks breaks);
