// tovrel/core/codec_macros.h — declaring and defining the codecs of model types.
//
// Every model type has an explicit platform::json::Codec specialisation,
// declared in its *_json.h header and defined in the matching .cpp from a
// local schema, so headers stay light and each form is defined once:
//   TOVREL_DECLARE_CODEC(tovrel::core::TableRange);          // header
//   TOVREL_SCHEMA_CODEC(TableRange, kRangeSchema)            // .cpp, in namespace platform::json
#pragma once

#include "platform/json/json.h"

#define TOVREL_DECLARE_CODEC(T)                          \
  template <>                                            \
  struct platform::json::Codec<T> {                      \
    [[nodiscard]] static Status read(Reader& r, T& out); \
    static void write(Writer& w, const T& v);            \
  }

#define TOVREL_SCHEMA_CODEC(T, schema)                                     \
  Status Codec<T>::read(Reader& r, T& out) { return schema.read(r, out); } \
  void Codec<T>::write(Writer& w, const T& v) { schema.write(w, v); }
