// The keyring of Windows: generic credentials of the user's Credential Manager, one per key.
// Its calls are local and answer at once, so they need no time limit of their own.
#include "platform/SystemKeyring.h"

#include <windows.h>
// after windows.h, which they need
#include <wincred.h>

#include <vector>

#include "platform/win32/WideText.h"

namespace {

// The credential's target name, which the Credential Manager shows and compares
// (case-insensitively, so accounts differing only in case share one entry).
std::wstring TargetOf(const TKeyringKey& key) { return Widen("Velquint/" + key.account + "/" + key.name); }

}  // namespace

// The Credential Manager belongs to every logon session and needs no unlocking.
TKeyringState AskSystemKeyring() { return TKeyringState::Ready; }

TKeyringRead ReadKeyringSecret(const TKeyringKey& key) {
  TKeyringRead read;
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(TargetOf(key).c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    if (GetLastError() != ERROR_NOT_FOUND) read.call = TKeyringCall::Failed;
    return read;
  }
  read.secret.emplace(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  return read;
}

TKeyringCall StoreKeyringSecret(const TKeyringKey& key, const std::string& label, const std::string& secret) {
  std::wstring target = TargetOf(key);
  std::wstring comment = Widen(label);
  std::wstring user = Widen(key.account);
  std::vector<BYTE> blob(secret.begin(), secret.end());  // UTF-8, as the program keeps it
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = blob.data();
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;  // this user on this computer, not roaming
  const bool stored = CredWriteW(&credential, 0);
  SecureZeroMemory(blob.data(), blob.size());
  return stored ? TKeyringCall::Done : TKeyringCall::Failed;
}

TKeyringCall DeleteKeyringSecret(const TKeyringKey& key) {
  if (CredDeleteW(TargetOf(key).c_str(), CRED_TYPE_GENERIC, 0) || GetLastError() == ERROR_NOT_FOUND)
    return TKeyringCall::Done;
  return TKeyringCall::Failed;
}
