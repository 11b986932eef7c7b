#pragma once
// JSON written as the records are walked, into one large buffer handed to a
// sink whenever it fills: no document is ever built. Strings come in as
// Windows-1252 and go out as UTF-8. The layout is byte for byte that of
// nlohmann::json's dump() (compact, or indented by 2 with ": " after keys),
// so that both forms stay what scripts already read.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace qfbtool {

class JsonOut final {
 public:
  // Takes each full buffer; false when it could not be written.
  using Sink = std::function<bool(std::string_view)>;

  JsonOut(Sink sink, bool indent);
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // Keys are our own ASCII names: written as they are.
  void Key(std::string_view name);
  void Text(std::string_view win1252);
  void Int(std::int64_t value);
  void Bool(bool value);

  // Ends the document with a line break and hands over what is left; false
  // when some of the output could not be written.
  bool Finish();

 private:
  void Separate();
  void Open(char bracket);
  void Close(char bracket);
  void Room(std::size_t n);
  void Flush();
  void Put(char c) {
    Room(1);
    Buf_[Len_++] = c;
  }
  void Put(std::string_view s);
  void NewLine();

  Sink Sink_;
  bool Indent_;
  std::unique_ptr<char[]> Buf_;
  std::size_t Len_ = 0;
  std::vector<bool> Empty_;  // per open container: nothing written in it yet
  bool AfterKey_ = false;
  bool Failed_ = false;
};

// A sink writing to a stdio stream, flushed with each buffer.
JsonOut::Sink FileSink(std::FILE* file);
// A sink writing to standard output.
JsonOut::Sink StdoutSink();

}  // namespace qfbtool
