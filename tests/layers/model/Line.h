#pragma once

#include <vector>

#include "generated-protocol.h"
#include "ui/main/Panel.h"
