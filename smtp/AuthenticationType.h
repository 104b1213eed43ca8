#pragma once
#include <cstdint>

// How the SMTP client logs in: not at all, with AUTH LOGIN, or through the SASL mechanism list.
enum TVqSMTPAuthenticationType : uint8_t { satNone = 0, satDefault = 1, satSASL = 2 };
