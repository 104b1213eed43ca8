#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "accounts/PasswordCommand.h"

using testing::HasSubstr;

TEST(PasswordCommand, TheFirstLineWithoutAShellIsThePassword) {
  EXPECT_EQ(SplitCommandLine(R"(pass show "smtp konto" 'a b'  x)"),
            (std::vector<std::string>{"pass", "show", "smtp konto", "a b", "x"}));
  EXPECT_EQ(RunPasswordCommand("printf 'Geh eim\\r\\nzweite\\n'", 5000), "Geh eim");
  // No shell: the semicolon is an argument of echo, not a second command.
  EXPECT_EQ(RunPasswordCommand("echo pw; false", 5000), "pw; false");
}

TEST(PasswordCommand, FailuresNameTheCauseAndHideTheErrorOutput) {
  for (const auto& [command, expected] : std::vector<std::pair<const char*, const char*>>{
           {"/nonexistent/helper", "wurde nicht gefunden"},
           {"true", "hat kein Passwort ausgegeben"},
           {"sleep 30", "nicht innerhalb der Zeitgrenze"},
           {"echo \"offen", "nicht geschlossenes Anführungszeichen"},
           {"sh -c 'printf %s%s gehe im >&2'", "hat kein Passwort ausgegeben"}}) {
    try {
      RunPasswordCommand(command, 1000);
      ADD_FAILURE() << command;
    } catch (const EPasswordCommandError& error) {
      EXPECT_THAT(error.what(), HasSubstr(expected)) << command;
      EXPECT_THAT(error.what(), testing::Not(HasSubstr("geheim")));
    }
  }
}
