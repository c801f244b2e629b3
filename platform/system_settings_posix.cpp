// Settings of an earlier installation: POSIX systems had none kept outside the file.
#include "platform/system_settings.h"

namespace platform {

QList<EarlierSetting> earlierSettings() { return {}; }

} // namespace platform
