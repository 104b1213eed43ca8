// The Windows OS layer against the real system (Windows or Wine): UTF-8 paths with umlauts,
// replacing a file, file identity, code pages, the command line, child programs, sockets, the
// Credential Manager and the content types of the registry. Prints
// "N passed, N failed" and ends with 1 when a check failed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/CharsetConverter.h"
#include "platform/ChildProcess.h"
#include "platform/CommandLine.h"
#include "platform/FileHandle.h"
#include "platform/FileReplace.h"
#include "platform/FileUtils.h"
#include "platform/HostName.h"
#include "platform/LocalTime.h"
#include "platform/LoopbackListener.h"
#include "platform/SocketAddress.h"
#include "platform/StreamSocket.h"
#include "platform/SystemContentTypes.h"
#include "platform/SystemKeyring.h"
#include "platform/SystemPaths.h"
#include "platform/TempFile.h"
#include "platform/win32/WideText.h"

namespace {

// Changed by Check alone and printed by main. They are plain ints because the helper threads in
// Sockets make no checks of their own; a check inside such a thread would need them guarded.
int passed = 0;
int failed = 0;

// A failed check is printed and counted but does not stop the run, so a function that cannot go on
// after a failure has to return by itself, as Sockets does.
void Check(bool ok, const std::string& what) {
  ++(ok ? passed : failed);
  if (!ok) std::printf("FAILED: %s\n", what.c_str());
}

void CheckEqual(const std::string& actual, const std::string& expected, const std::string& what) {
  Check(actual == expected, what + ": got \"" + actual + "\", expected \"" + expected + "\"");
}

// A file that cannot be opened gives a marker text instead of an error, so the CheckEqual around
// the call fails and shows the reason in its message.
std::string ReadWhole(const std::string& path) {
  TFileHandle file;
  if (file.OpenForReading(path) != 0) return "<cannot open>";
  std::string text;
  char buffer[256];
  for (TFileTransfer got; (got = file.Read(buffer, sizeof buffer)).bytes > 0;) text.append(buffer, got.bytes);
  return text;
}

// The write is a check too: each call adds one to the totals, and a short write counts as failed.
void WriteWhole(const std::string& path, const std::string& text) {
  TFileHandle file;
  Check(file.Create(path, 0600) == 0 && file.Write(text.data(), text.size()).bytes == text.size(), "write " + path);
}

// Gives a name only; the folder itself is made by FilesWithUmlauts. The temporary file serves to
// get an unused name and is removed at once, then the suffix adds umlauts and a blank, so each
// path built on it tests both.
std::string TestFolder() {
  const std::string temp = MakeTempFileName();
  RemoveTempFile(temp);
  return temp + "-Grüße Übergröße";
}

// The steps build on each other in one folder: the old INI file is made, replaced, compared with
// the log, and at the end everything is removed again. A file added here must also be removed
// before the last check.
void FilesWithUmlauts(const std::string& folder) {
  // The folder itself does not exist yet, so this one call has to make both levels.
  MakeDirectories(folder + "\\Unterordner äöü");
  Check(IsDirectory(folder + "\\Unterordner äöü"), "nested folder with umlauts is made");
  const std::string ini = folder + "\\Velquint.ini";
  WriteWhole(ini, "[Konto]\r\nalt\r\n");
  Check(FileExists(ini) && !FileExists(folder), "FileExists: the file, not the folder");
  // "[Konto]" is 7 bytes, "alt" is 3 and the two CR LF pairs are 4, together 14: the file is
  // written in binary, without any change to the line ends.
  Check(FileSizeOf(ini) == 14, "FileSizeOf");
  CheckEqual(ParentDirectory(ini), folder, "ParentDirectory");
  CheckEqual(ParentDirectory("C:\\Velquint.ini"), "C:\\", "ParentDirectory of a file in the root");

  std::string temp;
  Check(WriteFlushedFileBeside(ini, "[Konto]\r\nneu\r\n", 0600, temp) == 0, "write the new file beside");
  // The 7 are the dot and six characters. As the name starts with the whole target path, the file
  // lies in the same folder, so the rename stays on one volume.
  Check(temp.size() == ini.size() + 7 && temp.compare(0, ini.size() + 1, ini + ".") == 0, "temp name: target.XXXXXX");
  Check(RenameFileOver(temp, ini) == 0, "rename over the existing file");
  CheckEqual(ReadWhole(ini), "[Konto]\r\nneu\r\n", "replaced content");
  Check(!FileExists(temp), "no temporary file left");
  Check(MayCreateFilesIn(folder), "MayCreateFilesIn the own folder");
  Check(!MayCreateFilesIn(folder + "\\fehlt"), "MayCreateFilesIn a missing folder");

  const std::string log = folder + "\\Logfile.log";
  WriteWhole(log, "x");
  // The second spelling differs in three ways: a forward slash, a detour through the subfolder and
  // back by "..", and capital letters. Comparing the path texts would therefore not be enough.
  Check(IsSameFile(ini, folder + "/Unterordner äöü/../VELQUINT.INI"), "IsSameFile: one file by two spellings");
  Check(!IsSameFile(ini, log), "IsSameFile: two files on one drive differ");

  TFileHandle handle;
  Check(handle.OpenForReading(folder + "\\fehlt.txt") == ENOENT, "a missing file gives ENOENT");
  Check(handle.OpenForReading(folder) == EISDIR, "a folder gives EISDIR");
  // NUL names the null device on Windows, not a file in the current folder, so the kind has to
  // come out as a device.
  Check(handle.OpenRegular("NUL").kind == TFileKind::Device, "OpenRegular does not open a device");

  RemoveFile(ini);
  RemoveFile(log);
  ::RemoveDirectoryW(Widen(folder + "\\Unterordner äöü").c_str());
  // RemoveDirectoryW fails on a folder that is not empty, so a temporary file left behind by the
  // replacing would show up here.
  Check(::RemoveDirectoryW(Widen(folder).c_str()) != 0, "nothing else is left in the folder");
}

// Runs the input through a fresh converter in one go. When the conversion stops early, the result
// holds what was converted up to there, and stop, if given, receives the reason; a missing
// converter gives a marker text that matches no expected value.
std::string Convert(const char* to, const char* from, std::string input, TConversionStop* stop = nullptr) {
  std::optional<TCharsetConverter> converter = TCharsetConverter::Open(to, from);
  if (!converter) return "<no converter>";
  std::string_view rest = input;
  std::string out;
  TConversionStop result = converter->Convert(rest, out);
  if (stop != nullptr) *stop = result;
  converter->Finish(out);
  return out;
}

void CodePages() {
  // The expected literal is split after \xDF because a hex escape takes in every hex digit that
  // follows: the "e" written directly behind it would become part of the escape.
  CheckEqual(Convert("WINDOWS-1252", "UTF-8", "Grüße €"),
             "Gr\xFC\xDF"
             "e \x80",
             "UTF-8 to windows-1252");
  CheckEqual(Convert("UTF-8", "CP1252",
                     "Gr\xFC\xDF"
                     "e \x80"),
             "Grüße €", "windows-1252 to UTF-8");
  CheckEqual(Convert("UTF-8", "KOI8-R", "\xF0\xD2"), "Пр", "KOI8-R to UTF-8");
  // The length is given because the expected text holds zero bytes: "a" is 61 00 and "ä" is E4 00,
  // and a string made from the bare literal would end after the first byte.
  CheckEqual(Convert("UTF-16LE", "UTF-8", "aä"), std::string("a\0\xE4\0", 4), "UTF-8 to UTF-16LE");
  CheckEqual(Convert("CP932", "UTF-8", "日本"), "\x93\xFA\x96\x7B", "UTF-8 to Shift_JIS");
  CheckEqual(Convert("UTF-8", "CP932", "\x93\xFA\x96\x7B"), "日本", "Shift_JIS to UTF-8");

  TConversionStop stop = TConversionStop::Done;
  // The "a" before the euro sign is kept and the "b" behind it is not reached, so a caller can
  // tell how far the conversion came.
  CheckEqual(Convert("ISO-8859-1", "UTF-8", "a€b", &stop), "a", "stops before the euro sign in ISO-8859-1");
  Check(stop == TConversionStop::Unconvertible, "the euro sign is unconvertible in ISO-8859-1");
  // 0x93 begins a two-byte character, as in the Shift_JIS text above. Alone at the end it is
  // reported as Incomplete rather than Unconvertible, since more input could still complete it.
  CheckEqual(Convert("UTF-8", "CP932", "a\x93", &stop), "a", "Shift_JIS cut inside a character");
  Check(stop == TConversionStop::Incomplete, "a lead byte at the end is incomplete");
  Check(!TCharsetConverter::Open("x-unknown", "UTF-8") && !TCharsetConverter::Open("UTF-8//IGNORE", "UTF-8") &&
            !TCharsetConverter::Open("", "UTF-8"),
        "unknown and optioned names open nothing");
}

// The child side: the parameters as this process split its own command line.
int EchoParameters() {
  ::_setmode(::_fileno(stdout), _O_BINARY);  // "\n", not "\r\n"
  // The brackets make the borders visible: a parameter with blanks that was split wrongly would
  // come out as several lines, not as one.
  for (const std::string& parameter : ProgramParameters(0, nullptr)) std::printf("[%s]\n", parameter.c_str());
  return 0;
}

// Starts the program, gathers its output for at most 60 seconds and returns it. When the start
// fails, end keeps whatever the caller had in it, so only a marker text tells of the failure.
std::string RunAndCollect(const std::vector<std::string>& argv, TChildExit& end) {
  TChildProcess child;
  std::string output;
  if (child.Start(argv) != TChildStart::Started) return "<not started>";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The body is empty because Wait itself appends to output. The loop goes on until the child has
  // ended or the deadline has passed.
  for (TChildWait wait; !(wait = child.Wait(deadline, output)).ended && !wait.timedOut;) {
  }
  // Comes after both ways out of the loop: it fetches the exit of a child that ended and ends one
  // that outlived the deadline.
  end = child.EndAndReap();
  // Output written just before the end may still be waiting in the pipe, so it is drained after
  // the child is gone.
  while (child.ReadAvailable(output)) {
  }
  return output;
}

void ChildPrograms() {
  // The test program is its own child: main looks for the two switches before it runs any test.
  const std::string self = ProgramFilePath();
  TChildExit end;
  const std::string output =
      RunAndCollect({self, "--echo-parameters", "/S:Grüße mit Blanks", "/A:Konto", "C:\\Ordner mit Blank\\x.txt"}, end);
  CheckEqual(output, "[--echo-parameters]\n[/S:Grüße mit Blanks]\n[/A:Konto]\n[C:\\Ordner mit Blank\\x.txt]\n",
             "parameters through CreateProcessW and GetCommandLineW");
  Check(end.code == 0 && end.signal == 0, "the child ended with 0");

  RunAndCollect({"velquint-kein-solches-programm"}, end);
  // Had the start itself been refused, end would still hold the 0 of the child before. So the 127
  // shows that a missing program is reported as an exit code, not as a failed start.
  Check(end.code == 127, "a program that is not there ends with 127");

  TChildProcess sleeper;
  Check(sleeper.Start({self, "--sleep"}) == TChildStart::Started, "start the sleeper");
  std::string ignored;
  // The child sleeps for two minutes, far beyond these 300 ms, so the wait can only end by its
  // deadline.
  const TChildWait wait = sleeper.Wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(300), ignored);
  Check(wait.timedOut && !wait.ended, "the deadline passes while the program runs");
  const TChildExit killed = sleeper.EndAndReap();
  Check(killed.signal != 0, "a program still running is killed");
}

void Clock() {
  const std::optional<TLocalTime> now = LocalTimeAt(1734167107);  // 2024-12-14 09:05:07 UTC
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 11 mean December 2024. Day and hour are
  // left out because they depend on the machine's time zone; in the middle of the month, no zone
  // moves the date into another one.
  Check(now.has_value() && now->fields.tm_year == 124 && now->fields.tm_mon == 11, "LocalTimeAt");
  std::tm time{};
  time.tm_year = 124;
  time.tm_mon = 11;
  time.tm_mday = 14;
  time.tm_hour = 9;
  time.tm_min = 5;
  time.tm_sec = 7;
  // The fields are set by hand, not taken from LocalTimeAt, so the expected text holds in every
  // time zone.
  CheckEqual(RegionalDateText(time, TDateParts::ShortDateLongTime, TDateRegion::Neutral), "12/14/24 09:05:07",
             "neutral date and time");
  // The user's own format differs from machine to machine, so only an empty text counts as wrong.
  Check(!RegionalDateText(time, TDateParts::ShortDate, TDateRegion::User).empty(), "user's short date");
  Check(!LocalHostName().empty(), "LocalHostName");
}

// Both separators and a drive's colon end a folder part on Windows.
void FileNames() {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Users\\Grüße\\Velquint.ini", "Velquint.ini"},
      {"C:/Mail/Velquint.ini", "Velquint.ini"},
      {"C:\\Mail/sub\\Logfile.log", "Logfile.log"},
      {"\\\\server\\share\\Velquint.ini", "Velquint.ini"},
      {"C:Velquint.ini", "Velquint.ini"},
      {"Velquint.ini", "Velquint.ini"},
      {"C:\\Mail\\", ""},
      {"", ""},
  };
  for (const auto& [path, name] : cases) CheckEqual(FileNameOf(path), name, "FileNameOf " + path);
}

// A connection to the listener, accepted: client and server ends, or none open on failure.
bool ConnectToListener(TLoopbackListener& listener, TStreamSocket& client, TStreamSocket& server) {
  // One thread can play both sides because the system completes the connect while it still waits
  // in the listener's queue; Accept comes afterwards. EINPROGRESS is the normal answer of a
  // connect under way, not a failure.
  if (client.Open(TSocketFamily::IPv4) != 0) return false;
  const int started = client.StartConnect(TSocketAddress::Loopback(listener.Port()));
  if (started != 0 && (started != EINPROGRESS || client.AwaitConnect(30000) != 0)) return false;
  const TListenerEvents events = listener.Wait({}, std::chrono::steady_clock::now() + std::chrono::seconds(30));
  return events.incoming && listener.Accept(server) == 0;
}

// One connection serves the whole sequence, so the order counts: what is sent must be read before
// the time-out check, and the shutdown ends the use of the server side.
void Sockets() {
  TLoopbackListener listener;
  Check(listener.Open(4) == 0 && listener.Port() != 0, "the listener gets a free port on 127.0.0.1");
  TStreamSocket client, server;
  // Nothing below works without a connection, so this failure ends the function and the remaining
  // checks are not counted at all.
  if (!ConnectToListener(listener, client, server)) return Check(false, "connect to the listener and accept");
  CheckEqual(client.PeerAddress().value_or(TSocketAddress{}).IP(), "127.0.0.1", "the peer's address");

  Check(client.Send("EHLO\r\n", 6).bytes == 6, "send");
  // The answer's readable entries follow the order of the connections passed in, so the one server
  // is entry 0.
  Check(listener.Wait({&server}, std::chrono::steady_clock::now() + std::chrono::seconds(30)).readable.at(0),
        "the listener's wait sees the connection readable");
  char buffer[16] = {};
  const TSocketTransfer got = server.Receive(buffer, sizeof buffer);
  CheckEqual(std::string(buffer, got.bytes), "EHLO\r\n", "receive what was sent");

  // The six bytes were read above and no more were sent, so this receive finds nothing and has to
  // run into its time-out.
  Check(server.SetTimeouts(200) == 0 && server.Receive(buffer, sizeof buffer).error == EAGAIN,
        "an expired receive time-out gives EAGAIN");
  Check(!server.WaitReadable(0).ready, "nothing to read");

  // The thread is joined before the first wait, so the wake-up comes while nobody waits and must
  // be kept. The second round shows that a wait does not use it up.
  std::thread waker([&listener] { listener.Wake(); });
  waker.join();
  for (int i = 0; i < 2; ++i)
    Check(listener.Wait({}, std::chrono::steady_clock::now() + std::chrono::seconds(30)).woken,
          "a wake-up ends the current and every later wait");

  // A receive blocked in another thread ends when this one shuts the socket down.
  Check(server.SetTimeouts(0) == 0, "no time-out");
  // 99 is no result this receive could give after a shutdown, so a 0 afterwards must have been
  // written by the thread.
  TSocketTransfer blocked{.bytes = 99};
  std::thread reader([&] { blocked = server.Receive(buffer, sizeof buffer); });
  ::Sleep(300);
  // The 300 ms before this give the reader time to block in Receive; otherwise the shutdown could
  // come first and the check would not test a blocked call.
  server.Shutdown();
  // The join has to come before blocked is read, since the other thread writes it.
  reader.join();
  Check(blocked.bytes == 0, "a shutdown ends a blocked receive");

  client.Close();
  TStreamSocket refused;
  // The port is asked for while the listener is open; closing it then leaves a port on which
  // nobody listens.
  const TSocketAddress nobody = TSocketAddress::Loopback(listener.Port());
  listener.Close();
  // The refusal may come at once or only while waiting, so both ways lead into result. A socket
  // that could not be opened gives -1, which is not mistaken for ECONNREFUSED.
  const int started = refused.Open(TSocketFamily::IPv4) == 0 ? refused.StartConnect(nobody) : -1;
  const int result = started == EINPROGRESS ? refused.AwaitConnect(30000) : started;
  Check(result == ECONNREFUSED, "a closed port refuses the connect: " + std::to_string(result));

  const TNameLookup lookup = LookUpHost("localhost", 25, TSocketFamily::IPv4);
  Check(lookup.outcome == TLookupOutcome::Found && !lookup.addresses.empty() && lookup.addresses[0].Port() == 25,
        "look up localhost");
  // The ending .invalid is reserved and has no addresses in the public DNS.
  Check(LookUpHost("name.invalid", 25, std::nullopt).outcome != TLookupOutcome::Found, "a name without address");
  Check(!TSocketAddress::FromLiteral(TSocketFamily::IPv4, "256.1.1.1", 25), "not a literal address");
  CheckEqual(TSocketAddress::FromLiteral(TSocketFamily::IPv6, "2001:db8::1", 25)->IP(), "2001:db8::1", "IPv6 literal");
}

void Keyring() {
  // The process number in the account name keeps two runs on one machine from touching each
  // other's entry.
  const TKeyringKey key{"Konto Jörg " + std::to_string(::GetCurrentProcessId()), "refresh-token"};
  // Umlauts, a control character and 300 more bytes show that the secret comes back byte for byte,
  // not shortened or changed as text.
  const std::string secret = "geheim äöü \x01 " + std::string(300, 'x');
  Check(AskSystemKeyring() == TKeyringState::Ready, "the Credential Manager is ready");
  Check(StoreKeyringSecret(key, "Velquint", secret) == TKeyringCall::Done, "store a secret");
  // The added "2" tells the two values apart: reading it back proves that the second store
  // replaced the first.
  Check(StoreKeyringSecret(key, "Velquint", secret + "2") == TKeyringCall::Done, "replace it");
  const TKeyringRead read = ReadKeyringSecret(key);
  Check(read.call == TKeyringCall::Done && read.secret == secret + "2", "read the secret back");
  Check(!ReadKeyringSecret({key.account, "other"}).secret, "another name of the account has none");
  Check(DeleteKeyringSecret(key) == TKeyringCall::Done, "delete it");
  // A missing entry is not an error: the call is Done and only the secret is absent. Callers
  // therefore have to look at both.
  const TKeyringRead gone = ReadKeyringSecret(key);
  Check(gone.call == TKeyringCall::Done && !gone.secret, "none after the delete");
  Check(DeleteKeyringSecret(key) == TKeyringCall::Done, "deleting what is not there");
}

}  // namespace

// Compares exactly, capitals included, so "Image/X-VqTest" is found only when the reader leaves
// the registry's spelling as it is.
bool HasPair(const TSystemContentTypes& pairs, const std::string& extension, const std::string& type) {
  for (const auto& pair : pairs) {
    if (pair.first == extension && pair.second == type) return true;
  }
  return false;
}

// Written into HKEY_CLASSES_ROOT itself: Windows shows the user's classes there merged with the
// machine's, Wine 8 does not, so a key under the user's classes would go unseen there.
void RegistryContentTypes() {
  // The registry links types and extensions in two places, and both are tested: a key named after
  // the extension with its type as a value, and a key named after the type with its extension as a
  // value.
  const wchar_t* extensionKey = L".vqtest";
  const wchar_t* typeKey = L"MIME\\Database\\Content Type\\application/x-vqzwei";
  const std::wstring type = L"Image/X-VqTest";
  const std::wstring extension = L"vqzwei";
  Check(RegSetKeyValueW(HKEY_CLASSES_ROOT, extensionKey, L"Content Type", REG_SZ, type.c_str(),
                        static_cast<DWORD>((type.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS,
        "write the content type of .vqtest");
  // The size is in bytes and includes the ending zero, as REG_SZ wants it: "vqzwei" gives (6 + 1)
  // * 2 = 14.
  Check(RegSetKeyValueW(HKEY_CLASSES_ROOT, typeKey, L"Extension", REG_SZ, extension.c_str(),
                        static_cast<DWORD>((extension.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS,
        "write the extension of application/x-vqzwei");
  const TSystemContentTypes pairs = ReadSystemContentTypes(SystemContentTypeSource());
  Check(HasPair(pairs, ".vqtest", "Image/X-VqTest"), "the registry's \".vqtest\" key, as written");
  Check(HasPair(pairs, "vqzwei", "application/x-vqzwei"), "the extension of a MIME database key");
  Check(ReadSystemContentTypes("").empty(), "no source, no pairs");
  Check(RegDeleteTreeW(HKEY_CLASSES_ROOT, extensionKey) == ERROR_SUCCESS, "delete .vqtest");
  Check(RegDeleteTreeW(HKEY_CLASSES_ROOT, typeKey) == ERROR_SUCCESS, "delete application/x-vqzwei");
  // pairs was read before the delete and still holds the entry, so the registry has to be read
  // again.
  Check(!HasPair(ReadSystemContentTypes(SystemContentTypeSource()), ".vqtest", "Image/X-VqTest"),
        "gone after the delete");
}

int main() {
  const std::vector<std::string> parameters = ProgramParameters(0, nullptr);
  // The child switches come before any test. Without this order a child would run the whole test
  // itself and start further children.
  if (!parameters.empty() && parameters[0] == "--echo-parameters") return EchoParameters();
  if (!parameters.empty() && parameters[0] == "--sleep") {
    ::Sleep(120'000);
    return 0;
  }
  const std::string folder = TestFolder();
  FilesWithUmlauts(folder);
  FileNames();
  CodePages();
  ChildPrograms();
  Clock();
  Sockets();
  Keyring();
  RegistryContentTypes();
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
