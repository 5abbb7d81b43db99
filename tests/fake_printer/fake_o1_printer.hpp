#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fake_printer/fake_printer.hpp"

// The printer's side of the request protocol on top of FakePrinter: it reads and checks every
// request, answers it as the printer does (login, button pairing, ping, the polled endpoints)
// and lets a test change any answer. Every public member may be called from any thread.
namespace tintwell::fake {

class FakeO1Printer;

// One request as the fake received it.
struct LoggedRequest {
  int connection = 0;
  std::int64_t transactionId = 0;
  std::string url;
  nlohmann::json data;
  std::optional<std::string> sessionToken;
  std::string text;                   // the JSON text as it came
  std::vector<std::string> problems;  // how it differs from a well-formed request
};

// How the fake answers one request.
struct Reply {
  enum class Kind { data, failure, silence, custom };
  enum class TextKey { msg, message, none };

  Kind kind = Kind::data;
  nlohmann::json data = nlohmann::json::object();
  std::int64_t code = 0;
  std::string text;
  TextKey textKey = TextKey::msg;
  bool idInsideData = false;  // "transactionId" only inside "data"
  bool codeAsString = false;  // "code" written as a string
  bool omitData = false;      // no "data" member at all
  std::chrono::milliseconds delay{0};
  std::function<void(FakeO1Printer&, const LoggedRequest&)> custom;

  static Reply withData(nlohmann::json data);
  static Reply failure(std::int64_t code, std::string text, TextKey key = TextKey::msg);
  static Reply silence();
  static Reply handledBy(std::function<void(FakeO1Printer&, const LoggedRequest&)> handler);
  Reply after(std::chrono::milliseconds wait) const;
};

class FakeO1Printer {
 public:
  // What a login gets when it carries no token the fake accepts.
  enum class UnpairedLogin { code406, waitingState, denied };

  FakeO1Printer();
  ~FakeO1Printer();
  FakeO1Printer(const FakeO1Printer&) = delete;
  FakeO1Printer& operator=(const FakeO1Printer&) = delete;

  FakePrinter& transport() { return *raw_; }
  std::uint16_t port() const { return raw_->port(); }
  // "127.0.0.1:<port>", the address a session is given.
  std::string address() const;

  // --- Login and pairing -------------------------------------------------------------------
  // Logins carrying this token get a session token at once.
  void acceptPairingToken(std::string token);
  void setUnpairedLogin(UnpairedLogin reply);
  // A login whose "token" field is present but empty is refused with this code.
  void rejectEmptyTokenField(std::optional<std::int64_t> code);
  // While waiting for the button, the pairing state is answered with code 406 instead of the
  // waiting state.
  void setWaitingAsCode406(bool enabled);
  // The next pairing-state request confirms: a new pairing token and a session token.
  void pressButton();
  // The button is pressed by itself this long after every login that starts a pairing.
  void setAutoPress(std::optional<std::chrono::milliseconds> after);
  // The user key logins must carry.
  void setExpectedUserKey(std::string key);
  // The pairing token issued last; empty before the first press.
  std::string issuedPairingToken() const;

  // --- Any endpoint ------------------------------------------------------------------------
  // This answer for every request to `url` until cleared; `setNextReply` for the next one only.
  void setReply(std::string url, Reply reply);
  void setNextReply(std::string url, Reply reply);
  void clearReply(const std::string& url);
  // The data answered for a polled endpoint.
  void setData(std::string url, nlohmann::json data);
  static nlohmann::json defaultData(std::string_view url);

  // Sends a JSON value in an envelope, and a reply built as `reply` says, to the newest link.
  void send(const nlohmann::json& value);
  void sendReply(const LoggedRequest& request, const Reply& reply);

  // --- What happened -----------------------------------------------------------------------
  std::vector<LoggedRequest> requests() const;
  std::vector<std::string> urls() const;
  std::vector<std::string> problems() const;
  int connectionCount() const { return raw_->connectionCount(); }
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  bool waitForRequests(std::string_view url, std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

  struct State;

 private:
  void handle(FakePrinter& printer, const ReceivedMessage& message);
  Reply scriptedReply(const LoggedRequest& request);
  void deliver(FakePrinter& printer, const LoggedRequest& request, const Reply& reply);

  std::unique_ptr<FakePrinter> printer_;
  // Stays valid while the fake's thread (which runs every handler) winds down.
  FakePrinter* raw_;
  std::unique_ptr<State> state_;
};

}  // namespace tintwell::fake
