#pragma once
// One fuzz target is one function over arbitrary bytes. The same source serves two builds:
// a libFuzzer binary (VQ_LIBFUZZER defined, one target per binary) and the replay test,
// which runs every target over its seed corpus and every input that once crashed it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

using FuzzFunction = void (*)(std::string_view input);

inline std::map<std::string, FuzzFunction>& FuzzTargets() {
  static std::map<std::string, FuzzFunction> targets;
  return targets;
}

struct FuzzRegistration {
  FuzzRegistration(const char* name, FuzzFunction function) { FuzzTargets()[name] = function; }
};

// A property that must hold for every input; a violation aborts so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: property violated: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

#ifdef VQ_LIBFUZZER
#define VQ_FUZZ_ENTRY(name)                                                   \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {   \
    Fuzz_##name(std::string_view(reinterpret_cast<const char*>(data), size)); \
    return 0;                                                                 \
  }
#else
#define VQ_FUZZ_ENTRY(name)
#endif

#define VQ_FUZZ_TARGET(name)                                                        \
  static void Fuzz_##name(std::string_view input);                                  \
  [[maybe_unused]] static FuzzRegistration registration_##name(#name, Fuzz_##name); \
  VQ_FUZZ_ENTRY(name)                                                               \
  static void Fuzz_##name(std::string_view input)
