// platform/json/fwd.h — forward declarations shared by the codec headers.
#pragma once

namespace platform::json {

class Reader;
class Writer;
class Value;

// The codec of a type: static Status read(Reader&, T& out) and
// static void write(Writer&, const T&). Built in for the standard types
// (codec.h); generated from a json_schema() declaration (schema.h); or
// specialised by hand.
template <class T, class Enable = void>
struct Codec;

}  // namespace platform::json
