#pragma once

#include <array>
#include <string_view>

// The printer's request paths, as the fake printer knows them. Kept apart from the client's
// own constants on purpose: a wrong path on one side cannot pass on both.
namespace tintwell::fake::paths {

inline constexpr std::string_view websocket = "/websocket";

inline constexpr std::string_view login = "/v1/user/parity";
inline constexpr std::string_view authStatus = "/v1/user/auth-status";
inline constexpr std::string_view ping = "/v1/user/ping";

inline constexpr std::string_view peripheralStatus = "/v1/project/device/peripheral-status";
inline constexpr std::string_view inkTank = "/v1/project/device/ink-tank";
inline constexpr std::string_view maintenanceTank = "/v1/project/device/maintenance-tank";
inline constexpr std::string_view tempHumidity = "/v1/project/device/temp-humity";
inline constexpr std::string_view printerHeadParam = "/v1/project/device/printer-head-param";
inline constexpr std::string_view taskList = "/v1/project/task/list";
inline constexpr std::string_view configAll = "/v1/project/device/config/all";
inline constexpr std::string_view machineInfo = "/v1/platform/device/machine-info";
inline constexpr std::string_view wifiInfo = "/v1/platform/wifi/connected-info";

// The polled endpoints in the order of the poll table.
inline constexpr std::array<std::string_view, 9> polled = {
    peripheralStatus, inkTank,   maintenanceTank, tempHumidity, printerHeadParam,
    taskList,         configAll, machineInfo,     wifiInfo,
};

inline constexpr std::string_view deviceState = "/v1/platform/device/state";
inline constexpr std::string_view printingTaskUpdate = "/v1/project/task/printing-task-update";
inline constexpr std::string_view deviceProcess = "/v1/platform/device/process";
inline constexpr std::string_view cleanStart = "/v1/project/clean/start";
inline constexpr std::string_view taskListUpdate = "/v1/project/task/task-list-update";

}  // namespace tintwell::fake::paths
