#pragma once
// Where the system keeps the certificates it trusts, for the TLS trust policy (TlsTrust.h).
#include <openssl/ssl.h>

// Adds the system's trusted roots to the context. POSIX: OpenSSL's default file and folder,
// which the environment variables SSL_CERT_FILE and SSL_CERT_DIR replace. False when they
// could not be loaded; the library's reason is then queued.
bool LoadSystemRoots(SSL_CTX* context);

// The character between the folders of a list setting such as VerifyDirs: ':' on POSIX
// (as in PATH), ';' on Windows, whose paths hold ':' after the drive letter.
char PathListSeparator();
