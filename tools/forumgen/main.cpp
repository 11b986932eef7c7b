// qfb-forumgen: writes the local-mode sample pages.
//
//   qfb-forumgen [--seed N] [FOLDER]
//
// writes FOLDER/Loc_Disc.htm (a board of 42 discussions, its two site pages
// one after the other) and FOLDER/Loc_ContDisc.htm (the topic of one of
// them, about 30 messages, last site page first), FOLDER being "." by
// default. The files in Local/ were made with the default seed:
//
//   qfb-forumgen Local
//
// (the build target qfb_forumgen_samples runs exactly that), and a test
// checks that they still match what the generator makes.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forumgen/ForumGen.h"

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

int Usage() {
  std::fprintf(stderr, "usage: qfb-forumgen [--seed N] [FOLDER]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = qfb::gen::kSampleSeed;
  std::string folder = ".";
  bool haveFolder = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seed") {
      if (i + 1 >= argc) return Usage();
      char* end = nullptr;
      const unsigned long v = std::strtoul(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0') return Usage();
      seed = static_cast<std::uint32_t>(v);
    } else if (arg.empty() || arg[0] == '-' || haveFolder) {
      return Usage();
    } else {
      folder = arg;
      haveFolder = true;
    }
  }
  const qfb::gen::TGenSamples s = qfb::gen::LocalSamples(seed);
  const std::string board = folder + "/Loc_Disc.htm";
  const std::string topic = folder + "/Loc_ContDisc.htm";
  if (!WriteFile(board, s.BoardFile) || !WriteFile(topic, s.TopicFile)) {
    std::fprintf(stderr, "qfb-forumgen: cannot write into %s\n", folder.c_str());
    return 1;
  }
  std::printf("%s: %zu discussions\n%s: %zu messages\n", board.c_str(), s.Forum.Discs.size(),
              topic.c_str(), s.Topic.Messages.size());
  return 0;
}
