#pragma once

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fake_printer/fake_envelope.hpp"

// The messages the printer pushes on its own, built as the printer sends them: reports keyed by
// endpoint path, and notification arrays. Send them with FakePrinter::sendEnvelope (or several
// in one WebSocket message with `envelopes`) at any moment, also while a request waits.
namespace tintwell::fake::push {

namespace reports {
inline constexpr std::string_view deviceState = "/v1/platform/device/state";
inline constexpr std::string_view alarm = "/v1/platform/device/alarm";
inline constexpr std::string_view frontDoor = "/v1/project/peripheral/front_door";
inline constexpr std::string_view rearDoor = "/v1/project/peripheral/rear_door";
inline constexpr std::string_view lid = "/v1/project/peripheral/lid";
inline constexpr std::string_view wasteTank = "/v1/project/peripheral/waste_tank_status";
inline constexpr std::string_view inkTank = "/v1/project/peripheral/ink_tank_status";
inline constexpr std::string_view moistureTank = "/v1/project/peripheral/moisture_tank_status";
inline constexpr std::string_view tempHumidity = "/v1/project/peripheral/temp_humity";
inline constexpr std::string_view deviceInfo = "/v1/project/device/info";
inline constexpr std::string_view airPurifier = "/v1/project/peripheral/air_purifier_run_time";
}  // namespace reports

// {"method":"REPORT","data":{url: state, ...}}
inline nlohmann::json report(nlohmann::json entries) {
  return {{"method", "REPORT"}, {"data", std::move(entries)}};
}
inline nlohmann::json report(std::string_view url, nlohmann::json state) {
  return report(nlohmann::json{{std::string(url), std::move(state)}});
}

// {"method":"NOTIFY","data":[...]}; "NOTIFY-RECORD" is handled the same way.
inline nlohmann::json notify(std::vector<nlohmann::json> notifications,
                             std::string_view method = "NOTIFY") {
  return {{"method", std::string(method)}, {"data", std::move(notifications)}};
}

// The notification elements.
inline nlohmann::json taskUpdate(nlohmann::json task) {
  return {{"name", "/v1/project/task/printing-task-update"}, {"info", std::move(task)}};
}
// `taskId` a text or a number, as the printer sends either; a nozzle check is "taskNoQueue".
inline nlohmann::json process(nlohmann::json taskId, std::string_view action) {
  return {{"name", "/v1/platform/device/process"},
          {"content", {{"taskId", std::move(taskId)}, {"action", std::string(action)}}}};
}
inline nlohmann::json cleanStart() {
  return {{"name", "/v1/project/clean/start"}};
}
inline nlohmann::json taskListUpdate() {
  return {{"name", "/v1/project/task/task-list-update"}};
}

// A print job from start to finish, as the printer reports one: the task with its name, the
// start, one task update per pass done, the finish and the task's final state.
// The task of a job with `done` of its `passes` printed, `secondsPerPass` each.
inline nlohmann::json jobTask(const std::string& id, const std::string& name, int done, int passes,
                              int secondsPerPass, std::string_view status) {
  return nlohmann::json{{"id", id},
                        {"name", name},
                        {"status", std::string(status)},
                        {"currentPrintPass", done},
                        {"totalPrintPass", passes},
                        {"processingTime", done * secondsPerPass},
                        {"estimateTime", passes * secondsPerPass}};
}

inline std::vector<nlohmann::json> printJob(const std::string& id, const std::string& name,
                                            int passes, int secondsPerPass) {
  std::vector<nlohmann::json> messages;
  messages.push_back(notify({taskUpdate(jobTask(id, name, 0, passes, secondsPerPass, "PRINTING")),
                             process(id, "start")}));
  for (int done = 1; done <= passes; ++done) {
    messages.push_back(
        notify({taskUpdate(jobTask(id, name, done, passes, secondsPerPass, "PRINTING"))}));
  }
  messages.push_back(notify({process(id, "finish")}, "NOTIFY-RECORD"));
  messages.push_back(
      notify({taskUpdate(jobTask(id, name, passes, passes, secondsPerPass, "FINISHED"))}));
  return messages;
}

// A print job that starts, prints `passesDone` of its `passes` and then fails.
inline std::vector<nlohmann::json> failedJob(const std::string& id, const std::string& name,
                                             int passes, int secondsPerPass, int passesDone) {
  passesDone = std::clamp(passesDone, 0, passes);
  std::vector<nlohmann::json> messages = printJob(id, name, passes, secondsPerPass);
  // The start and the passes done, then the failure in place of the finish.
  messages.resize(static_cast<std::size_t>(1 + passesDone));
  messages.push_back(
      notify({taskUpdate(jobTask(id, name, passesDone, passes, secondsPerPass, "FAILED"))}));
  return messages;
}

// Several messages, each in its own envelope, back to back in one byte string: sent with
// FakePrinter::sendBinary they reach the client in one WebSocket message, so it handles them
// in one turn.
inline std::vector<std::uint8_t> envelopes(const std::vector<nlohmann::json>& messages) {
  std::vector<std::uint8_t> bytes;
  for (const nlohmann::json& message : messages) {
    const std::string text = message.dump();
    const auto* begin = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::vector<std::uint8_t> one =
        fakeEncodeEnvelope(std::span<const std::uint8_t>(begin, text.size()));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  return bytes;
}

}  // namespace tintwell::fake::push
