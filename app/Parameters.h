#pragma once
// The batch interface: parameters from the command line or, with /P:, from a parameter
// file, read into the run context's request, flags and delivery settings.
#include <string>
#include <vector>

#include "send/RunContext.h"

// Fills run.request, run.flags.silent and run.delivery from the parameters (the process
// arguments without the program's name); run.store.accounts must be loaded. True: the
// process goes on, in batch mode while run.flags.batchMode is still set, else
// interactively (/LOG with fewer than four required items). False: the parameters are
// unusable (a message box has told why, unless /SILENT). A request that would be sent in
// batch mode without a selected account is unusable too.
// A file that is no regular file, or a text file above kMaxInputTextBytes, is unusable
// too (its message names file and reason). Throws EFileError when a file that exists
// cannot be read.
// *explained (when given) tells whether a message already named the fault.
bool ReadParameters(TRunContext& run, const std::vector<std::string>& parameters, bool* explained = nullptr);

// kind "T", "C" or "B": the file's non-empty trimmed lines joined by ";" become the To, CC
// or BCC text. False when the file is missing, the kind unknown or the text empty, and
// when a line gives no usable address (an unclosed quote or parenthesis, a name without
// an address): then *problem names the line, its text and the reason, and nothing changes.
bool ReadRecipientFile(TMailRequest& request, const std::string& path, const std::string& kind,
                       std::string* problem = nullptr);
// Every line of the file that names an existing file is added to the attachments.
// False only when the file is missing. Throws EInputFileRefused for a named file that is
// no regular file or reports a size that is not its content.
bool ReadAttachmentFile(TMailRequest& request, const std::string& path);
