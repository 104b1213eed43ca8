// The registry of header coders. It names every coder, so it sits apart from the base class
// the coders derive from.
#include <typeinfo>
#include <vector>

#include "coders/VqHeaderCoder.h"
#include "coders/VqHeaderCoder2022JP.h"

namespace {

std::vector<std::unique_ptr<TVqHeaderCoder>>& Coders() {
  static std::vector<std::unique_ptr<TVqHeaderCoder>> coders = [] {
    std::vector<std::unique_ptr<TVqHeaderCoder>> initial;
    initial.push_back(std::make_unique<TVqHeaderCoderCodePage>());
    initial.push_back(std::make_unique<TVqHeaderCoder2022JP>());
    initial.push_back(std::make_unique<TVqHeaderCoderPlain>());
    return initial;
  }();
  return coders;
}

}  // namespace

void TVqHeaderCoderList::Register(std::unique_ptr<TVqHeaderCoder> coder) {
  auto& coders = Coders();
  for (const auto& registered : coders) {
    if (typeid(*registered) == typeid(*coder)) return;
  }
  coders.push_back(std::move(coder));
}

const TVqHeaderCoder& TVqHeaderCoderList::Find(std::string_view charset) {
  const auto& coders = Coders();
  for (auto it = coders.rbegin(); it != coders.rend(); ++it) {
    if ((*it)->CanHandle(charset)) return **it;
  }
  static const TVqHeaderCoder none;
  return none;
}
