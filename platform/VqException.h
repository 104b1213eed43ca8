#pragma once
// Base of every exception raised by the message, encoder, SMTP, TLS and SASL layers.
// Each carries one message text; callers show or log Message() as it is.
#include <stdexcept>
#include <string>

class EVqException : public std::runtime_error {
 public:
  explicit EVqException(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// Declares an exception class deriving from a given base with the base's constructor.
#define VQ_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {             \
   public:                               \
    using Base::Base;                    \
  }
