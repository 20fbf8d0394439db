// The lines the listener shows for every kind.
#pragma once

// Shown when the listener has stopped, for every kind.
inline constexpr const char* kStopLine = "接口监听服务器已经停止。";
// Shown after the start line while the administrator password is the installation's default.
inline constexpr const char* kDefaultPasswordLine =
    "仍在使用默认管理员密码，请设置新密码：VarnokMFDoorlock --set-password";
