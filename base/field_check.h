#pragma once
// Pins a record field to its wire offset, so that a layout change fails to compile.
#include <cstddef>

#define TRELK_CHECK_FIELD(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
