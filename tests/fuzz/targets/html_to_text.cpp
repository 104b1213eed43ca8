#include "send/HtmlToText.h"
#include "tests/fuzz/FuzzTarget.h"

VQ_FUZZ_TARGET(html_to_text) {
  std::string text = HtmlToText(input);
  // Every angle bracket is consumed by the tag walk.
  FUZZ_CHECK(text.find('<') == std::string::npos && text.find('>') == std::string::npos);
  FUZZ_CHECK(text.size() <= input.size() * 2);
}
