#pragma once

namespace common {

// Makes wx's active log target a wxLogStderr, so a wx log message is a line on stderr and
// never a dialog. Needs no display and no wxApp.
void send_wx_log_to_stderr();

}  // namespace common
