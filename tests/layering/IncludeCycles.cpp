// Fails on a ring of includes: between source files (a header and its .cpp
// count as one, as a class's files do) and between folders.
// Usage: include_cycles ROOT DIR...  (DIRs under ROOT; an include path is
// taken beside the including file, else from the top of each DIR)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TGraph = std::map<std::string, std::set<std::string>>;

// Strongly connected parts of more than one node (Tarjan).
std::vector<std::vector<std::string>> Rings(const TGraph& graph) {
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  std::vector<std::vector<std::string>> rings;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    onStack.insert(v);
    auto it = graph.find(v);
    if (it != graph.end())
      for (const std::string& w : it->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (onStack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    if (low[v] != index[v]) return;
    std::vector<std::string> part;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      onStack.erase(w);
      part.push_back(w);
    } while (w != v);
    if (part.size() > 1) {
      std::sort(part.begin(), part.end());
      rings.push_back(part);
    }
  };
  for (const auto& [v, edges] : graph)
    if (!index.count(v)) visit(v);
  return rings;
}

std::string Unit(const fs::path& file) {
  return (file.parent_path() / file.stem()).generic_string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: include_cycles ROOT DIR...\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::regex includeLine(R"(^\s*#\s*include\s*"([^"]+)\")");
  TGraph files, folders;
  int scanned = 0;
  for (int a = 2; a < argc; ++a) {
    const fs::path base = root / argv[a];
    for (const auto& entry : fs::recursive_directory_iterator(base)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
      ++scanned;
      const fs::path rel = fs::path(argv[a]) / fs::relative(p, base);
      const std::string from = Unit(rel);
      files[from];
      std::ifstream in(p);
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, includeLine)) continue;
        // Resolved as the compiler would: beside the file, then from the top
        // of its tree; includes from outside the scanned trees are skipped.
        fs::path target;
        if (fs::exists(p.parent_path() / m[1].str())) {
          target = rel.parent_path() / m[1].str();
        } else {
          for (int b = 2; b < argc && target.empty(); ++b)
            if (fs::exists(root / argv[b] / m[1].str())) target = fs::path(argv[b]) / m[1].str();
          if (target.empty()) continue;
        }
        target = target.lexically_normal();
        const std::string to = Unit(target);
        if (to != from) files[from].insert(to);
        const std::string fromDir = rel.parent_path().generic_string();
        const std::string toDir = target.parent_path().generic_string();
        if (fromDir != toDir) folders[fromDir].insert(toDir);
      }
    }
  }
  int faults = 0;
  for (const auto* kind : {"files", "folders"}) {
    const TGraph& g = std::string(kind) == "files" ? files : folders;
    for (const auto& ring : Rings(g)) {
      ++faults;
      std::printf("include ring between %s:", kind);
      for (const std::string& n : ring) std::printf(" %s", n.c_str());
      std::printf("\n");
    }
  }
  std::printf("%d files scanned, %d include rings\n", scanned, faults);
  return faults == 0 ? 0 : 1;
}
