#pragma once
// The user name and password that the user-pass mechanisms share. Mechanisms refer to it
// without owning it; destroying it clears their references.
#include <string>
#include <vector>

class TVqSASLUserPass;

class TVqUserPassProvider {
 public:
  TVqUserPassProvider() = default;
  ~TVqUserPassProvider();
  TVqUserPassProvider(const TVqUserPassProvider&) = delete;
  TVqUserPassProvider& operator=(const TVqUserPassProvider&) = delete;

  std::string Username;
  std::string Password;

 private:
  friend class TVqSASLUserPass;
  std::vector<TVqSASLUserPass*> users_;  // mechanisms that refer to this provider
};
