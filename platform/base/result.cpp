#include "platform/base/result.h"
