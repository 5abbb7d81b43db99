/*
 * Answers a client's JSON requests over the fake transport and keeps a log of them. Each message
 * goes through handle(): readRequest() parses it and lists its deviations, scriptedReply() picks
 * the answer from the test's scripts or the built-in login, pairing and polling rules, and
 * deliver() sends it, at once or later on the Delayed thread. Tests and both threads meet in
 * State, whose mutex guards the settings, tokens and log. Once a session token has been issued,
 * requests other than logins must carry the latest one, or the log shows a problem.
 */
#include "fake_printer/fake_o1_printer.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_printer/fake_envelope.hpp"
#include "fake_printer/printer_paths.hpp"

namespace tintwell::fake {
namespace {

using ordered_json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view defaultUserKey = "VGludGFMaW5rR3Vlc3Qx";

// A string member, or the empty text for anything else.
template <typename Json>
std::string stringAt(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
  return object[key].template get<std::string>();
}

// Object keys in byte order at every depth, as the client must write them.
bool keysSorted(const ordered_json& value) {
  if (value.is_object()) {
    const std::string* previous = nullptr;
    for (auto it = value.begin(); it != value.end(); ++it) {
      // Keys must rise strictly, so equal neighbours fail as well. Characters compare as unsigned
      // bytes: "B" (0x42) comes before "a" (0x61).
      if (previous != nullptr && !(*previous < it.key())) return false;
      previous = &it.key();
      if (!keysSorted(it.value())) return false;
    }
  } else if (value.is_array()) {
    for (const auto& element : value) {
      if (!keysSorted(element)) return false;
    }
  }
  return true;
}

// Reads a request and lists everything about it that a well-behaved client would not send.
LoggedRequest readRequest(const ReceivedMessage& message) {
  LoggedRequest request;
  request.connection = message.connection;
  if (!message.problem.empty()) request.problems.push_back(message.problem);
  // Without a readable envelope the request keeps an empty url and transaction id 0, and it still
  // goes through the answer rules and into the log.
  if (!message.envelope) return request;
  const auto& payload = message.envelope->payload;
  request.text.assign(payload.begin(), payload.end());
  // The false argument turns exceptions off, so broken text comes back as a discarded value. The
  // ordered type keeps members as they arrived, which the order checks and the comparison with
  // dump() need.
  const ordered_json parsed = ordered_json::parse(request.text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    request.problems.push_back("not a JSON object");
    return request;
  }
  // Writing the value again gives its compact form, so a stray space or a number such as 1.50
  // makes the two texts differ.
  if (parsed.dump() != request.text) request.problems.push_back("not compact JSON");

  std::vector<std::string> keys;
  for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> expected = {"type", "method",    "url",          "params",
                                             "data", "timestamp", "transactionId"};
  std::vector<std::string> withToken = expected;
  withToken.push_back("sessionToken");
  if (keys != expected && keys != withToken) request.problems.push_back("member order");

  if (stringAt(parsed, "type") != "request") request.problems.push_back("type");
  if (stringAt(parsed, "method") != "GET") request.problems.push_back("method");
  if (!parsed.contains("params") || parsed["params"] != ordered_json::object()) {
    request.problems.push_back("params");
  }
  if (parsed.contains("url") && parsed["url"].is_string()) {
    request.url = parsed["url"].get<std::string>();
  } else {
    request.problems.push_back("url");
  }
  if (parsed.contains("data")) {
    if (!keysSorted(parsed["data"])) request.problems.push_back("data keys not sorted");
    // Parsing again gives the plain json type, which sorts its keys, so the order has to be judged
    // on the ordered value first.
    request.data = nlohmann::json::parse(parsed["data"].dump());
  } else {
    request.problems.push_back("data");
  }
  // A missing member becomes a null value here and fails the integer test below. The reference
  // keeps that temporary alive to the end of the function.
  const auto& timestamp = parsed.contains("timestamp") ? parsed["timestamp"] : ordered_json();
  if (!timestamp.is_number_integer()) {
    request.problems.push_back("timestamp");
  } else {
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const auto ms = timestamp.get<std::int64_t>();
    // Allows one second ahead and sixty behind: at 1,000,000 ms the accepted range is 940,000 to
    // 1,001,000.
    if (ms > nowMs + 1000 || ms < nowMs - 60'000) request.problems.push_back("timestamp not now");
  }
  const auto& id = parsed.contains("transactionId") ? parsed["transactionId"] : ordered_json();
  if (id.is_number_integer() && id.get<std::int64_t>() >= 1 && id.get<std::int64_t>() <= 65499) {
    request.transactionId = id.get<std::int64_t>();
  } else {
    request.problems.push_back("transactionId");
  }
  // An absent token is no problem at this point. The field stays unset, and handle() decides
  // whether one was due.
  if (parsed.contains("sessionToken")) {
    if (parsed["sessionToken"].is_string() && !parsed["sessionToken"].get<std::string>().empty()) {
      request.sessionToken = parsed["sessionToken"].get<std::string>();
    } else {
      request.problems.push_back("sessionToken");
    }
  }
  return request;
}

// Replies held back for a while, sent from a thread of their own.
class Delayed {
 public:
  Delayed() : thread_([this] { loop(); }) {}
  ~Delayed() { stop(); }

  // An action added after stop() is dropped silently. The notification matters when the new action
  // is due before the one being waited for.
  void add(Clock::time_point at, std::function<void()> action) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
      actions_.emplace(at, std::move(action));
    }
    changed_.notify_all();
  }

  // Discards what is still waiting and lets a running action finish before it returns. A second
  // call, as from the destructor after an explicit stop, finds nothing to join. It must not be
  // called from an action, since a thread cannot join itself.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
      actions_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    while (!stopped_) {
      if (actions_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const auto next = actions_.begin();
      if (const Clock::time_point due = next->first; Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      auto action = std::move(next->second);
      actions_.erase(next);
      // Actions run unlocked. scriptedReply() calls add() while it holds the State mutex, and
      // pressButton() as an action takes that mutex, so keeping this lock would take the two in
      // opposite orders and could deadlock.
      lock.unlock();
      action();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // Sorted by due time; actions due at the same moment run in the order they were added.
  std::multimap<Clock::time_point, std::function<void()>> actions_;
  bool stopped_ = false;
  // Declared last so that the mutex, the map and the flag exist before the new thread starts to
  // use them.
  std::thread thread_;
};

}  // namespace

struct FakeO1Printer::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;

  std::vector<LoggedRequest> requests;
  std::map<std::string, Reply> replies;
  // Queues of one-time answers, used oldest first and ahead of a fixed answer.
  std::map<std::string, std::vector<Reply>> nextReplies;
  std::map<std::string, nlohmann::json> data;

  std::string acceptedToken;
  std::string expectedUserKey{defaultUserKey};
  UnpairedLogin unpaired = UnpairedLogin::code406;
  // When unset, an empty token field is treated like a missing one.
  std::optional<std::int64_t> emptyTokenRejection;
  bool waitingAsCode406 = false;
  bool buttonPressed = false;
  std::optional<std::chrono::milliseconds> autoPress;
  // Shared by both kinds of token so that numbers do not repeat: a first login gives S1, and a
  // button press after it gives PT-2 and S2.
  int issued = 0;
  std::string issuedPairingToken;
  std::string sessionToken;  // the last one issued; requests must carry it

  // Declared last and so destroyed first: its thread is joined while the other members still
  // exist.
  Delayed delayed;
};

Reply Reply::withData(nlohmann::json data) {
  Reply reply;
  reply.data = std::move(data);
  return reply;
}

Reply Reply::failure(std::int64_t code, std::string text, TextKey key) {
  Reply reply;
  reply.kind = Kind::failure;
  reply.code = code;
  reply.text = std::move(text);
  reply.textKey = key;
  return reply;
}

Reply Reply::silence() {
  Reply reply;
  reply.kind = Kind::silence;
  return reply;
}

Reply Reply::handledBy(std::function<void(FakeO1Printer&, const LoggedRequest&)> handler) {
  Reply reply;
  reply.kind = Kind::custom;
  reply.custom = std::move(handler);
  return reply;
}

// Works on a copy, so the original keeps its own delay, and a second call replaces the wait
// instead of adding to it.
Reply Reply::after(std::chrono::milliseconds wait) const {
  Reply reply = *this;
  reply.delay = wait;
  return reply;
}

// The transport's thread is already running when state_ is made. The handler is set only in the
// body because handle() needs state_; a message before that would be recorded by the transport but
// not answered.
FakeO1Printer::FakeO1Printer()
    : printer_(std::make_unique<FakePrinter>()),
      raw_(printer_.get()),
      state_(std::make_unique<State>()) {
  printer_->setMessageHandler(
      [this](FakePrinter& printer, const ReceivedMessage& message) { handle(printer, message); });
}

FakeO1Printer::~FakeO1Printer() {
  // Held-back replies first, then the fake's own thread, which runs the handler.
  state_->delayed.stop();
  // By declaration order state_ would be destroyed before printer_. Resetting here joins the
  // transport's thread while handle() can still reach state_.
  printer_.reset();
}

std::string FakeO1Printer::address() const {
  return "127.0.0.1:" + std::to_string(port());
}

// One token is accepted at a time: this replaces the last one, and a confirmed button press
// replaces this one.
void FakeO1Printer::acceptPairingToken(std::string token) {
  std::lock_guard lock(state_->mutex);
  state_->acceptedToken = std::move(token);
}

void FakeO1Printer::setUnpairedLogin(UnpairedLogin reply) {
  std::lock_guard lock(state_->mutex);
  state_->unpaired = reply;
}

void FakeO1Printer::rejectEmptyTokenField(std::optional<std::int64_t> code) {
  std::lock_guard lock(state_->mutex);
  state_->emptyTokenRejection = code;
}

void FakeO1Printer::setWaitingAsCode406(bool enabled) {
  std::lock_guard lock(state_->mutex);
  state_->waitingAsCode406 = enabled;
}

// Leaves a mark that the next built-in pairing-state answer uses up. Two presses before that
// request count as one, and a press made before any login is kept too.
void FakeO1Printer::pressButton() {
  std::lock_guard lock(state_->mutex);
  state_->buttonPressed = true;
}

void FakeO1Printer::setAutoPress(std::optional<std::chrono::milliseconds> after) {
  std::lock_guard lock(state_->mutex);
  state_->autoPress = after;
}

void FakeO1Printer::setExpectedUserKey(std::string key) {
  std::lock_guard lock(state_->mutex);
  state_->expectedUserKey = std::move(key);
}

std::string FakeO1Printer::issuedPairingToken() const {
  std::lock_guard lock(state_->mutex);
  return state_->issuedPairingToken;
}

void FakeO1Printer::setReply(std::string url, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->replies[std::move(url)] = std::move(reply);
}

void FakeO1Printer::setNextReply(std::string url, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->nextReplies[std::move(url)].push_back(std::move(reply));
}

void FakeO1Printer::clearReply(const std::string& url) {
  std::lock_guard lock(state_->mutex);
  state_->replies.erase(url);
  state_->nextReplies.erase(url);
}

void FakeO1Printer::setData(std::string url, nlohmann::json data) {
  std::lock_guard lock(state_->mutex);
  state_->data[std::move(url)] = std::move(data);
}

nlohmann::json FakeO1Printer::defaultData(std::string_view url) {
  using nlohmann::json;
  if (url == paths::peripheralStatus) {
    return json::parse(
        R"({"doors":[{"type":1,"status":false},{"type":2,"status":false}],"lid":false,"filter":true})");
  }
  if (url == paths::inkTank) {
    return json::parse(R"({
      "inkRoad1": [
        {"serial":"O1INK1UC0001","exist":true,"remain_ml":62.5,"full_ml":125,"level":0,"name":"UV-C"},
        {"serial":"O1INK1UM0002","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
        {"serial":"O1INK1UY0003","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
        {"serial":"O1INK1UK0004","exist":true,"remain_ml":10,"full_ml":125,"level":1},
        {"serial":"O1INK1UV0005","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
        {"serial":"O1INK1UW0006","exist":true,"remain_ml":62.5,"full_ml":125,"level":0}
      ],
      "inkRoad2": [
        {"serial":"O1INK2UH0007","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
        {"serial":"O1INK2UR0008","exist":true,"remain_ml":62.5,"full_ml":125,"level":0},
        {"serial":"O1INK2US0009","exist":true,"remain_ml":145,"full_ml":290,"level":0},
        {"exist":false},
        {"serial":"O1INK2UD0010","exist":true,"remain_ml":290,"full_ml":290,"level":0},
        {"exist":false}
      ]
    })");
  }
  if (url == paths::maintenanceTank) {
    return json::parse(
        R"({"moisturizing":[{"exist":true,"remain_ml":80,"full_ml":125,"serial":"M1"}],)"
        R"("waste":{"exist":true,"level":1}})");
  }
  if (url == paths::tempHumidity) return json::parse(R"({"temp":24.25,"humity":55.55})");
  if (url == paths::printerHeadParam) {
    return json::parse(R"({"printer_head_param":[{"ink_road":1,"temp":39.9,"work_state":1},)"
                       R"({"ink_road":2,"temp":41.26,"work_state":0}]})");
  }
  // The times of the finished task agree: 1700000000000 minus 1699999950000 is 50,000 ms, matching
  // its processingTime of 50.
  if (url == paths::taskList) {
    return json::parse(R"({
      "print_tasks": [
        {"id":"B","name":" Cup ","status":"PRINTING","currentPrintPass":3,"totalPrintPass":8,
         "processingTime":120,"estimateTime":600}
      ],
      "history_tasks": [
        {"id":"H1","name":"Mug","status":"FINISHED","updatedAt":1700000000000,
         "createdAt":1699999950000,"finishTime":1700000000000,"processingTime":50,
         "inkUsedUl":[100,200,0,0,0,0,0,0,0,0,0,0],"cleanInkUsedUl":[10,0,0,0,0,0,0,0,0,0,0,0]}
      ],
      "deviceHisTasks": []
    })");
  }
  if (url == paths::configAll) {
    // The printer sends its configuration as JSON text inside a string.
    return json(
        R"({"processTotalTime":3600,"standbyTime":"1.5","processCount":10,)"
        R"("uvLampRunTime":100,"airPurifierRunTime":200,"head1StandardCleanCount":3,)"
        R"("head1FlashCleanCount":1,"head1DeepCleanCount":0,"head2StandardCleanCount":2,)"
        R"("head2FlashCleanCount":0,"head2DeepCleanCount":1,"inkPadCleanedAt":1700000000})");
  }
  if (url == paths::machineInfo) {
    return json::parse(R"({"deviceName":"O1","sn":"SN123","firmware":{"version":"1.2.3"}})");
  }
  if (url == paths::wifiInfo) return json::parse(R"({"mac_addr":"aa:bb:cc:dd:ee:ff"})");
  return json::object();
}

void FakeO1Printer::send(const nlohmann::json& value) {
  raw_->sendEnvelope(value);
}

// Sends at once, because the delay in a reply is looked at only in handle().
void FakeO1Printer::sendReply(const LoggedRequest& request, const Reply& reply) {
  deliver(*raw_, request, reply);
}

std::vector<LoggedRequest> FakeO1Printer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

std::vector<std::string> FakeO1Printer::urls() const {
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> out;
  for (const auto& r : state_->requests) out.push_back(r.url);
  return out;
}

std::vector<std::string> FakeO1Printer::problems() const {
  std::vector<std::string> out;
  std::lock_guard lock(state_->mutex);
  for (const auto& r : state_->requests) {
    for (const auto& p : r.problems) out.push_back(r.url + ": " + p);
  }
  return out;
}

// The condition runs without the lock, because helpers such as urls() take the same non-recursive
// mutex. A change can thus slip in between the check and the wait, so each wait is limited to 5
// ms. The condition is tested at least once, even with a limit of zero.
bool FakeO1Printer::waitUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit) const {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() >= deadline) return false;
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

bool FakeO1Printer::waitForRequests(std::string_view url, std::size_t count,
                                    std::chrono::milliseconds limit) const {
  return waitUntil(
      [&] {
        const auto all = urls();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), url)) >= count;
      },
      limit);
}

void FakeO1Printer::handle(FakePrinter& printer, const ReceivedMessage& message) {
  LoggedRequest request = readRequest(message);
  Reply reply;
  {
    std::lock_guard lock(state_->mutex);
    // Only the login may come without the session token, or with an older one.
    const bool isLogin = request.url == paths::login;
    // No token is demanded until the first one has been issued. The test comes before
    // scriptedReply(), which may issue a new token that this request could not know yet. A missing
    // token compares unequal and is reported too.
    if (!isLogin && !state_->sessionToken.empty() && request.sessionToken != state_->sessionToken) {
      request.problems.push_back("session token");
    }
    reply = scriptedReply(request);
    // Logged before the answer goes out, so a test that has seen the answer finds the request in
    // the log.
    state_->requests.push_back(request);
  }
  state_->changed.notify_all();
  if (reply.delay.count() > 0) {
    // The action holds its own copies of request and reply. The pointer stays good because the
    // destructor stops Delayed before it destroys the transport.
    FakePrinter* target = &printer;
    state_->delayed.add(Clock::now() + reply.delay,
                        [this, target, request, reply] { deliver(*target, request, reply); });
  } else {
    deliver(printer, request, reply);
  }
}

// Called with the state locked.
Reply FakeO1Printer::scriptedReply(const LoggedRequest& request) {
  // Order decides: one-time answers, then fixed ones, then the built-in rules. A scripted login or
  // pairing answer skips those rules, so it issues no token and uses up no button press.
  State& s = *state_;
  if (auto next = s.nextReplies.find(request.url);
      next != s.nextReplies.end() && !next->second.empty()) {
    Reply reply = std::move(next->second.front());
    next->second.erase(next->second.begin());
    return reply;
  }
  if (auto fixed = s.replies.find(request.url); fixed != s.replies.end()) return fixed->second;

  if (request.url == paths::login) {
    const nlohmann::json& d = request.data;
    if (stringAt(d, "userID") != "mk-guest" || stringAt(d, "userKey") != s.expectedUserKey ||
        stringAt(d, "timezone").empty()) {
      return Reply::failure(400, "bad login");
    }
    const bool hasToken = d.contains("token");
    const std::string token = stringAt(d, "token");
    if (hasToken && token.empty() && s.emptyTokenRejection) {
      return Reply::failure(*s.emptyTokenRejection, "token required");
    }
    // The empty check keeps a login without a token from matching an acceptedToken that was not
    // set.
    if (!token.empty() && token == s.acceptedToken) {
      s.sessionToken = "S" + std::to_string(++s.issued);
      return Reply::withData({{"sessionToken", s.sessionToken}});
    }
    if (s.autoPress) {
      const auto wait = *s.autoPress;
      // The press is scheduled whatever unpaired says. It has to run later on the other thread,
      // because the State mutex is held here and pressButton() locks it.
      s.delayed.add(Clock::now() + wait, [this] { pressButton(); });
    }
    switch (s.unpaired) {
      case UnpairedLogin::code406:
        return Reply::failure(406, "pairing required");
      case UnpairedLogin::waitingState:
        return Reply::withData({{"authState", "WAITING_BUTTON_CONFIRM"}});
      case UnpairedLogin::denied:
        return Reply::withData({{"authState", "DENIED"}});
    }
  }
  if (request.url == paths::authStatus) {
    if (s.buttonPressed) {
      s.buttonPressed = false;
      const int n = ++s.issued;
      s.issuedPairingToken = "PT-" + std::to_string(n);
      // From now on a login with this pairing token succeeds, and one with the previously accepted
      // token no longer does.
      s.acceptedToken = s.issuedPairingToken;
      s.sessionToken = "S" + std::to_string(n);
      return Reply::withData({{"token", s.issuedPairingToken}, {"sessionToken", s.sessionToken}});
    }
    if (s.waitingAsCode406) return Reply::failure(406, "waiting");
    return Reply::withData({{"authState", "WAITING_BUTTON_CONFIRM"}});
  }
  if (request.url == paths::ping) return Reply::withData(nlohmann::json::object());
  if (std::find(paths::polled.begin(), paths::polled.end(), request.url) != paths::polled.end()) {
    // Data set by the test replaces the sample as a whole; the two are not merged.
    const auto set = s.data.find(request.url);
    return Reply::withData(set != s.data.end() ? set->second : defaultData(request.url));
  }
  return Reply::failure(404, "unknown endpoint");
}

void FakeO1Printer::deliver(FakePrinter& printer, const LoggedRequest& request,
                            const Reply& reply) {
  if (reply.kind == Reply::Kind::silence) return;
  if (reply.kind == Reply::Kind::custom) {
    // No lock is held here, so the handler may call public members such as setReply() or
    // requests().
    if (reply.custom) reply.custom(*this, request);
    return;
  }
  nlohmann::json response = {{"type", "response"}};
  if (!reply.idInsideData) response["transactionId"] = request.transactionId;
  if (reply.kind == Reply::Kind::failure) {
    if (reply.codeAsString) {
      response["code"] = std::to_string(reply.code);
    } else {
      response["code"] = reply.code;
    }
    if (reply.textKey == Reply::TextKey::msg) response["msg"] = reply.text;
    if (reply.textKey == Reply::TextKey::message) response["message"] = reply.text;
  } else {
    response["code"] = 0;
  }
  // omitData wins over idInsideData: with both set, the response carries no id at all.
  if (!reply.omitData) {
    nlohmann::json data = reply.data;
    if (reply.idInsideData) {
      // An id can only be stored in an object, so a string such as the configAll sample gives way
      // to an object holding just the id.
      if (!data.is_object()) data = nlohmann::json::object();
      data["transactionId"] = request.transactionId;
    }
    // A failure carries data only when the id has to travel in it.
    if (reply.kind != Reply::Kind::failure || reply.idInsideData) response["data"] = data;
  }
  // This only queues work for the transport's thread, so deliver() may run on any thread.
  printer.sendEnvelope(response);
}

}  // namespace tintwell::fake
