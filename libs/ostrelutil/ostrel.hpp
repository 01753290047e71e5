// The utility library in one include: bit vectors, union-find, the explicit
// stack, the exception type, random bits, CPU time and configuration maps.
#pragma once

#include "boolvector.hpp"
#include "configmap.hpp"
#include "cputime.hpp"
#include "exception.hpp"
#include "random.hpp"
#include "simplestack.hpp"
#include "unionfind.hpp"
