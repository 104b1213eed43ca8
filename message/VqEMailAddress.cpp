/*
 * Turns the text of a mail address into a bare address and a name and back, and splits a list text
 * into such items. The list scanner looks only for the borders between items; quotes, comments and
 * escapes stay in each piece, which goes to the item's SetText and from there to TAddressParser.
 * The parser moves from one special character to the next, its flags deciding which characters
 * count and whether text goes to the address or the name. Formatting puts back the quotes and
 * brackets that the characters call for.
 */
#include "message/VqEMailAddress.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace {

constexpr std::string_view kAtomChars =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!#$%&'*+-/=?_`{}|~";

bool IsAtomChar(char c) { return kAtomChars.find(c) != std::string_view::npos; }

std::string Escaped(std::string_view text) {
  std::string result;
  result.reserve(text.size() + 2);
  for (char c : text) {
    if (c == '\\' || c == '"') result += '\\';
    result += c;
  }
  return result;
}

// Parses one address. The text still to handle is text_[start_..]; every step moves start_
// forward, so a long text is parsed in one pass.
class TAddressParser {
 public:
  TAddressParser(std::string_view text, std::string& address, std::string& name)
      : text_(text), address_(address), name_(name) {}

  void Run() {
    bool hasAngle = text_.find('<') != std::string_view::npos;
    // With a bracket anywhere in the text, the first search passes over at signs, so "a@b <c@d>"
    // gives the name a@b and the address c@d.
    size_t p = FindFirst(hasAngle ? "(\"< \t" : "(\" @\t");
    if (p == npos) {
      address_ = text_;
      return;
    }
    while (p != npos) {
      if (!Handle(p)) return;
      p = NextSpecial();
    }
    // Still in the address: a plain address, or one whose closing bracket is missing.
    if (inAddress_) address_ += TrimView(Rest());
  }

 private:
  static constexpr size_t npos = std::string_view::npos;

  size_t FindFirst(std::string_view set) const { return text_.find_first_of(set, start_); }
  std::string_view Rest() const { return text_.substr(start_); }
  // An escape in last place asks for a position past the end; the limit holds start_ at
  // text_.size() at most, beyond which substr would throw.
  void SkipThrough(size_t p) { start_ = std::min(p + 1, text_.size()); }

  // Inside a comment only parentheses and escapes count. Inside quotes the search runs back from
  // the end of the text, so the section reaches to the last quote or backslash not yet passed.
  size_t NextSpecial() const {
    if (depth_ > 0) return FindFirst("()\\");
    if (inQuote_) {
      size_t last = text_.find_last_of("\"\\");
      return last != npos && last >= start_ ? last : npos;
    }
    if (afterAt_) return FindFirst(angle_ ? ".>(" : ". (");
    if (inAddress_) return FindFirst("\"(@>");
    return FindFirst("(\"< @\t");
  }

  // Handles the special character at p; false when parsing ends at once.
  bool Handle(size_t p) {
    const char c = text_[p];
    const std::string_view head = text_.substr(start_, p - start_);
    const bool first = p == start_;
    switch (c) {
      case ' ':
      case '\t':
        if (!first) {
          if (afterAt_) {
            address_ += TrimView(head);
          } else {
            name_ += head;
            name_ += c;
          }
        }
        SkipThrough(p);
        break;
      case '"':
        if (inQuote_) {
          (angle_ ? address_ : name_) += TrimView(head);
          SkipThrough(p);
          inQuote_ = false;
        } else {
          inQuote_ = true;
          SkipThrough(start_);
        }
        break;
      case '(':
        if (!first) {
          if (inAddress_) {
            address_ += TrimView(head);
          } else if (depth_ == 0) {
            name_ += head;
          }
        }
        SkipThrough(p);
        ++depth_;
        break;
      case ')':
        SkipThrough(p);
        // A closing parenthesis is searched for only while depth_ is above zero, so the depth
        // cannot turn negative.
        --depth_;
        break;
      case '.':
        if (angle_) {
          address_ += TrimView(head);
          address_ += '.';
          SkipThrough(p);
          while (start_ < text_.size() && IsBlankOrControl(text_[start_])) ++start_;
        } else {
          address_ += head;
          address_ += '.';
          SkipThrough(p);
        }
        break;
      case '<':
        if (!first) name_ += head;
        name_ = TrimText(name_);
        angle_ = inAddress_ = true;
        SkipThrough(p);
        break;
      case '>':
        inAddress_ = afterAt_ = false;
        address_ += TrimView(head);
        SkipThrough(p);
        break;
      case '@':
        afterAt_ = true;
        // The bracketed address is already complete here, so the remaining text goes to the name:
        // "<a@b> c@d" gives the address a@b and the name c@d.
        if (!inAddress_ && angle_) {
          name_ += Rest();
          return false;
        }
        inAddress_ = true;
        address_ += head;
        address_ += '@';
        SkipThrough(p);
        break;
      case '\\':
        if (inQuote_) {
          std::string& target = inAddress_ ? address_ : name_;
          target += head;
          if (p + 1 < text_.size()) target += text_[p + 1];
        }
        // The escaped character is passed as well, so the first closing parenthesis in "(a\)b)"
        // does not end the comment.
        SkipThrough(p + 1);
        break;
    }
    return true;
  }

  std::string_view text_;
  size_t start_ = 0;
  std::string& address_;
  std::string& name_;
  int depth_ = 0;
  bool inAddress_ = false, angle_ = false, afterAt_ = false, inQuote_ = false;
};

// A name of spaces alone formats as "<>" after trimming and counts as nothing; a real name without
// an address, "Ann <>", does not.
bool YieldsNothing(const TVqEMailAddressItem& item) {
  const std::string formatted = item.Text();  // the view below must not outlive it
  std::string_view text = TrimView(formatted);
  return text.empty() || text == "<>";
}

}  // namespace

void TVqEMailAddressItem::SetText(std::string_view text) {
  // The parser appends to both strings, so they must start empty; text must therefore not be a
  // view of either.
  Address.clear();
  Name.clear();
  std::string_view trimmed = TrimView(text);
  if (!trimmed.empty()) TAddressParser(trimmed, Address, Name).Run();
}

std::string TVqEMailAddressItem::AddressForm() const {
  if (Address.empty()) return Name.empty() ? std::string() : std::string("<>");
  size_t at = Address.rfind('@');
  std::string_view local = std::string_view(Address).substr(0, at);
  std::string_view domain = at == std::string::npos ? std::string_view() : std::string_view(Address).substr(at);
  auto nonAtom = std::find_if(local.begin(), local.end(), [](char c) { return !IsAtomChar(c); });
  if (nonAtom == local.end() || *nonAtom == '.') {
    std::string plain = std::string(local) + std::string(domain);
    return Name.empty() ? plain : '<' + plain + '>';
  }
  return "<\"" + Escaped(local) + '"' + std::string(domain) + '>';
}

std::string TVqEMailAddressItem::Text() const {
  if (Name.empty() || SameTextAscii(Name, Address)) return AddressForm();
  bool atomsAndSpaces = std::all_of(Name.begin(), Name.end(), [](char c) { return c == ' ' || IsAtomChar(c); });
  if (atomsAndSpaces) return Name + ' ' + AddressForm();
  return '"' + Escaped(Name) + "\" " + AddressForm();
}

// Without an at sign rfind gives npos and the entire Address is the user, while Domain returns an
// empty string.
std::string TVqEMailAddressItem::User() const { return Address.substr(0, Address.rfind('@')); }

std::string TVqEMailAddressItem::Domain() const {
  size_t at = Address.rfind('@');
  return at == std::string::npos ? std::string() : Address.substr(at + 1);
}

std::string TVqEMailAddressList::AddressesText() const {
  std::string result;
  for (const TVqEMailAddressItem& item : items_) {
    if (!result.empty()) result += ", ";
    result += item.Text();
  }
  return result;
}

TAddressTextEnd TVqEMailAddressList::SetAddressesText(std::string_view text) {
  Clear();
  if (TrimView(text).empty()) return TAddressTextEnd::Closed;
  constexpr std::string_view kSeparators = ":;(\",\t ";
  // Items ended by a comma or by the end of a scanned text are dropped when nothing parses from
  // them; a text without separators, or an item ended by a semicolon, is kept.
  auto addItem = [this](std::string_view itemText, bool dropEmpty) {
    TVqEMailAddressItem item;
    item.SetText(itemText);
    if (!(dropEmpty && YieldsNothing(item))) items_.push_back(std::move(item));
  };

  size_t p = text.find_first_of(kSeparators);
  if (p == std::string_view::npos) {
    addItem(TrimLeftView(text), false);
    return TAddressTextEnd::Closed;
  }
  // text[start..] is what is left to read; every step moves start past p.
  size_t start = 0;
  std::string buffer;
  int depth = 0;
  bool inQuote = false;
  while (p != std::string_view::npos) {
    const char c = text[p];
    std::string_view head = text.substr(start, p - start);
    size_t next = p + 1;
    switch (c) {
      case ',':
        buffer += head;
        addItem(buffer, true);
        buffer.clear();
        break;
      // What precedes a colon is a group's name and is discarded: "Team: a@b, c@d;" yields two
      // items.
      case ':': buffer.clear(); break;
      case ';':
        buffer += head;
        if (!TrimView(buffer).empty()) addItem(TrimLeftView(buffer), false);
        buffer.clear();
        break;
      case '\\':
        next = std::min(p + 2, text.size());
        buffer += text.substr(start, next - start);
        break;
      default:  // blanks, quotes and parentheses stay in the item's text
        buffer += text.substr(start, p - start + 1);
        if (c == '"') inQuote = !inQuote;
        if (c == '(') ++depth;
        if (c == ')') --depth;
        break;
    }
    start = next;
    // The narrower searches keep separators inside comments and quotes from splitting an item, so
    // "Lee, Ann" in quotes stays whole. Quotes within a comment, and parentheses within quotes,
    // are plain text.
    if (depth > 0) {
      p = text.find_first_of("(\\)", start);
    } else if (inQuote) {
      p = text.find_first_of("\"\\", start);
    } else {
      p = text.find_first_of(kSeparators, start);
    }
  }
  const TAddressTextEnd end = depth > 0 ? TAddressTextEnd::OpenComment
                              : inQuote ? TAddressTextEnd::OpenQuote
                                        : TAddressTextEnd::Closed;
  std::string_view rest = text.substr(start);
  // A blank tail adds no item, so a list ending in a comma has no empty entry.
  if (TrimView(buffer).empty() && TrimView(rest).empty()) return end;
  buffer += rest;
  addItem(TrimLeftView(buffer), true);
  return end;
}
