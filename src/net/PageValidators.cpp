#include "net/PageValidators.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "net/Cache.h"
#include "text/FileRead.h"
#include "text/TextTools.h"

namespace qfb {

namespace {

// Values sent back in a header line: nothing that would end it.
bool HeaderSafe(const std::string& value) {
  return value.find_first_of("\r\n", 0) == std::string::npos && value.size() < 1024;
}

void DeleteFile(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void ReadValidators(const std::string& cacheFile, std::string& etag, std::string& modified) {
  TStringList lines;
  if (!ReadFileLines(ValidatorFileName(cacheFile), lines) || lines.size() < 2) return;
  etag = lines[0];
  modified = lines[1];
}

void WriteValidators(const std::string& cacheFile, const std::string& etag,
                     const std::string& modified) {
  const std::string path = ValidatorFileName(cacheFile);
  if ((etag.empty() && modified.empty()) || !HeaderSafe(etag) || !HeaderSafe(modified)) {
    DeleteFile(path);
    return;
  }
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
  const std::string text = etag + "\n" + modified + "\n";
  // A side file that cannot be written only costs a whole download later.
  if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size() ||
      std::fflush(f.get()) != 0) {
    f.reset();
    DeleteFile(path);
  }
}

}  // namespace qfb
