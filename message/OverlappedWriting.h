#pragma once
// Producing bytes and writing them away at the same time: the producer (reading and
// encoding an attachment) runs on a second thread and fills one buffer while the calling
// thread writes the other, full one. Two buffers of about a portion each, never more, so
// memory stays flat for an attachment of any size.
#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/VqStream.h"

// Runs produce on a second thread; what it writes into its stream reaches write on the
// calling thread, in order and in pieces of at least `portion` bytes (the last may be
// shorter). An exception of either side ends both and leaves here; a failing write stops
// the producer at its next piece, so nothing waits on a connection that is gone.
void WriteOverlapped(size_t portion, const std::function<void(TVqStream& stream)>& produce,
                     const std::function<void(std::string_view bytes)>& write);
