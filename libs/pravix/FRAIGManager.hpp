// Moves to reduce/ with the library restructure.
#pragma once
#include "reduce/fraig_manager.hpp"
