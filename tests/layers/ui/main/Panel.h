#pragma once

#include "ui/assembly/Assembly.h"
#include "ui/dialogs/Dialog.h"
