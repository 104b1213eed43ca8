/*
 * Unlinks the mechanisms on destruction, looping over a copy because unlinking erases from users_.
 */
#include "sasl/VqUserPassProvider.h"

#include "sasl/VqSASLUserPass.h"

TVqUserPassProvider::~TVqUserPassProvider() {
  for (TVqSASLUserPass* user : std::vector<TVqSASLUserPass*>(users_)) user->SetUserPassProvider(nullptr);
}
