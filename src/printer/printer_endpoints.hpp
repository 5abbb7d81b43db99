#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// What the session asks of the printer, in one place.
namespace tintwell::endpoints {

// The link: a TLS WebSocket on this port (unless the address names another) and path.
inline constexpr std::uint16_t defaultPort = 28900;
inline constexpr std::string_view websocketPath = "/websocket";

// Login at the start of every link session, and the pairing state while a button pairing waits.
inline constexpr std::string_view login = "/v1/user/parity";
inline constexpr std::string_view authStatus = "/v1/user/auth-status";
// Keep-alive, while logged in.
inline constexpr std::string_view ping = "/v1/user/ping";

// The polled endpoints.
inline constexpr std::string_view peripheralStatus = "/v1/project/device/peripheral-status";
inline constexpr std::string_view inkTank = "/v1/project/device/ink-tank";
inline constexpr std::string_view maintenanceTank = "/v1/project/device/maintenance-tank";
inline constexpr std::string_view tempHumidity = "/v1/project/device/temp-humity";
inline constexpr std::string_view printerHeadParam = "/v1/project/device/printer-head-param";
inline constexpr std::string_view taskList = "/v1/project/task/list";
inline constexpr std::string_view configAll = "/v1/project/device/config/all";
inline constexpr std::string_view machineInfo = "/v1/platform/device/machine-info";
inline constexpr std::string_view wifiConnectedInfo = "/v1/platform/wifi/connected-info";

// In the order of a full poll.
inline constexpr std::array<std::string_view, 9> polled = {
    peripheralStatus, inkTank,   maintenanceTank, tempHumidity,      printerHeadParam,
    taskList,         configAll, machineInfo,     wifiConnectedInfo,
};

// Pushed by the printer on its own ("REPORT", "NOTIFY", "NOTIFY-RECORD").
inline constexpr std::string_view deviceState = "/v1/platform/device/state";
inline constexpr std::string_view printingTaskUpdate = "/v1/project/task/printing-task-update";
inline constexpr std::string_view deviceProcess = "/v1/platform/device/process";
inline constexpr std::string_view cleanStart = "/v1/project/clean/start";
inline constexpr std::string_view taskListUpdate = "/v1/project/task/task-list-update";

// Printer codes that change what the session does.
inline constexpr std::int64_t codeUnauthorized = 401;
inline constexpr std::int64_t codeForbidden = 403;
inline constexpr std::int64_t codeNeedsPairing = 406;  // also a denied pairing
inline constexpr std::int64_t codePairingBlocked = 409;
inline constexpr std::int64_t codePairingTimedOut = 410;
inline constexpr std::int64_t codePairingUnavailable = 503;
inline constexpr std::int64_t codeNeedsAuth = -2;  // with "need user auth" in its message

}  // namespace tintwell::endpoints
