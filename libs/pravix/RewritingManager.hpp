// Moves to reduce/ with the library restructure.
#pragma once
#include "reduce/rewriting_manager.hpp"
