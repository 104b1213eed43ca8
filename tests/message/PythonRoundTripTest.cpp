// Written messages parsed by a real MIME parser (Python's e-mail package): every subject,
// name, body and attachment must come back as it went in, on the wire and in the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "MessageFixture.h"
#include "tests/support/LinuxProgram.h"

namespace {

// One mail with its surroundings. The name also serves as the case's folder, and the locale is set
// as LC_ALL while the mail is composed and written.
struct TRoundTripCase {
  std::string name;
  std::string locale;
  TTestMail mail;
  std::vector<std::pair<std::string, std::string>> files;  // name, content
  std::string decodedSubject;                              // when it differs from the subject
};

// Quotes, backslashes and control characters are escaped; all other bytes pass unchanged, so UTF-8
// text stays UTF-8 in the JSON file.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, the bytes of UTF-8 letters are negative and would count as control
    // characters: 0xC3 would compare as -61, below 0x20.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string JsonAddresses(const std::vector<std::pair<std::string, std::string>>& items) {
  std::string out = "[";
  for (const auto& [name, address] : items) {
    // A size above 1 means that something follows the opening bracket, so a comma goes before each
    // pair but the first. No items give "[]".
    if (out.size() > 1) out += ", ";
    out += "[" + JsonString(name) + ", " + JsonString(address) + "]";
  }
  return out + "]";
}

// The expected recipients come from the program's own address parser, so the comparison covers how
// they are written, not how the text is split.
std::vector<std::pair<std::string, std::string>> Parsed(const std::string& text) {
  TVqEMailAddressList list;
  list.SetAddressesText(text);
  std::vector<std::pair<std::string, std::string>> items;
  for (const TVqEMailAddressItem& item : list) items.emplace_back(item.Name, item.Address);
  return items;
}

std::string RandomBytes(size_t size, unsigned seed) {
  // The standard fixes this generator's sequence, so a seed gives the same bytes in each run and a
  // failure can be repeated.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator());
  return bytes;
}

// The checking script runs in root: the attachments' paths in expect.json are relative to it,
// as on Windows their full paths would not be Linux paths.
void WriteCase(const std::string& root, TRoundTripCase& c) {
  const std::string caseDir = "cases/" + c.name;
  std::string dir = root + "/" + caseDir;
  std::filesystem::create_directories(dir);
  std::string attachments = "[";
  for (const auto& [name, content] : c.files) {
    // The count of attachments so far goes into the file name, as in "in-0-daten.bin" and
    // "in-1-leer.txt", so that two attachments of the same name would not overwrite each other.
    std::string file = "/in-" + std::to_string(c.mail.attachments.size()) + "-" + name;
    WriteFileBytes(dir + file, content);
    c.mail.attachments.push_back(dir + file);
    if (attachments.size() > 1) attachments += ", ";
    attachments += "{\"name\": " + JsonString(name) + ", \"path\": " + JsonString(caseDir + file) + "}";
  }
  attachments += "]";

  // The variable holds for the whole process, so it stays set until both copies are written and is
  // removed before the next case.
  setenv("LC_ALL", c.locale.c_str(), 1);
  TVqMessage message;
  ComposeTestMail(message, c.mail);
  // The attachments keep their own names in the mail, not the names on disk.
  for (size_t i = 0; i < c.files.size(); ++i) message.Parts[2 + i].FileName = c.files[i].first;
  // Both copies come from the same message, after the renaming above, so one expect.json describes
  // them both.
  message.WriteToFile(dir + "/file.eml");
  WriteFileBytes(dir + "/wire.eml", WireCopy(message));
  unsetenv("LC_ALL");

  std::string body;
  // Each line gets a line feed, the last one too; a body without lines is expected as an empty
  // string.
  for (const std::string& line : c.mail.body) body += line + "\n";
  // A sender without a name is expected with the address in the name's place. substr(5) drops
  // "text/", so "text/html" gives "html"; a content type shorter than five characters would throw
  // here.
  std::string expect =
      "{\"subject\": " + JsonString(c.decodedSubject.empty() ? c.mail.subject : c.decodedSubject) + ", \"from\": " +
      JsonAddresses({{c.mail.senderName.empty() ? c.mail.senderAddress : c.mail.senderName, c.mail.senderAddress}}) +
      ", \"to\": " + JsonAddresses(Parsed(c.mail.to)) + ", \"cc\": " + JsonAddresses(Parsed(c.mail.cc)) +
      ", \"bcc\": " + JsonAddresses(Parsed(c.mail.bcc)) + ", \"subtype\": " + JsonString(c.mail.contentType.substr(5)) +
      ", \"body\": " + JsonString(body) + ", \"attachments\": " + attachments + "}";
  WriteFileBytes(dir + "/expect.json", expect);
}

// Writes the cases into their own folder and has the e-mail parser check every one.
void ExpectRoundTrips(const std::string& folder, std::vector<TRoundTripCase> cases) {
  std::string root = TestDirectory(folder);
  // All cases are on disk before the script starts, so one Python process checks the whole set.
  for (TRoundTripCase& c : cases) WriteCase(root, c);
  TRunResult run = RunLinuxProgram({"/usr/bin/python3", VQ_SOURCE_DIR "/tests/message/roundtrip.py", "."}, root);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  std::printf("%s%s", run.out.c_str(), run.err.c_str());
}

TEST(PythonRoundTripTest, WrittenMessagesDecodeToTheirOriginals) {
  std::vector<TRoundTripCase> cases;
  {
    TRoundTripCase c{"umlauts", "de_DE.UTF-8", {}, {}};
    c.mail.senderName = "Jürgen Müller";
    // The commas inside the quoted names must not separate addresses: this text holds three
    // recipients, not four.
    c.mail.to = "\"Doe, John\" <j@example.org>,\"Ärger Österreich\" <o@example.org>,plain@example.org";
    c.mail.cc = "Chef <chef@example.org>";
    c.mail.bcc = "geheim@example.org,\"Ölig, Übel\" <u@example.org>";
    c.mail.subject = "Grüße aus Köln";
    // The lines that transport or encoding could change: an empty one, one with a leading dot, and
    // one ending in spaces.
    c.mail.body = {"Grüße aus Köln,", "", ".Zeile mit Punkt", "Ende  "};
    // An empty file and the edge of a base64 line: 57 bytes make exactly 76 characters, the
    // longest line MIME allows, while 58 need a second line. The 10 MB file adds size.
    c.files = {{"daten.bin", RandomBytes(1000, 1)},
               {"leer.txt", ""},
               {"57.bin", RandomBytes(57, 2)},
               {"58.bin", RandomBytes(58, 3)},
               {"groß.dat", RandomBytes(10 * 1024 * 1024, 4)}};
    cases.push_back(std::move(c));
  }
  {
    TRoundTripCase c{"euro", "de_DE.UTF-8", {}, {}};
    c.mail.senderName = "Büro „Nord“";
    // The euro sign, the dash and the German quotation marks do not exist in ISO-8859-1, and the
    // plain quotes also need escaping in expect.json.
    c.mail.subject = "Preis: 5 € – günstig, \"sofort\"";
    c.mail.body = {"Nur 5 € – „heute“."};
    c.mail.contentType = "text/html";
    cases.push_back(std::move(c));
  }
  {
    TRoundTripCase c{"cyrillic", "de_DE.UTF-8", {}, {}};
    c.mail.senderName = "Иван Петров";
    c.mail.to = "Мария <m@example.org>";
    // An encoded word may have at most 75 characters, so this subject takes several, and joining
    // them again must lose no letter or space.
    c.mail.subject = "Привет, мир! Это длинная тема письма, которая не поместится в одно закодированное слово";
    c.mail.body = {"Здравствуйте!", "Спасибо."};
    c.files = {{"отчёт.txt", "текст"}};
    cases.push_back(std::move(c));
  }
  {
    TRoundTripCase c{"russian-locale", "ru_RU.UTF-8", {}, {}};
    c.mail.senderName = "Иван Петров";
    c.mail.subject = "Привет, мир";
    c.mail.body = {"Здравствуйте!"};
    cases.push_back(std::move(c));
  }
  {
    TRoundTripCase c{"japanese-in-german-locale", "de_DE.UTF-8", {}, {}};
    c.mail.senderName = "山田太郎";
    c.mail.subject = "日本語の件名テスト";
    c.mail.body = {"こんにちは"};
    c.files = {{"とても長いファイル名のテストのための添付ファイルです.bin", RandomBytes(10, 6)}};
    cases.push_back(std::move(c));
  }
  ExpectRoundTrips("roundtrip", std::move(cases));
}

// The Japanese locale writes ISO-2022-JP (a test of its own: Wine lacks that code page).
TEST(PythonRoundTripTest, TheJapaneseLocaleWritesIso2022JpThatDecodes) {
  TRoundTripCase c{"japanese", "ja_JP.UTF-8", {}, {}};
  c.mail.senderName = "山田太郎";
  c.mail.to = "鈴木 <s@example.org>";
  // The half-width letters come back full-width, and a separate voicing mark merges with its
  // letter: the four characters "ﾊﾟﾋﾞ" become the two of "パビ". So the decoded subject differs from
  // the one put in.
  c.mail.subject = "日本語の件名テスト、ｶﾀｶﾅとﾊﾟﾋﾞも入ります";
  c.decodedSubject = "日本語の件名テスト、カタカナとパビも入ります";  // ISO-2022-JP has no half-width forms
  c.mail.body = {"こんにちは、世界。"};
  c.files = {{"報告書.pdf", RandomBytes(300, 5)}};
  ExpectRoundTrips("roundtrip-iso-2022-jp", {std::move(c)});
}

}  // namespace
