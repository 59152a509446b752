#pragma once

#include "../main/Panel.h"
