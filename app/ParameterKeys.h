#pragma once
// The one table of the batch parameters: each key's spelling, where in a line it counts,
// its form in the usage text and its paragraph in the help window. The parameter reader,
// start-up, the OAuth sign-in, the usage text and the help window all take their keys from
// here; a new parameter is a new row (and its effect in send/).
#include <span>
#include <string_view>

enum class TParameterKey {
  ParameterFile,
  Silent,
  OneMailPerRecipient,
  Account,
  Subject,
  Message,
  ContentType,
  To,
  CC,
  BCC,
  Attachments,
  Log,
  MailsPerConnection,
  MailsPerMinute,
  RetryCount,
  FailedList,
  Pipelining,
  Parallel,
  OAuthLogin,
};

// Where in a line a key counts. The older keys count anywhere, as they always did; the newer
// ones only at the start of a line (or as the whole line), so that no subject or path of an
// existing command line or parameter file changes its meaning.
enum class TKeyPlace {
  Anywhere,   // the value is the line from its fourth character on
  LineStart,  // the value is the rest of the line after the key
  WholeLine,  // a switch without a value
};

struct TParameterKeyInfo {
  TParameterKey key;
  std::string_view text;  // upper case, matched with letter case ignored
  TKeyPlace place;
  std::string_view usage;             // the key's form in the usage text; empty when not shown there
  std::span<const char* const> help;  // the help window's paragraph, its first line the key's form
};

// Every key, in the order of the help window's paragraphs.
std::span<const TParameterKeyInfo> ParameterKeys();
const TParameterKeyInfo& KeyInfo(TParameterKey key);
