#pragma once
// The link settings every device access passes after its values argument.
#include "link/link.h"

#define DEVICE_LINK Telefono, TCP_Puerto, IP
