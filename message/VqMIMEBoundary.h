#pragma once
// Boundaries of the multipart levels being written, each with the index of the part
// that opened it (-1 for the message level).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TVqMIMEBoundary {
 public:
  void Push(std::string boundary, int32_t partIndex) { stack_.emplace_back(std::move(boundary), partIndex); }
  void Pop() {
    if (!stack_.empty()) stack_.pop_back();
  }
  void Clear() { stack_.clear(); }
  bool Empty() const { return stack_.empty(); }
  size_t Count() const { return stack_.size(); }
  // The top boundary, or empty.
  std::string TopBoundary() const { return stack_.empty() ? std::string() : stack_.back().first; }
  // The index of the part that opened the top level, or -1.
  int32_t TopIndex() const { return stack_.empty() ? -1 : stack_.back().second; }

 private:
  std::vector<std::pair<std::string, int32_t>> stack_;
};

// 34 random letters and digits with "=_" at a random place. No quoted-printable or base64
// line can hold "=_", so a boundary never occurs inside a part; the "=" forces quoting.
std::string GenerateBoundary();
