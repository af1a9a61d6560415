#include "common/wx_log.h"

#include <wx/log.h>

namespace common {

void send_wx_log_to_stderr() {
    // SetActiveTarget hands back the target it replaces, which is ours to delete.
    delete wxLog::SetActiveTarget(new wxLogStderr());
}

}  // namespace common
