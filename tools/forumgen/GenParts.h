#pragma once
// What the generator's own files share: the words and the message bodies.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "forumgen/ForumGen.h"

namespace qfb::gen::detail {

struct TEnc {
  std::string Html;  // as the page writes it
  std::string Read;  // as the reader decodes it
};

// Plain text as the board writes it, and as the reader decodes it back.
TEnc Encode(TGenRandom& rnd, std::string_view plain);
void EncodeInto(TGenRandom& rnd, std::string_view plain, TEnc& out);

struct TSmiley {
  const char* File;
  const char* Alt;
};

extern const std::vector<TGenAuthor> kMembers;
extern const std::vector<std::string> kSentences;
extern const std::vector<std::string> kLinkTexts;
extern const std::vector<std::string> kSites;
extern const std::vector<TSmiley> kSmileys;

std::string FileNamePart(const std::string& url);
std::string PictureName(TGenRandom& rnd);
TGenAuthor PickAuthor(TGenRandom& rnd, int guestPercent);
std::string SubjectPlain(TGenRandom& rnd);

std::int32_t LinkKindsOf(const TEnrContDisc& m);
void MakeBody(TGenRandom& rnd, const TGenTopic& topic, std::size_t index, TGenMessage& msg);
void AddAttachments(TGenRandom& rnd, const std::string& picPrefix, TGenMessage& msg);

}  // namespace qfb::gen::detail
