/*
 * Links a mechanism to the provider of its user name and password and reads both through that
 * link. SetUserPassProvider keeps the two sides in step, provider_ here and users_ there, and the
 * destructor uses it to unlink.
 */
#include "sasl/VqSASLUserPass.h"

#include <algorithm>

#include "sasl/VqSASLExceptions.h"
#include "sasl/VqUserPassProvider.h"

TVqSASLUserPass::~TVqSASLUserPass() { SetUserPassProvider(nullptr); }

// Both ends of the link between a mechanism and its provider live here, so neither file needs
// the other's.
TVqUserPassProvider::~TVqUserPassProvider() {
  for (TVqSASLUserPass* user : std::vector<TVqSASLUserPass*>(users_)) user->SetUserPassProvider(nullptr);
}

void TVqSASLUserPass::SetUserPassProvider(TVqUserPassProvider* provider) {
  // Setting the same provider again must not add a second entry to users_.
  if (provider == provider_) return;
  if (provider_) std::erase(provider_->users_, this);
  provider_ = provider;
  if (provider_) provider_->users_.push_back(this);
}

bool TVqSASLUserPass::CanStart() const { return provider_ && !provider_->Username.empty(); }

const TVqUserPassProvider& TVqSASLUserPass::Provider() const {
  // User name and password are both read through here, so a missing provider raises instead of
  // being dereferenced.
  if (!provider_) throw EVqUserPassProviderUnassigned("Unassigned UserPassProvider!");
  return *provider_;
}

const std::string& TVqSASLUserPass::GetUsername() const { return Provider().Username; }

const std::string& TVqSASLUserPass::GetPassword() const { return Provider().Password; }
