// The settings store: any file loads; reads, writes and a save keep the
// sections' bookkeeping right and write back exactly the lines held.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

#include "FuzzCheck.h"
#include "settings/BigIniFile.h"
#include "text/TextTools.h"

namespace fs = std::filesystem;

namespace {

using namespace qfb;

// One folder per process, so that parallel jobs never share a file; it
// goes when the process ends normally.
class TFolder final {
 public:
  TFolder() {
    std::string tmpl = (fs::temp_directory_path() / "qfb-fuzz-ini-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~TFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const std::string& Folder() {
  static const TFolder folder;
  return folder.path();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CheckSections(const TBigIniFile& ini) {
  for (const auto& s : ini.Sections()) {
    QFB_FUZZ_CHECK(s.HeadLine >= 0 && static_cast<std::size_t>(s.HeadLine) < ini.Lines().size());
    QFB_FUZZ_CHECK(ini.Lines()[s.HeadLine] == "[" + s.Name + "]");
  }
}

// A write followed by a read of the same key gives the value back, unless
// the key holds '=' (the line then reads as another key).
void WriteAndReadBack(TBigIniFile& ini, std::string_view section, std::string_view key,
                      const std::string& value) {
  ini.WriteString(section, key, value);
  if (key.find('=') == std::string_view::npos)
    QFB_FUZZ_CHECK(ini.ReadString(section, key, "\x01") == value);
  CheckSections(ini);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = Folder() + "/QFB.ini";
  WriteBytes(path, bytes);

  TBigIniFile ini(path);
  ini.AutoSave = false;
  const std::string_view text = bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes;
  QFB_FUZZ_CHECK(ini.Lines() == SplitLines(text, /*keepNul=*/true));
  CheckSections(ini);

  // The program's own keys.
  ini.ReadString("GENERAL", "cPrefURL", "");
  ini.ReadInteger("GENERAL", "nNumForum", 0);
  ini.ReadBool("GENERAL", "lAffImg", true);

  // Keys the file itself names, in the sections it names.
  const std::size_t sections = ini.Sections().size();
  for (std::size_t i = 0; i < sections && i < 4; ++i) {
    const std::string name = ini.Sections()[i].Name;
    const std::size_t head = static_cast<std::size_t>(ini.Sections()[i].HeadLine);
    for (std::size_t k = head + 1; k < ini.Lines().size() && k <= head + 3; ++k) {
      const std::string line = ini.Lines()[k];
      const std::string key = line.substr(0, line.find('='));
      ini.ReadString(name, key, "");
      int n = ini.ReadInteger(name, key, -1);
      ini.ReadBool(name, key, false);
      WriteAndReadBack(ini, name, key, std::to_string(n) + "x");
      ini.WriteInteger(name, key + "_n", n);
      QFB_FUZZ_CHECK(ini.ReadInteger(name, key + "_n", n ^ 1) == n);
    }
    WriteAndReadBack(ini, name, "fuzz", "v");
  }
  // A section taken from the first line, which may not exist yet.
  const std::string first = ini.Lines().empty() ? std::string() : ini.Lines().front();
  WriteAndReadBack(ini, first.substr(0, 16), "k", "1");
  ini.WriteBool("NEW", "lFlag", true);
  QFB_FUZZ_CHECK(ini.ReadBool("new", "lFlag", false));

  // A file that is not settings is never written; any other gives back the
  // same lines.
  if (ini.NotSettings()) {
    QFB_FUZZ_CHECK(!ini.UpdateFile());
    std::ifstream in(path, std::ios::binary);
    QFB_FUZZ_CHECK(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
    return 0;
  }
  ini.UpdateFile();
  TBigIniFile again(path);
  QFB_FUZZ_CHECK(again.Lines() == ini.Lines());
  QFB_FUZZ_CHECK(again.Sections().size() == ini.Sections().size());

  // With the default, every write saves.
  again.WriteString("GENERAL", "nNumForum", "2");
  QFB_FUZZ_CHECK(TBigIniFile(path).Lines() == again.Lines());
  return 0;
}
