/*
 * Feeds argument lists to ReadParameters within the test process and checks what it leaves in the
 * run state. Each row of the table writes its files, starts from a fresh request and fresh flags,
 * and then compares the return value, the message boxes and, through a callback, the request. File
 * names in the rows are relative and resolve because the base fixture makes the scratch directory
 * the working directory. The rows run in order on one fixture, so files, accounts and delivery
 * settings outlive the row that made them.
 */
#include <functional>

#include "app/Parameters.h"
#include "tests/app/AppTestFixture.h"

namespace {

// Rows fill this by position, so a new field belongs at the end and needs a default. A row that
// stops after the result expects no message box, checks nothing further and starts with logging
// off.
struct ParameterCase {
  const char* name;
  // The bytes reach the disk as given, so a row can hold text that is not UTF-8. In "Gr\xFC\xDF"
  // "e" the literal is split because \xDFe would be read as one hex escape.
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> parameters;
  // True stands for a call that goes on, either as a batch run or, with batchMode switched off, in
  // the window. Four counted items with an account among them give true; a repeated key counts
  // each time, so /A: and three times /T: are enough, while four times /T: is not.
  bool result;
  std::vector<std::string> boxes = {};
  // Runs after the call. The lambdas capture the fixture, which is why the table is built inside
  // the test body.
  std::function<void()> check = [] {};
  // Sets logEnabled before the call; a "/LOG" in the parameters of a row does not set this field.
  bool log = false;
};

class ParametersTest : public AppTest {
 protected:
  // The base SetUp comes first, as it prepares the scratch directory and the user interface. The
  // accounts are added in a fixed order that the rows rely on: Office has index 0, Home index 1.
  void SetUp() override {
    AppTest::SetUp();
    for (const char* name : {"Office", "Home"}) {
      TMailAccount account;
      account.Accountname = name;
      run.store.accounts.push_back(account);
    }
  }

  void Run(const ParameterCase& c) {
    SCOPED_TRACE(c.name);
    // Every row starts with batchMode on, so a row that finds it off shows that ReadParameters
    // switched to the window.
    run.flags = {};
    run.flags.logEnabled = c.log;
    run.flags.batchMode = true;
    run.request = {};
    ui.boxes.clear();
    // Files are overwritten but not removed between rows. A row that needs a missing file must use
    // a name that no row writes, such as none.txt.
    for (const auto& [name, bytes] : c.files) dir.Write(name, bytes);
    EXPECT_EQ(ReadParameters(run, c.parameters), c.result);
    // Compares number, order and full text of the boxes, so an additional message fails the row as
    // well.
    EXPECT_EQ(BoxTexts(), c.boxes);
    for (const TRecordedBox& box : ui.boxes) EXPECT_EQ(box.caption, "Velquint");
    c.check();
  }
};

// The blank line must survive as an empty body line, while the final line end must not add a
// fourth one.
const std::pair<std::string, std::string> kMail = {"mail.txt", "Hallo,\r\n\r\nGruß\r\n"};
// Blanks around an address, an empty line and two addresses on one line all have to come out as
// one list joined by semicolons.
const std::pair<std::string, std::string> kTo = {"to.txt", "  a@example.org  \n\n b@example.org;c@example.org\n"};

// Some rows rest on details of their files. The attachment list names b.pdf, a missing file, a
// blank line and A.txt twice, and yields A.txt and b.pdf: sorted, without the duplicate and
// without the missing entry. The line number in an address message counts blank lines too, hence
// "Zeile 3" for the second address line. One bad line discards the whole list, even if the lines
// around it are good.
TEST_F(ParametersTest, KeysFromTheCommandLineAndFromAParameterFile) {
  // clang-format off
  const ParameterCase cases[] = {
      {"parameter file with four items", {kMail, kTo, {"p.txt", "/A:office\n/S:\"Betreff\"\n/M:mail.txt\n/T:to.txt\n"}},
       {"/P:p.txt", "/S:ignored"}, true, {},
       [this] {
         // The file's items replace the command line: "/S:ignored" leaves no trace, and the quotes
         // around the subject are gone.
         EXPECT_EQ(run.request.accountIndex, 0);
         EXPECT_EQ(run.request.subject, "Betreff");
         EXPECT_EQ(run.request.bodyLines, (std::vector<std::string>{"Hallo,", "", "Gruß"}));
         EXPECT_EQ(run.request.mailTo, "a@example.org;b@example.org;c@example.org");
         EXPECT_TRUE(run.flags.batchMode);
       }},
      {"trimmed lower-case keys, CC and BCC", {kTo}, {"  /s:Betreff  ", "/a:HOME", "/c:to.txt", "/b:to.txt"}, true, {},
       [this] {
         // Subject, account, CC and BCC make four counted items, so the call goes on without a To
         // list or a mail text.
         EXPECT_EQ(run.request.subject, "Betreff");
         EXPECT_EQ(run.request.accountIndex, 1);
         EXPECT_EQ(run.request.mailCC, run.request.mailBCC);
         EXPECT_TRUE(run.request.mailTo.empty());
       }},
      {"a key given several times counts every time", {kTo}, {"/A:Office", "/T:to.txt", "/T:to.txt", "/T:to.txt"}, true},
      {"four counted items without an account are not sent", {kTo}, {"/T:to.txt", "/T:to.txt", "/T:to.txt", "/T:to.txt"},
       false},
      {"too few items", {}, {"/A:Office", "/S:Betreff"}, false},
      {"too few items with /LOG open the window", {}, {"/A:Office", "/S:Betreff", "/LOG"}, true, {},
       [this] { EXPECT_FALSE(run.flags.batchMode); }, true},
      {"a key inside the subject", {}, {"/S:Hallo /T: Welt"}, false,
       {"Die angegebene Datei mit den Adressaten (MAILTO:) \"Hallo /T: Welt\" konnte nicht ausgewertet werden."},
       [this] { EXPECT_EQ(run.request.subject, "Hallo /T: Welt"); }},
      {"unknown account", {}, {"/A:Nobody", "/S:x"}, false,
       {"Der angegebene Accountname \"Nobody\" wurde nicht gefunden."},
       [this] { EXPECT_TRUE(run.request.subject.empty()); }},
      {"missing mail text", {}, {"/M:none.txt"}, false,
       {"Die angegebene Datei mit dem Emailinhalt \"none.txt\" wurde nicht gefunden."}},
      {"recipient files of blank lines", {{"blank.txt", " \n\t\n\n"}}, {"/C:blank.txt"}, false,
       {"Die angegebene Datei mit den Adressaten (CC:) \"blank.txt\" konnte nicht ausgewertet werden."}},
      {"missing BCC file", {}, {"/B:none.txt"}, false,
       {"Die angegebene Datei mit den Adressaten (BCC:) \"none.txt\" konnte nicht ausgewertet werden."}},
      {"attachment file with a missing entry", {{"b.pdf", "%PDF"}, {"A.txt", "a"}, {"att.txt", "b.pdf\nmissing.pdf\n\n A.txt\nA.txt\n"}},
       {"/D:att.txt"}, false, {},
       [this] { EXPECT_EQ(run.request.attachments, (std::vector<std::string>{"A.txt", "b.pdf"})); }},
      {"missing attachment file", {}, {"/D:none.txt"}, false,
       {"Die angegebene Datei mit den Dateianhängen \"none.txt\" konnte nicht ausgewertet werden."}},
      {"content type in capitals", {}, {"/Y:TEXT/HTML", "/ONEMAILPERRECEIPT"}, false, {},
       [this] {
         // The row returns false because too few items were given, yet the values read so far stay
         // in the request.
         EXPECT_EQ(run.request.contentType, "text/html");
         EXPECT_TRUE(run.request.oneMailPerRecipient);
       }},
      {"unknown content type", {}, {"/Y:html"}, false, {}, [this] { EXPECT_EQ(run.request.contentType, "text/plain"); }},
      {"missing parameter file", {}, {"/A:Office", "/P:none.txt"}, false,
       {"Die angegebene Parameter-Datei \"none.txt\" wurde nicht gefunden."},
       [this] { EXPECT_EQ(run.request.accountIndex, -1); }},
      {"/SILENT covers a missing parameter file", {}, {"/P:none.txt", "/silent"}, false, {},
       [this] { EXPECT_TRUE(run.flags.silent); }},
      {"/SILENT inside a parameter file has no effect", {{"p.txt", "/SILENT\n/A:Nobody\n"}}, {"/P:p.txt"}, false,
       {"Der angegebene Accountname \"Nobody\" wurde nicht gefunden."}},
      {"an unclosed quote in a To line", {{"to.txt", "c@x.test\n\"Mueller <b@x.test>\nd@x.test\n"}},
       {"/A:Office", "/T:to.txt"}, false,
       {"Die angegebene Datei mit den Adressaten (MAILTO:) \"to.txt\" konnte nicht ausgewertet werden.\r\r"
        "Zeile 2 ergibt keine verwendbare Adresse, weil ein Anführungszeichen nicht geschlossen ist: "
        "\"Mueller <b@x.test>\rBitte die Zeile in der Datei berichtigen."},
       [this] { EXPECT_TRUE(run.request.mailTo.empty()); }},
      {"an unclosed parenthesis in a CC line after a blank line",
       {{"cc.txt", "c@x.test\n\n Mueller (Sales <b@x.test>\n"}},
       {"/C:cc.txt"}, false,
       {"Die angegebene Datei mit den Adressaten (CC:) \"cc.txt\" konnte nicht ausgewertet werden.\r\r"
        "Zeile 3 ergibt keine verwendbare Adresse, weil eine Klammer nicht geschlossen ist: "
        "Mueller (Sales <b@x.test>\rBitte die Zeile in der Datei berichtigen."},
       [this] { EXPECT_TRUE(run.request.mailCC.empty()); }},
      {"a BCC line of a name alone in a parameter file",
       {{"bcc.txt", "a@x.test; Mueller <>\n"}, {"p.txt", "/B:bcc.txt\n"}},
       {"/P:p.txt"}, false,
       {"Die angegebene Datei mit den Adressaten (BCC:) \"bcc.txt\" konnte nicht ausgewertet werden.\r\r"
        "Zeile 1 ergibt keine verwendbare Adresse, weil sie keine E-Mail-Adresse enthält: a@x.test; Mueller <>"
        "\rBitte die Zeile in der Datei berichtigen."}},
      {"closed quotes, comments and groups still parse",
       {{"to.txt", "\"Müller, Max\" <m@x.test> (Chef)\nTeam: a@x.test, b@x.test;\n"}},
       {"/T:to.txt"}, false, {},
       [this] { EXPECT_EQ(run.request.mailTo, "\"Müller, Max\" <m@x.test> (Chef);Team: a@x.test, b@x.test;"); }},
      {"a parameter file named with blanks around it, as every other key", {kMail, kTo, {"p.txt", "/A:home\n/S:x\n/M:mail.txt\n/T:to.txt\n"}},
       {" /P:p.txt "}, true, {}, [this] { EXPECT_EQ(run.request.accountIndex, 1); }},
      {"a per-recipient batch run reads its To list as it sends", {kMail, kTo},
       {"/A:Office", "/S:x", "/M:mail.txt", "/T:to.txt", "/ONEMAILPERRECEIPT"}, true, {},
       [this] {
         // In a batch run with one mail per recipient the list is not loaded here; only the file
         // name is handed on.
         EXPECT_TRUE(run.request.mailTo.empty());
         EXPECT_EQ(run.request.mailToFile, "to.txt");
       }},
      {"the window shows the To list of a per-recipient request", {kTo}, {"/T:to.txt", "/ONEMAILPERRECEIPT"},
       true, {},
       [this] {
         // The same request in the window is the opposite case: the user has to see the addresses,
         // so mailTo is filled and mailToFile stays empty.
         EXPECT_FALSE(run.flags.batchMode);
         EXPECT_EQ(run.request.mailTo, "a@example.org;b@example.org;c@example.org");
         EXPECT_TRUE(run.request.mailToFile.empty());
       },
       true},
      {"connections at once out of range", {}, {"/PARALLEL:0"}, false,
       {"Der Parameter /PARALLEL: erwartet eine ganze Zahl von 1 bis 100, nicht \"0\"."}},
      {"connections at once", {}, {"/PARALLEL:3"}, false, {},
       [this] { EXPECT_EQ(run.delivery.mailsInParallel, 3); }},
      {"a parameter file written on Windows", {{"p.txt", "/S:Gr\xFC\xDF" "e\r\n"}}, {"/P:p.txt"}, false, {},
       [this] { EXPECT_EQ(run.request.subject, "Grüße"); }},
  };
  // clang-format on
  for (const ParameterCase& c : cases) Run(c);
}

}  // namespace
