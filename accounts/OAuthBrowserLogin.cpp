/*
 * Runs the browser sign-in as two calls on one object. BeginAuthorization opens the loopback port,
 * draws a fresh state and verifier and builds the URL; CompleteAuthorization waits in AwaitCode,
 * which gathers request heads from several connections and hands each finished one to CodeOf. The
 * redirect address and verifier of the first call are sent again when the code is redeemed, so the
 * order of the calls matters. Failures leave as EOAuthError, a cancel as its subclass
 * EOAuthCancelled.
 */
#include "accounts/OAuthBrowserLogin.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/HexText.h"
#include "platform/PrintableText.h"

namespace {

constexpr size_t kMaxRequestBytes = 16 * 1024;

// Bits enter the buffer on the right and leave six at a time from the top. Bits already used are
// shifted on and masked away, so the buffer needs no clearing. The single byte 0xFF gives "_" for
// its first six bits and "w" for the rest.
std::string Base64Url(const unsigned char* bytes, size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  uint32_t buffer = 0;
  int bits = 0;
  for (size_t i = 0; i < size; ++i) {
    buffer = (buffer << 8) | bytes[i];
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      text += kAlphabet[(buffer >> bits) & 0x3F];
    }
  }
  // The two or four bits left over are filled with zeros on the right to make a last character.
  if (bits > 0) text += kAlphabet[(buffer << (6 - bits)) & 0x3F];
  return text;
}

std::string RandomText(size_t bytes) {
  std::string raw(bytes, '\0');
  // Without random bytes the sign-in stops here: a predictable state or verifier would protect
  // nothing.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw EOAuthError("Für die Anmeldung konnten keine Zufallszahlen erzeugt werden.");
  }
  return Base64Url(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

// A "%" without two hex digits after it is kept as it stands: "%41" becomes "A", but "%4" at the
// end stays "%4".
std::string UrlDecode(std::string_view text) {
  std::string decoded;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      decoded += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
               HexDigitValue(text[i + 2]) >= 0) {
      decoded += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// The query of "GET /path?query HTTP/1.1".
std::map<std::string, std::string> QueryOf(const std::string& request) {
  std::map<std::string, std::string> query;
  const size_t lineEnd = request.find("\r\n");
  const std::string line = request.substr(0, lineEnd);
  const size_t mark = line.find('?');
  // The last space is the one before the HTTP version. If the version is missing, the space after
  // GET is found instead, which lies before the question mark, and the query counts as empty.
  const size_t end = line.rfind(' ');
  if (line.compare(0, 4, "GET ") != 0 || mark == std::string::npos || end == std::string::npos || end < mark)
    return query;
  // A view into line, which therefore has to outlive the loop.
  std::string_view rest(line.data() + mark + 1, end - mark - 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const size_t equals = pair.find('=');
    // Names and values are decoded only after the split, so an encoded "&" or "=" stays part of
    // its value. A pair without "=" is dropped, and of a repeated name the last value counts.
    if (equals != std::string_view::npos) query[UrlDecode(pair.substr(0, equals))] = UrlDecode(pair.substr(equals + 1));
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
  }
  return query;
}

// The text goes into the HTML unescaped, so callers pass fixed wording and nothing taken from the
// request.
void Answer(TStreamSocket& client, const char* status, const std::string& text) {
  const std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velquint</title></head><body><p>" + text +
      "</p></body></html>";
  const std::string response = std::string("HTTP/1.1 ") + status +
                               "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\n\r\n" + page;
  client.Send(response.data(), response.size());
}

[[noreturn]] void TimedOut() {
  throw EOAuthError(
      "Die Anmeldung im Browser wurde nicht rechtzeitig abgeschlossen. Bitte erneut \"Anmelden …\" wählen.");
}

// One browser connection being read: its request head so far, and until when it may take
// to send it, so that neither a silent nor a slow connection holds up the real redirect.
struct TBrowserConnection {
  TStreamSocket socket;
  std::chrono::steady_clock::time_point until;
  std::string head;
};

constexpr size_t kMaxConnections = 8;
// Counted from the accept; arriving data does not extend it.
constexpr auto kConnectionTime = std::chrono::seconds(5);

// A head that reaches the size limit counts as complete too, so it is judged as it is and the
// memory per connection stays bounded.
bool HeadComplete(const std::string& head) {
  return head.find("\r\n\r\n") != std::string::npos || head.size() >= kMaxRequestBytes;
}

}  // namespace

// The hash covers the verifier's text, not the random bytes behind it, because the text is what
// the provider receives later. The 32 bytes of the digest give 43 characters.
std::string PkceChallenge(const std::string& verifier) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(verifier.data(), verifier.size(), digest, &size, EVP_sha256(), nullptr);
  return Base64Url(digest, size);
}

// The settings are copied into grants_ first and moved into settings_ afterwards. This relies on
// grants_ being declared before settings_ in the class; the other way round it would receive
// moved-from settings.
TOAuthBrowserLogin::TOAuthBrowserLogin(TOAuthSettings settings, int32_t timeoutMs)
    : grants_(settings, timeoutMs), settings_(std::move(settings)) {}

TOAuthBrowserLogin::~TOAuthBrowserLogin() = default;

// Only wakes the listener; the waiting thread sees the wake-up in AwaitCode and throws there
// itself.
void TOAuthBrowserLogin::Cancel() { listener_.Wake(); }

std::string TOAuthBrowserLogin::BeginAuthorization() {
  if (grants_.Endpoints().authorizeUrl.empty()) {
    throw EOAuthError(
        "Für die Anmeldung im Browser fehlt die Adresse des Autorisierungs-Endpunkts (OAuthAuthorizeURL).");
  }
  if (listener_.Open(2 * kMaxConnections) != 0) {
    throw EOAuthError("Für die Rückmeldung des Browsers konnte kein Port auf 127.0.0.1 geöffnet werden.");
  }
  // The port is known only once the listener is open.
  redirectUri_ = "http://127.0.0.1:" + std::to_string(listener_.Port()) + "/";
  // New values for each attempt, so a late redirect of an earlier one fails the state check in
  // CodeOf.
  state_ = RandomText(24);
  verifier_ = RandomText(48);  // 64 characters, within 43..128
  const std::string& base = grants_.Endpoints().authorizeUrl;
  // An endpoint that already has a query is continued with "&". State and challenge are base64url
  // text and need no encoding.
  return base + (base.find('?') == std::string::npos ? "?" : "&") +
         "response_type=code&client_id=" + UrlEncode(settings_.clientId) + "&redirect_uri=" + UrlEncode(redirectUri_) +
         "&scope=" + UrlEncode(grants_.Endpoints().scope) + "&state=" + state_ +
         "&code_challenge=" + PkceChallenge(verifier_) + "&code_challenge_method=S256";
}

// A request with our state and a code ends the wait; so does the provider's refusal with
// our state. Anything else (a stray request, a forged or stale state, no code) gets its
// error page and the wait goes on.
std::optional<std::string> TOAuthBrowserLogin::CodeOf(TStreamSocket& client, const std::string& request) const {
  const auto query = QueryOf(request);
  auto value = [&](const char* name) {
    auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
  };
  if (!query.count("state")) {
    Answer(client, "404 Not Found", "Hier wartet Velquint auf die Rückmeldung der Anmeldung.");
    return std::nullopt;  // the browser asking for an icon or the like
  }
  // Checked before error and code, so a request that does not know the state can end the wait
  // neither way.
  if (value("state") != state_) {
    Answer(client, "400 Bad Request",
           "Diese Rückmeldung gehört nicht zu der laufenden Anmeldung (der Parameter state weicht ab) und wurde "
           "verworfen.");
    return std::nullopt;
  }
  if (!value("error").empty()) {
    Answer(client, "200 OK", "Die Anmeldung wurde nicht erteilt. Dieses Fenster kann geschlossen werden.");
    throw EOAuthError("Der Anbieter hat die Anmeldung nicht erteilt (" +
                      EscapeControls(value("error").substr(0, 100), TLineBreaks::Escape) + ").");
  }
  if (value("code").empty()) {
    Answer(client, "400 Bad Request", "Die Rückmeldung enthält keinen Code.");
    return std::nullopt;
  }
  // Sent before the code is redeemed; if the exchange fails later, only the caller learns of it.
  Answer(client, "200 OK", "Die Anmeldung ist abgeschlossen. Dieses Fenster kann geschlossen werden.");
  return value("code");
}

std::string TOAuthBrowserLogin::AwaitCode(std::chrono::steady_clock::time_point deadline) {
  std::vector<TBrowserConnection> open;  // oldest first; each closes with its entry
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) TimedOut();
    // Expired entries go before the socket list is built, because the pointers in that list and
    // the indexes of events.readable refer to open as it stands during the wait.
    std::erase_if(open, [&](const TBrowserConnection& connection) { return connection.until <= now; });
    std::vector<const TStreamSocket*> sockets;
    // The wait ends at the earliest limit, be it the deadline or one connection's own time.
    auto wakeUp = deadline;
    for (const TBrowserConnection& connection : open) {
      sockets.push_back(&connection.socket);
      wakeUp = std::min(wakeUp, connection.until);
    }
    const TListenerEvents events = listener_.Wait(sockets, wakeUp);
    if (events.woken) throw EOAuthCancelled();

    // Newest last: indexes of the connections waited on stay valid while erasing from the back.
    for (size_t i = open.size(); i-- > 0;) {
      if (!events.readable[i]) continue;
      TBrowserConnection& connection = open[i];
      char buffer[2048];
      const TSocketTransfer got = connection.socket.Receive(buffer, sizeof buffer);
      // An error or a connection closed by the other side drops the entry without an answer.
      const bool received = got.error == 0 && got.bytes > 0;
      if (received) connection.head.append(buffer, got.bytes);
      if (received && !HeadComplete(connection.head)) continue;
      // Moved out before the erase, so that CodeOf can still answer on the socket.
      TBrowserConnection finished = std::move(connection);
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
      if (!received) continue;
      if (std::optional<std::string> code = CodeOf(finished.socket, finished.head)) return *code;
    }

    // New connections are taken in after the reading: they have no entry in events.readable, and
    // making room for one shifts the indexes.
    if (events.incoming) {
      TStreamSocket client;
      if (listener_.Accept(client) != 0) continue;
      // Full: the oldest gives way, so that a crowd of idle connections cannot shut out the browser.
      if (open.size() == kMaxConnections) open.erase(open.begin());
      open.push_back({std::move(client), std::chrono::steady_clock::now() + kConnectionTime, {}});
    }
  }
}

TOAuthTokens TOAuthBrowserLogin::CompleteAuthorization(std::chrono::steady_clock::time_point deadline) {
  if (!listener_.IsOpen()) throw EOAuthError("Die Anmeldung im Browser wurde nicht begonnen.");
  // The deadline and Cancel() cover only this wait; the token request below runs under the timeout
  // given to the constructor.
  const std::string code = AwaitCode(deadline);
  listener_.Close();
  return grants_.RedeemCode(code, verifier_, redirectUri_);
}
