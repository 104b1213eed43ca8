/*
 * Makes a random multipart boundary; each thread has its own generator, seeded on first use, so
 * concurrent calls share no generator state.
 */
#include "message/VqMIMEBoundary.h"

#include <chrono>
#include <random>

std::string GenerateBoundary() {
  static constexpr std::string_view kChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  static thread_local std::mt19937 generator(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
  std::string boundary(34, ' ');
  for (char& c : boundary) c = kChars[pick(generator)];
  // The highest start is 32, so both marker characters fit within indexes 0 to 33.
  size_t at = std::uniform_int_distribution<size_t>(0, boundary.size() - 2)(generator);
  boundary[at] = '=';
  boundary[at + 1] = '_';
  return boundary;
}
