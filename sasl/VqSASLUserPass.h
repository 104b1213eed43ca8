#pragma once
// Base of the mechanisms that log in with a user name and password.
#include <string>

#include "sasl/VqSASL.h"

class TVqUserPassProvider;

class TVqSASLUserPass : public TVqSASL {
 public:
  ~TVqSASLUserPass() override;

  TVqUserPassProvider* UserPassProvider() const { return provider_; }
  void SetUserPassProvider(TVqUserPassProvider* provider);

  // True when a provider is set and its user name is not empty.
  bool CanStart() const override;

 protected:
  // Both raise EVqUserPassProviderUnassigned when no provider is set.
  const std::string& GetUsername() const;
  const std::string& GetPassword() const;

 private:
  const TVqUserPassProvider& Provider() const;
  TVqUserPassProvider* provider_ = nullptr;
};
