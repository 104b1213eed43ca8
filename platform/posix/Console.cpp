/*
 * Tells whether standard error goes to a terminal.
 */
#include "platform/Console.h"

#include <unistd.h>

// Also false when the descriptor is closed: isatty returns 0 on errors.
bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }
