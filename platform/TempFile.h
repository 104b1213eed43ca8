#pragma once
#include <string>

// Creates a new, empty file "$VQ" + hexadecimal digits + ".TMP" in $TMPDIR (else /tmp),
// readable only by the user, and returns its full path; empty when no file can be made.
// The file is the caller's to keep or remove.
std::string MakeTempFileName();
// Removes such a file; a file that is already gone is no error.
void RemoveTempFile(const std::string& path);
