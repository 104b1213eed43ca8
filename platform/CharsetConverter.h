#pragma once
// The system's converters between character sets, one direction each.
#include <optional>
#include <string>
#include <string_view>

// What ended a conversion step.
enum class TConversionStop {
  Done,           // all input is converted
  Unconvertible,  // the sequence at the front of the input is invalid or has no place in the target
  Incomplete      // the input ends inside a sequence
};

// A handle to the calling thread's converter for one direction, in its initial shift state.
// Opening a converter costs far more than a short conversion, so each thread keeps the ones
// it opened for its lifetime; a handle is used only by the thread that opened it.
class TCharsetConverter {
 public:
  // Empty when the system knows no such conversion, or a name is not a plain charset name
  // (names come from message headers too: no converter options, no empty name).
  static std::optional<TCharsetConverter> Open(std::string_view to, std::string_view from);

  // Converts from the front of input, appending to out, until all is done or a sequence
  // stops it; input then starts at that sequence.
  TConversionStop Convert(std::string_view& input, std::string& out);
  // Appends what returns the target to its initial shift state.
  void Finish(std::string& out);

 private:
  explicit TCharsetConverter(void* converter) : converter_(converter) {}
  void* converter_;
};
