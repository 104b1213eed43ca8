#pragma once

// Whether the standard error stream goes to a terminal (rather than a file or a pipe).
bool StandardErrorIsTerminal();
