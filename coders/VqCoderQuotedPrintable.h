#pragma once
// Quoted-printable (RFC 2045, 6.7) for text bodies. Input lines end at CR LF, a lone CR or a
// lone LF; every output line ends with CR LF, soft line breaks come at 70 characters, and a
// dot that would start an output line is escaped so that no line reads as the end of data.
#include "coders/VqEncoder.h"

class TVqEncoderQuotedPrintable final : public TVqEncoder {
 public:
  // Always reads from the source's position to its end; the count is ignored.
  void Encode(TVqStream& source, TVqStream& destination, int64_t count = -1) override;
};
