#pragma once
// One item of the parameter list, a command-line argument or a line of the parameter file,
// read against the key table: which keys it holds and their values.
#include <string>

#include "app/ParameterKeys.h"

class TParameterLine {
 public:
  // The item is trimmed before it is read.
  explicit TParameterLine(std::string_view item);

  // Whether the line holds the key at a place the key's row allows. A line that begins with
  // a newer key (TKeyPlace::LineStart or WholeLine) is that parameter alone: older keys
  // inside its value (a path such as /var/log/velquint/failed.txt) do not count.
  bool Holds(TParameterKey key) const;
  // Whether the line begins with the key (any key, whatever its place).
  bool BeginsWith(TParameterKey key) const;
  // The value of a key the line holds: an older key's is the line from its fourth
  // character on, wherever the key stands; a newer key's the rest after the key.
  std::string Value(TParameterKey key) const;
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string upper_;
  const TParameterKeyInfo* newerKey_ = nullptr;  // the newer key the line is, if any
};
