// What the headless tools read off a running match.
#pragma once

#include "core/data_model.h"

// The first active HQ of `faction` in pool order, or null.
const Building *MatchFacts_FindHq(int faction);
