#pragma once
// The JSON a server sends as its challenge when it refuses an OAuth bearer token
// (RFC 7628 section 3.2.2), read just far enough to tell the user why.
#include <string>
#include <string_view>

// The value of the top-level "status" member (a string or a number), empty when there is none.
std::string VqOAuthErrorStatus(std::string_view json);

// Our own German explanation of a refused token login and what to do about it; status is
// the challenge's "status", empty when the server refused without a challenge.
std::string VqOAuthRefusalExplanation(const std::string& status);
