/*
 * Keeps the forum tree and the default forum codes in two constant tables and answers lookups on
 * them. A forum index is turned into its tree row by a linear scan in ForumNodeOf, which ForumName
 * uses too, while DefaultForumCode indexes its own table directly. An index that names no forum
 * gives -1 or an empty string.
 */
#include "forum/Catalogue.h"

namespace qfb {

namespace {

// Parent is a row number in this same table, so inserting a row shifts the parents below it: "EOS
// 1D Mk-III" has parent 9, the row of the reflex forum.
const std::array<TForumNode, kForumNodeCount> kNodes = {{
    {"Images & sujets", -1, -1},
    {"T'as vu mon site ?", 0, 0},
    {"Critique photo", 0, 1},
    {"Reportage, voyage & aventure", 0, 2},
    {"Art, portrait, studio...", 0, 3},
    {"Le Repaire des amoureux de la nature", 0, 4},
    {"Mat\xE9riel, technique & pratique", -1, -1},
    {"Argentique, films & appareils", 6, 5},
    {"Objectifs et accessoires optiques", 6, 6},
    {"Reflex num\xE9riques & leurs accessoires", 6, 7},
    {"EOS 1D Mk-III", 9, 8},
    {"D3 & D300", 9, 9},
    {"Micro, logiciels et p\xE9riph\xE9riques", 6, 10},
    {"Lightroom & Photoshop", 12, 11},
    {"DXO", 12, 12},
    {"Impression", 12, 13},
    {"Nikon NX", 12, 14},
    {"Compacts, Bridge-Cameras", 6, 15},
    {"Studio, flashs, pieds, sacs...", 6, 16},
    {"L'agora", -1, -1},
    {"Tous les sujets d'actualit\xE9", 19, 17},
    {"Commerce, services, SAV...", 19, 18},
    {"Fonctionnement du forum", 19, 19},
}};

// Ordered by ForumIndex, not by tree row: forum 8 stands in row 10 and has code "35".
const char* const kDefaultCodes[kForumCount] = {"9",  "22", "24", "25", "8",  "19", "6",
                                                "4",  "35", "36", "14", "33", "34", "37",
                                                "38", "5",  "7",  "3",  "17", "2"};

}  // namespace

const std::array<TForumNode, kForumNodeCount>& ForumNodes() { return kNodes; }

int ForumNodeOf(int forumIndex) {
  for (int n = 0; n < kForumNodeCount; ++n)
    if (kNodes[n].ForumIndex == forumIndex && forumIndex >= 0) return n;
  return -1;
}

const char* ForumName(int forumIndex) {
  int n = ForumNodeOf(forumIndex);
  return n < 0 ? "" : kNodes[n].Text;
}

const char* DefaultForumCode(int forumIndex) {
  if (forumIndex < 0 || forumIndex >= kForumCount) return "";
  return kDefaultCodes[forumIndex];
}

}  // namespace qfb
