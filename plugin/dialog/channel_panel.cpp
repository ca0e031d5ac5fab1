#include "plugin/dialog/channel_panel.h"

void ActivateChannel(ADMItemRef item, ADMNotifierRef notifier) {}
