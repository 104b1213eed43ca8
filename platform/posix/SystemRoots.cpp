/*
 * Uses OpenSSL's default certificate locations as the trusted roots.
 */
#include "platform/SystemRoots.h"

bool LoadSystemRoots(SSL_CTX* context) { return SSL_CTX_set_default_verify_paths(context) == 1; }

char PathListSeparator() { return ':'; }
