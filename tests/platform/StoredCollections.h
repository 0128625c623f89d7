// Storing and reading collections (effect collections) in their stored form,
// for tests that compare the bytes.
#pragma once

#include <string>

#include "platform/XCollection.h"
#include "rtl/Streams.h"

namespace vxtest {

inline std::string StoreCollection(const vx::TXCollection& collection) {
  vx::TMemoryStream stream;
  vx::TValueWriter writer(stream);
  collection.WriteToFiler(writer);
  return stream.DataString();
}

inline void LoadCollection(vx::TXCollection& collection, const std::string& bytes) {
  vx::TMemoryStream stream(bytes);
  vx::TValueReader reader(stream);
  collection.ReadFromFiler(reader);
}

}  // namespace vxtest
