// Component streaming, as far as objects take part in it: a filer lets an
// object define extra properties of its own, each with a read and a write
// procedure that move its value as one text.
#pragma once

#include <functional>
#include <string>

namespace vx {

class TReader;
class TWriter;

class TFiler {
public:
  using TReaderProc = std::function<void(TReader&)>;
  using TWriterProc = std::function<void(TWriter&)>;

  TFiler() = default;
  TFiler(const TFiler&) = delete;
  TFiler& operator=(const TFiler&) = delete;
  virtual ~TFiler() = default;

  // `hasData` tells a writing filer whether the property has a value to
  // store; a reading filer calls `read` when it meets the property.
  virtual void DefineProperty(const std::string& name, TReaderProc read, TWriterProc write, bool hasData) = 0;
};

class TReader : public TFiler {
public:
  virtual std::string ReadString() = 0;
};

class TWriter : public TFiler {
public:
  virtual void WriteString(const std::string& value) = 0;
};

}  // namespace vx
