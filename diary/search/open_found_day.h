// How the search opens a day it found: given by the caller, called from the results window.
#pragma once

#include <functional>

#include "date/calendar_date.h"

using OpenFoundDay = std::function<void(const TargetDate& day)>;
