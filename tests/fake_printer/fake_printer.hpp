#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fake_printer/fake_envelope.hpp"

// A stand-in for the printer on 127.0.0.1: a TLS WebSocket server on Boost.Beast, running on
// its own thread with its own io_context. It records what the client sends and lets a test
// script the replies. Every public member may be called from any thread.
namespace tintwell::fake {

// How the fake answers the upgrade request.
enum class UpgradeReply {
  accept,           // Beast's own 101 reply; the link then runs on Beast
  forbidden,        // "HTTP/1.1 403 Forbidden"
  noStatus,         // the blank line alone
  endlessHeader,    // 16,385 bytes of a 101 reply without its blank line
  limitThenAccept,  // exactly 16,384 bytes of a 101 reply, a pause, then the blank line
  silent,           // nothing at all
  acceptWithFrame,  // a 101 reply and `firstFrame` in the same write
  wrongAcceptKey,   // a 101 reply whose Sec-WebSocket-Accept belongs to another key
};

struct ConnectionRecord {
  int number = 0;  // 1 for the first connection
  bool tlsCompleted = false;
  // Bytes received after the TLS handshake up to the end of the upgrade request.
  std::size_t requestBytes = 0;
  std::string upgradeRequest;                // the request up to and including its blank line
  std::vector<std::string> upgradeProblems;  // what differs from the expected eight lines
  bool upgraded = false;                     // a 101 reply went out
  bool ended = false;
  std::vector<std::vector<std::uint8_t>> pongs;  // payloads of the pongs received
};

struct ReceivedMessage {
  int connection = 0;
  bool binary = false;
  std::vector<std::uint8_t> bytes;
  std::optional<FakeEnvelope> envelope;
  std::string problem;                 // empty when the message is one valid JSON envelope
  std::optional<nlohmann::json> json;  // the envelope's payload, parsed
};

class FakePrinter;
// Called on the fake's thread for every data message received, after it is recorded.
using MessageHandler = std::function<void(FakePrinter&, const ReceivedMessage&)>;

class FakePrinter {
 public:
  FakePrinter();
  ~FakePrinter();
  FakePrinter(const FakePrinter&) = delete;
  FakePrinter& operator=(const FakePrinter&) = delete;

  std::uint16_t port() const;
  // "wss://127.0.0.1:<port>/websocket?id=<uuid>&function=instruction", as the client names it.
  std::string url() const;

  // Key hashes (SHA-256 of the SubjectPublicKeyInfo, lower-case hex) of the certificate now in
  // use and of the two the fake can present.
  std::string keyHash() const;
  static std::string primaryKeyHash();
  static std::string alternateKeyHash();

  // Behaviour for connections accepted from now on.
  void setUpgradeReply(UpgradeReply reply);
  void setFirstFrame(std::vector<std::uint8_t> frame);  // for UpgradeReply::acceptWithFrame
  void useAlternateCertificate(bool alternate);
  void setStallTls(bool stall);  // accept TCP, never start TLS
  void setMessageHandler(MessageHandler handler);

  // Sending to the newest connection, in call order, at any moment.
  void sendBinary(std::vector<std::uint8_t> payload);
  void sendText(std::string text);
  // One JSON payload in a checksummed type-4 envelope, in one binary message.
  void sendEnvelope(const nlohmann::json& value);
  // Bytes straight onto the TLS stream, bypassing Beast; with `chunkSize` > 0 in writes of
  // that many bytes (each its own TLS record, so the client receives them one by one).
  void sendRaw(std::vector<std::uint8_t> bytes, std::size_t chunkSize = 0);
  // Ends the TCP connection without a close frame or TLS goodbye.
  void dropConnection();

  // What happened so far.
  int connectionCount() const;
  std::vector<ConnectionRecord> connections() const;
  ConnectionRecord connection(int number) const;  // empty record when there is none
  std::vector<ReceivedMessage> messages() const;

  // Waits until `condition` holds (checked at every change and every few milliseconds).
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool waitForConnectionEnded(int number,
                              std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  bool waitForMessages(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Server frames built by hand, for what Beast will not send. Unmasked unless asked.
std::vector<std::uint8_t> serverFrame(std::uint8_t opcode, std::span<const std::uint8_t> payload,
                                      bool fin = true, bool masked = false);
std::vector<std::uint8_t> serverFrame(std::uint8_t opcode, std::string_view payload,
                                      bool fin = true, bool masked = false);
// A frame header declaring `length` bytes in the 64-bit form, without any payload.
std::vector<std::uint8_t> frameHeaderDeclaring(std::uint8_t opcode, std::uint64_t length);

}  // namespace tintwell::fake
