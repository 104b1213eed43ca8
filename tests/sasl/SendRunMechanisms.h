#pragma once
// The eight mechanisms with one provider, added to a list in the order the send run adds
// them (CRAM-SHA1, CRAM-MD5, SKEY, OTP, ANONYMOUS, EXTERNAL, LOGIN, PLAIN), so PLAIN is tried first.
#include <initializer_list>
#include <string>

#include "sasl/VqSASLCRAM.h"
#include "sasl/VqSASLEntries.h"
#include "sasl/VqSASLLogin.h"
#include "sasl/VqSASLOneTime.h"
#include "sasl/VqSASLPlain.h"
#include "sasl/VqSASLSingleResponse.h"
#include "sasl/VqUserPassProvider.h"

struct SendRunMechanisms {
  TVqUserPassProvider provider;
  TVqSASLCRAMSHA1 cramSha1;
  TVqSASLCRAMMD5 cramMd5;
  TVqSASLSKey skey;
  TVqSASLOTP otp;
  TVqSASLAnonymous anonymous;
  TVqSASLExternal external;
  TVqSASLLogin login;
  TVqSASLPlain plain;

  SendRunMechanisms(std::string user, std::string password) {
    provider.Username = std::move(user);
    provider.Password = std::move(password);
    for (TVqSASLUserPass* m : std::initializer_list<TVqSASLUserPass*>{&cramSha1, &cramMd5, &skey, &otp, &login, &plain})
      m->SetUserPassProvider(&provider);
  }

  void AddTo(TVqSASLEntries& list) {
    for (TVqSASL* m : std::initializer_list<TVqSASL*>{&cramSha1, &cramMd5, &skey, &otp, &anonymous, &external, &login, &plain})
      list.Add(m);
  }
};
