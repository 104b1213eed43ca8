#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace {

TEST(CommandLine, SplitsAtBlanksWithQuotesGroupingAndRemoved) {
  struct {
    const char* line;
    std::vector<std::string> parameters;
  } cases[] = {
      {"velquint.exe", {}},
      {"", {}},
      {"velquint.exe /A:Konto /SILENT", {"/A:Konto", "/SILENT"}},
      {"velquint.exe  \t /LOG\t/SILENT  ", {"/LOG", "/SILENT"}},
      {"velquint.exe \"/S:Betreff mit Blanks\"", {"/S:Betreff mit Blanks"}},
      {"velquint.exe /S:\"Betreff mit\" Blanks", {"/S:Betreff mit", "Blanks"}},
      {"velquint.exe \"a b\"c d", {"a bc", "d"}},
      // A backslash is no escape: a quoted folder may end in one.
      {"velquint.exe /M:\"C:\\Mail Texte\\\" /T:x", {"/M:C:\\Mail Texte\\", "/T:x"}},
      {"velquint.exe a\\\"b c\"", {"a\\b c"}},
      {"velquint.exe \"\" x", {"", "x"}},
      {"velquint.exe /S:\"offen bis zum Ende", {"/S:offen bis zum Ende"}},
      // The program's name: quoted up to its closing quote, blanks inside it included.
      {"\"C:\\Program Files\\Velquint\\velquint.exe\" /SILENT", {"/SILENT"}},
      {"\"C:\\Program Files\\Velquint\\velquint.exe\"/SILENT", {"/SILENT"}},
      {"C:\\Velquint\\velquint.exe /A:K\xC3\xBC" "che", {"/A:K\xC3\xBC" "che"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParametersOfCommandLine(c.line), c.parameters) << c.line;
}

}  // namespace
