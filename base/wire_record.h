#pragma once
// One field list per wire record. A record's table names every field once, with
// its type, its array extent (empty for a single value) and its wire offset:
//   #define TRELK_EXAMPLE_FIELDS(FIELD, R) FIELD(R, std::uint32_t, magic, , 0) FIELD(R, std::uint16_t, words, [4], 4)
// and the struct, the checks of its layout and its codec are all made from it, so a
// field cannot be added to one of them and forgotten in another.
#include <cstddef>

#include "base/wire.h"

// The struct's members, in wire order.
#define TRELK_WIRE_MEMBER(record, type, name, extent, offset) type name extent;

// Each member at its wire offset...
#define TRELK_WIRE_OFFSET_CHECK(record, type, name, extent, offset) \
    static_assert(offsetof(record, name) == (offset), #record "." #name " lies at its wire offset");

// ...and the members, added up, are the whole record: no gap, nothing unnamed.
#define TRELK_WIRE_FIELD_SIZE(record, type, name, extent, offset) +sizeof(record::name)

// The codec, field by field in little-endian order (base/wire.h): into bytes from
// `value`, and from bytes into `value`.
#define TRELK_WIRE_PUT(record, type, name, extent, offset) wire::Put(bytes, (offset), value.name);
#define TRELK_WIRE_GET(record, type, name, extent, offset) wire::Get(bytes, (offset), value.name);

// The layout checks of a record whose table is FIELDS and whose wire length is length.
#define TRELK_WIRE_LAYOUT_CHECKS(FIELDS, record, length)                                                   \
    static_assert(sizeof(record) == (length), #record " has its wire length");                             \
    static_assert((0 FIELDS(TRELK_WIRE_FIELD_SIZE, record)) == (length), #record " names every wire byte"); \
    FIELDS(TRELK_WIRE_OFFSET_CHECK, record)
