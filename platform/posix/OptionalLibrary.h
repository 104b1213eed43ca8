#pragma once
// A library that only some accounts need (libcurl for the OAuth token requests, libsecret for
// the keyring), reached through a module of the program that links it: the executable then
// maps neither the library nor what it pulls in (GnuTLS, Kerberos, LDAP, GLib, ...) at start,
// and a missing library costs only the accounts that need it, which are told in German what
// to install.
//
// The module is built against the library's own headers and the header of its door here,
// which declares the one symbol the module exports, a table of functions as the program's
// interface defines them: the compiler checks every call on both sides, and the loader the
// library's symbol versions. The only unchecked step is reading the symbol as that table.
#include <string>
#include <vector>

struct TOptionalLibrary {
  const char* module;   // the module's file name, e.g. "libvelquint-https.so"
  const char* table;    // the symbol of its table
  const char* library;  // what the module links, as the user knows it: "libcurl"
  const char* package;  // the Debian package that brings it: "libcurl4"
};

// The module's table of type Table, or why it could not be had.
template <class Table>
struct TLibraryTable {
  const Table* table = nullptr;
  std::string problem;  // German: what is missing, where it was looked for, what to install
};

// Loads the module from the first of the folders that has it, for the rest of the process.
TLibraryTable<void> LoadOptionalLibrary(const TOptionalLibrary& library, const std::vector<std::string>& folders);

template <class Table>
TLibraryTable<Table> LoadLibraryTable(const TOptionalLibrary& library, const std::vector<std::string>& folders) {
  TLibraryTable<void> loaded = LoadOptionalLibrary(library, folders);
  return {static_cast<const Table*>(loaded.table), std::move(loaded.problem)};
}
